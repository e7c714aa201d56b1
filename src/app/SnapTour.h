// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Tasks.h"

#include <QCoroTask>
#include <QDir>
#include <QPointer>
#include <QVariantMap>

class QQuickWindow;

// `velmora --snap DIR`: walks the window through its states against the development service and
// saves one PNG per state: loading, offline, signed out, the sign-in sheet, every page once signed
// in through the sheet, then the live page playing, in the gate, in the queue and at a wall, and its
// chat showing a poll, then a quiz; then the replays (the catalogue, a countdown, a replay playing)
// and the recordings. It
// steers the service through its "/_dev/" control paths, so it works only against the development
// service. Exits 0 when every state was reached.
class SnapTour : public QObject
{
    Q_OBJECT
public:
    SnapTour(const QString &dir, QObject *parent = nullptr);

    // Before the window exists: the start-up load will wait, then fail, so that the loading and
    // offline states can be seen.
    QCoro::Task<bool> prepare();
    QCoro::Task<int> run(QQuickWindow *window);

private:
    QCoro::Task<bool> reach(const QString &name, std::function<bool()> reached);
    QCoro::Task<bool> snap(const QString &name);
    QCoro::Task<bool> control(const QString &path, const QByteArray &json = {});
    QCoro::Task<bool> signInThroughSheet();
    QCoro::Task<bool> liveStates();
    QCoro::Task<bool> chatStates();
    QCoro::Task<bool> replayStates();
    void playReplay(const QVariantMap &item);
    QCoro::Task<bool> memberStates();

    QDir m_dir;
    QPointer<QQuickWindow> m_window;
    Tasks m_tasks{this};
};
