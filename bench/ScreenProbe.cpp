// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenProbe.h"

#include <QFile>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

double ScreenProbe::residentMb()
{
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    // The kernel gives VmRSS in kB, hence the division: 204800 becomes 200. If the line is not
    // found, the captured text is empty and the result is 0.
    const auto match = QRegularExpression(u"VmRSS:\\s+(\\d+)"_s).match(QString::fromLatin1(status.readAll()));
    return match.captured(1).toDouble() / 1024;
}

void ScreenProbe::nextFrame(QQuickView &view)
{
    bool swapped = false;
    // Connected before the update is asked for, so that its frame cannot be missed.
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    view.update();
    // Gives up after five seconds without telling the caller.
    QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    // The lambda refers to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
}
