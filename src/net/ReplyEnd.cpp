#include "ReplyEnd.h"

#include <QCoroNetworkReply>

QCoro::Task<> replyEnd(QNetworkReply *reply, Tasks::Token token)
{
    if (Tasks *tasks = token.tasks())
        QObject::connect(tasks, &Tasks::stopped, reply, &QNetworkReply::abort);
    co_await reply;
    reply->disconnect(); // every later signal of the reply, the awaiter's own included
    if (Tasks *tasks = token.tasks())
        QObject::disconnect(tasks, &Tasks::stopped, reply, &QNetworkReply::abort);
    reply->deleteLater();
}
