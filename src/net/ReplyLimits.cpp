// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplyLimits.h"

#include "Clock.h"
#include "Tasks.h"

#include <QNetworkReply>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *breachKey = "velmora.breach";
int watched = 0; // replies whose deadline runs; touched on the main thread only

void cut(QNetworkReply *reply, const QString &why)
{
    if (reply->isFinished())
        return;
    reply->setProperty(breachKey, why);
    reply->abort();
}

// Ends early, through the token, when the reply ends or is deleted.
QCoro::Task<> deadline(QPointer<QNetworkReply> reply, qint64 ms, Tasks::Token token)
{
    const bool passed = co_await Clock::instance().sleep(ms, token);
    if (passed && reply)
        cut(reply, u"timed out"_s);
}

} // namespace

void ReplyLimits::apply(QNetworkReply *reply, qint64 deadlineMs, qint64 maxBody)
{
    // Qt stops reading the socket once a byte more than allowed waits in the reply.
    reply->setReadBufferSize(maxBody + 1);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBody] {
        if (reply->bytesAvailable() > maxBody)
            cut(reply, u"answer over %1 bytes"_s.arg(maxBody));
    });
    auto *watch = new Tasks(reply);
    ++watched;
    QObject::connect(watch, &QObject::destroyed, [] { --watched; });
    QObject::connect(reply, &QNetworkReply::finished, watch, &Tasks::stop);
    deadline(reply, std::max<qint64>(deadlineMs, 0), watch->token());
}

int ReplyLimits::underWay()
{
    return watched;
}

QString ReplyLimits::breach(const QNetworkReply *reply)
{
    return reply->property(breachKey).toString();
}
