#pragma once

#include "Tasks.h"

#include <QCoroTask>
#include <QNetworkReply>

// Waits for a reply to end; stopping the token's tasks aborts it at once. The reply is then left
// to the event loop to delete, reporting nothing more: Qt may still send a reply aborted before it
// left and end it a second time, which must not resume a wait that is over.
QCoro::Task<> replyEnd(QNetworkReply *reply, Tasks::Token token);
