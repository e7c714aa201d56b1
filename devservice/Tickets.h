// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

class DevService;
class Sessions;
struct RecordedRequest;

// "/api/v1/tickets.php": the demo member's support tickets. GET lists them with the categories and
// the session's token, GET ?id= gives one with its messages; POST (multipart, with "csrf") creates
// one (a=create) or answers one (a=reply), with up to four photos of 5 MB, kept in memory and
// served back by "/ticket_file.php?id=" to the signed-in member only. The staff answers a moment
// after each message of the member.
class Tickets
{
public:
    explicit Tickets(const Sessions &sessions);

    void addRoutes(DevService &service);
    // Back to the demo data: one ticket answered (with a photo), one closed.
    void reset();
    // The member has `count` tickets, one message each, for benchmarks.
    void fill(int count);

    // The staff's answers on their way come now, as if their time had come.
    void hurry();
    // The staff writes on ticket `id` (0: the newest one not closed), which takes `status` ("open",
    // "answered", "closed"); false when there is no such ticket.
    bool staffWrites(qint64 id, const QString &status);

    static constexpr qint64 answerMs = 3000;
    static constexpr qsizetype maxPhotoBytes = 5 * 1024 * 1024;

private:
    struct Ticket
    {
        qint64 id = 0;
        QString cat;
        QString subject;
        QString status; // "open", "answered", "closed"
        qint64 updated = 0;
        QJsonArray msgs;
        QDateTime answerAt; // the staff's answer is due; invalid when none is
    };
    struct Part
    {
        QString name;
        QString fileName;
        QByteArray bytes;
    };

    Reply answer(const RecordedRequest &request);
    Reply file(const RecordedRequest &request) const;
    Reply list(const QByteArray &session) const;
    Reply one(qint64 id, const QByteArray &session);
    Reply post(const RecordedRequest &request, const QByteArray &session);
    Reply create(const QHash<QString, QString> &fields, const QList<QByteArray> &photos);
    Reply reply(const QHash<QString, QString> &fields, const QList<QByteArray> &photos);
    static QList<Part> parts(const RecordedRequest &request);
    QJsonArray keep(const QList<QByteArray> &photos);
    void add(Ticket &t, bool staff, const QString &body, const QJsonArray &photos = {});
    void deliverAnswers();
    Ticket *find(qint64 id);
    QJsonObject head(const Ticket &t) const;

    const Sessions &m_sessions;
    QList<Ticket> m_tickets;
    QHash<qint64, QByteArray> m_files;
    qint64 m_nextFile = 1;
};
