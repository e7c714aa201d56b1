// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InfoScreen.h"
#include "J.h"

#include <QList>
#include <QString>

// What the live screen writes, from the live state and the model.
class LiveTexts
{
public:
    // The channel buttons: {key, title} when there are two or more channels, else none.
    static QList<J> channels(const J &st);
    // The antenna buttons: {key, title} when the programme has two antennas, else none.
    static QList<J> antennas(const J &st);
    // The information screen; its buttons' commands are "reload", "vip", "pass", "replays" and
    // "phone".
    static InfoScreen infoScreen(const J &st, const QString &error);
    static QString titleLine(const J &st);
    static QString statusLine(const J &st);
    // Empty when the free-minute quota does not apply.
    static QString freeMinutesLine(const J &st, qint64 remaining);
    // Empty without a state or for a premium member.
    static QString freeVersionLine(const J &st);
    // The live indicator: "● Direct" within `atEdge` seconds of the live edge, else the delay
    // behind it ("−1:42", "−1:02:05").
    static QString liveIndicator(double behind, double atEdge);
};
