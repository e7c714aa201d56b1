// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"

#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// The programme the live page serves (the state's "program"), as the screen reads it: its channel
// key, emoji and title, and its chat room.
class LiveProgram
{
    Q_GADGET
    QML_VALUE_TYPE(liveProgram)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString chat MEMBER chat)

public:
    QString key;
    QString emoji;
    QString title;
    QString chat;

    static LiveProgram from(const J &program);
    bool operator==(const LiveProgram &) const = default;
};
