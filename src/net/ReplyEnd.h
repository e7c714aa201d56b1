// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"

#include <QCoroTask>
#include <QNetworkReply>

// Waits for a reply to end; stopping the token's tasks aborts it at once. The reply is then left
// to the event loop to delete. Only its first end counts: Qt may still send a reply aborted before
// it left and end it a second time.
QCoro::Task<> replyEnd(QNetworkReply *reply, Tasks::Token token);
