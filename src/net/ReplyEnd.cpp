// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplyEnd.h"

#include <coroutine>
#include <memory>

namespace {

// Resumes its waiter at the reply's first end and then lets go of the reply. QCoro's own reply
// awaiter stays connected, so that a second end would resume a wait that is over.
struct FirstEnd
{
    QNetworkReply *reply;

    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // Kept beside the slot rather than in this awaiter, which the compiler may copy.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(reply, &QNetworkReply::finished, reply, [connection, waiting] {
            QObject::disconnect(*connection);
            waiting.resume();
        });
    }
    void await_resume() const { }
};

} // namespace

QCoro::Task<> replyEnd(QNetworkReply *reply, Tasks::Token token)
{
    if (Tasks *tasks = token.tasks())
        QObject::connect(tasks, &Tasks::stopped, reply, &QNetworkReply::abort);
    co_await FirstEnd{reply};
    if (Tasks *tasks = token.tasks())
        QObject::disconnect(tasks, &Tasks::stopped, reply, &QNetworkReply::abort);
    reply->deleteLater();
}
