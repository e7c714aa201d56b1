// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Short French labels of a service time stamp (seconds since 1970, UTC), in the local time zone.
QString ago(qint64 ts);     // "à l'instant", "5 min", "3 h", then "3 janv."
QString dayTime(qint64 ts); // "03/01 14:05"
