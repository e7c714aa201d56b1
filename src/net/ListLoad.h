// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Answer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How a page's load stands, for the line the page shows about it: `waiting` while a load runs,
// `failure` (the French sentence) once the last load failed. A failed load keeps what was shown;
// the next load that succeeds clears the sentence.
class ListLoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the models")
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
public:
    using QObject::QObject;

    bool waiting() const { return m_running; }
    QString failure() const { return m_failure; }

    void begin();
    // Ends the load; true when it brought an answer.
    bool end(const Answer &answer);

Q_SIGNALS:
    void changed();

private:
    bool m_running = false;
    QString m_failure;
};
