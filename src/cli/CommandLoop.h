// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <functional>

// Runs one command-line coroutine in the application's event loop and returns its exit code.
// The coroutine starts from the loop, so that one which ends at once still ends the loop.
int runCommand(QCoreApplication &app, const std::function<QCoro::Task<int>()> &command);

// Writes one line at once, so that a reader of the pipe sees each line as it happens.
void printLine(FILE *to, const QByteArray &line);
