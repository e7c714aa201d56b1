// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"
#include "ListLoad.h"
#include "RecordingList.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The recordings page: the member's places, recordings and recoverable recordings, and the slots of
// the live stream that can be booked. Every action is one post followed by a reload; posts are not
// serialised. A load that fails keeps what is shown.
class RecordingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)    // a first answer came
    Q_PROPERTY(ListLoad *listLoad READ listLoad CONSTANT) // the list's load, for the line about it
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)  // the service offers recordings
    Q_PROPERTY(QString places READ places NOTIFY changed)
    Q_PROPERTY(bool canBook READ canBook NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString catchUp READ catchUp NOTIFY changed) // the recoverable section's heading
    Q_PROPERTY(RecordingList *mine READ mine CONSTANT)
    Q_PROPERTY(RecordingList *recoverable READ recoverable CONSTANT)
    Q_PROPERTY(RecordingList *slots READ slotList CONSTANT)
public:
    static constexpr int shownSlots = 30;

    explicit RecordingsModel(QObject *parent = nullptr);
    ~RecordingsModel() override;

    bool loaded() const { return !m_d.absent(); }
    ListLoad *listLoad() { return &m_load; }
    bool enabled() const { return m_d[u"enabled"].b(); }
    QString places() const;
    bool canBook() const { return m_d[u"quota"][u"remaining"].i() != 0; }
    QString status() const { return m_status; }
    QString catchUp() const;
    RecordingList *mine() const { return m_mine; }
    RecordingList *recoverable() const { return m_recoverable; }
    RecordingList *slotList() const { return m_slots; }

    Q_INVOKABLE void load() { fetch(); }
    QCoro::Task<> fetch();
    Q_INVOKABLE void book(int slot);
    // "Retirer" waits undoMs for "Annuler" (keep) before the request goes; one waits at a time, and
    // an earlier one goes at once, as it does when the page goes or the program ends meanwhile.
    static constexpr qint64 undoMs = 5000;
    Q_INVOKABLE void cancel(int recording);
    Q_INVOKABLE void keep();
    Q_INVOKABLE void recover(int recording);
    // What the player needs to play a ready recording of the member: {vid, label, recording}.
    Q_INVOKABLE QVariantMap watch(int recording) const;
    QCoro::Task<> post(QJsonObject body);

    // "lun. 3 mars · 14:00 - 16:00", in the computer's time zone.
    static QString when(const J &item);
    // The label of a recording's state; empty for a state that is not listed.
    static QString label(const QString &status);

Q_SIGNALS:
    void changed();
    void statusChanged();

private:
    void show();
    QCoro::Task<> cancelLater(Tasks::Token token);
    void sendLeaving();
    void leave();
    void setStatus(const QString &status);

    J m_d;
    QString m_status;
    RecordingList *m_mine;
    RecordingList *m_recoverable;
    RecordingList *m_slots;
    ListLoad m_load{this};
    Tasks m_tasks{this};
    QString m_leaving; // the recording withdrawn, waiting for its undo
    Tasks m_undo{this};
};
