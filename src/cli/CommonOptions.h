// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

// The options every mode of the program takes: which service to talk to and where the profile lives.
class CommonOptions
{
public:
    static void add(QCommandLineParser &parser);
    // Applies them before anything reaches the service; returns an error text, empty when fine.
    static QString apply(const QCommandLineParser &parser);
};
