// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tickets.h"

#include "DevService.h"
#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// A small picture of the demo ticket: a cyan disc on the program's dark blue.
const QByteArray demoPhoto = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAGAAAABgCAIAAABt+uBvAAAA+ElEQVR42u3bsQ0CMRAEwC2DgJQE0QMNfxN0RgcvkGy/"
    "zx5pK5jwbje3+0tOEgSAAAECBAgQIEACCBAgQIAAAQIkgEoA5fj8nr2A/"
    "qK5liklXC6USkWdkUapSDOSKaV1Bhiluk5voyyg09Uoa+"
    "j0M8oyOp2MspJODyNAY4Eu12lulPV02hoBAjQJ0FQ6DY0ADQGaUKeVESBAgAABAgQIECBAgAABAgRoTyD3IEBu0oAATQ/ks+o3D0g/"
    "SMNMR3GNjqKWq560pr2thrWPvZjF4aaLQ5tVQIAEECBAgADND/R4vuUkgAABAgQIECBAgAQQIECAAAECtFe+1PdOs9pmNWEAAAAASUVORK5CYII=");

// The pointers refer to zero-terminated UTF-16 literals, which live as long as the program;
// fromUtf16() relies on that final zero to find the length.
struct Category
{
    const char16_t *key, *emoji, *label;
};
// list() sends these in this order as "cats", and a ticket stores only the key.
const Category categories[] = {
    {u"site", u"🖥️", u"Site et appli"},
    {u"live", u"📺", u"Direct et replays"},
    {u"vip", u"👑", u"Abonnement VIP"},
    {u"member", u"🚩", u"Signaler un membre"},
};

// The fallback is needed because create() stores whatever category the form sent, even none.
QString emojiOf(const QString &cat)
{
    for (const Category &c : categories) {
        if (cat == QStringView(c.key))
            return QString::fromUtf16(c.emoji);
    }
    return u"🎫"_s;
}

// Any status other than the two tested reads as open.
QString statusLabel(const QString &status)
{
    return status == u"closed" ? u"Résolu"_s : status == u"answered" ? u"Répondu"_s : u"Ouvert"_s;
}

// Judged by the leading bytes alone, not by the type the client declared. "GIF8" covers both
// GIF87a and GIF89a, and WebP has four length bytes between "RIFF" and "WEBP", hence the offset 8.
// The last, generic type doubles as "not an image" for post().
QByteArray imageType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return "image/png";
    if (bytes.startsWith("\xff\xd8"))
        return "image/jpeg";
    if (bytes.startsWith("GIF8"))
        return "image/gif";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    return "application/octet-stream";
}
} // namespace

Tickets::Tickets(const Sessions &sessions) : m_sessions(sessions)
{
    // Loads the demo tickets at once, so the first request already finds them.
    reset();
}

void Tickets::addRoutes(DevService &service)
{
    service.route(u"/api/v1/tickets.php"_s, [this](const RecordedRequest &r) { return answer(r); });
    service.route(u"/ticket_file.php"_s, [this](const RecordedRequest &r) { return file(r); });
}

void Tickets::reset()
{
    m_tickets.clear();
    m_files.clear();
    // Numbering restarts with the emptied store, so the demo photo always gets id "1".
    m_nextFile = 1;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Ticket cuts{1, u"live"_s, u"Le direct se coupe toutes les 5 minutes"_s, u"answered"_s, now - 7200, {}, {}};
    add(cuts, false, u"Depuis hier soir, l'image se fige puis le direct repart. Capture jointe."_s, keep({demoPhoto}));
    add(cuts, true, u"Bonjour ! Peux-tu nous dire si cela arrive aussi en qualité 480p ? — L'équipe Velmora"_s);
    // add() has just moved the time of last change to the present, so the wanted age has to be set
    // after the messages. The same goes for the other ticket below.
    cuts.updated = now - 3600;
    Ticket refund{2, u"vip"_s, u"Double prélèvement VIP"_s, u"closed"_s, now - 9 * 86400, {}, {}};
    add(refund, false, u"J'ai été prélevé deux fois ce mois-ci."_s);
    add(refund, true, u"C'est corrigé, le second prélèvement est remboursé. Bonne journée !"_s);
    refund.updated = now - 8 * 86400;
    // The list runs from oldest to newest by position, not by id: create() appends, and
    // staffWrites() searches from the end.
    m_tickets = {refund, cuts};
}

// Replaces the tickets but keeps the stored photos. No staff answer is scheduled, and a count of
// zero leaves the list empty.
void Tickets::fill(int count)
{
    m_tickets.clear();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 1; i <= count; ++i) {
        Ticket t{i, u"live"_s, u"Question n° %1 sur le direct"_s.arg(i), u"open"_s, 0, {}, {}};
        add(t, false, u"L'image se fige de temps en temps."_s);
        // Set after add(), which would overwrite it. Ticket 1 is one minute old and ticket 60 one
        // hour, so the list shows them in id order.
        t.updated = now - i * 60;
        m_tickets.append(t);
    }
}

// Changes only the messages and the time of last change; status and answerAt are left to the
// caller. Two messages within second 1000 give 1000, then 1001.
void Tickets::add(Ticket &t, bool staff, const QString &body, const QJsonArray &photos)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    t.msgs.append(QJsonObject{{u"staff"_s, staff}, {u"ts"_s, now}, {u"body"_s, body}, {u"photos"_s, photos}});
    // Every message moves the ticket's time of last change, by a second at least, so that two in
    // one second still read as two changes in the list.
    t.updated = std::max(now, t.updated + 1);
}

// Stores the photos under fresh numbers and returns these as strings, ready for a message's
// "photos" and for file() to look up. Call it only once a request is accepted, since photos stay
// until reset().
QJsonArray Tickets::keep(const QList<QByteArray> &photos)
{
    QJsonArray ids;
    for (const QByteArray &bytes : photos) {
        m_files.insert(m_nextFile, bytes);
        ids.append(QString::number(m_nextFile++));
    }
    return ids;
}

bool Tickets::staffWrites(qint64 id, const QString &status)
{
    // Checked first, so an unknown status changes nothing.
    if (!QStringList{u"open"_s, u"answered"_s, u"closed"_s}.contains(status))
        return false;
    Ticket *t = id > 0 ? find(id) : nullptr;
    // Runs only when no id was given: a positive id that matches nothing must end in false, not
    // fall back to another ticket. A ticket named by its id may be closed, while this search skips
    // closed ones.
    for (qsizetype i = m_tickets.size() - 1; id < 1 && !t && i >= 0; --i) {
        if (m_tickets[i].status != u"closed")
            t = &m_tickets[i];
    }
    if (!t)
        return false;
    add(*t, true, u"Nous avons du nouveau sur ton ticket : le correctif est en ligne. — L'équipe Velmora"_s);
    t->status = status;
    return true;
}

// Only moves the due time; the message itself is added by deliverAnswers() at the next signed-in
// request. Tickets with nothing due are left alone.
void Tickets::hurry()
{
    for (Ticket &t : m_tickets) {
        if (t.answerAt.isValid())
            t.answerAt = std::min(t.answerAt, QDateTime::currentDateTime());
    }
}

// The staff's answers become visible once their time has come.
void Tickets::deliverAnswers()
{
    // There is no timer: answer() calls this at each signed-in request, so an answer due in
    // between waits for the next one.
    const QDateTime now = QDateTime::currentDateTime();
    for (Ticket &t : m_tickets) {
        if (!t.answerAt.isValid() || t.answerAt > now)
            continue;
        // Cleared so that the answer is given only once.
        t.answerAt = {};
        add(t, true, u"Bonjour ! Merci pour ton message, nous regardons cela tout de suite. — L'équipe Velmora"_s);
        t.status = u"answered"_s;
    }
}

Reply Tickets::answer(const RecordedRequest &request)
{
    const QByteArray session = m_sessions.of(request);
    if (session.isEmpty())
        return Reply::error(401, u"login"_s, u"Connecte-toi pour continuer."_s);
    // Must come before the request is handled: the list then shows answers already due, and a new
    // reply cannot push back an overdue one by setting a later answerAt.
    deliverAnswers();
    if (request.method == u"POST")
        return post(request, session);
    const QString id = QUrlQuery(request.query).queryItemValue(u"id"_s);
    // An id that is not a number converts to 0, which no ticket has, and so ends in the 404 of
    // one().
    return id.isEmpty() ? list(session) : one(id.toLongLong(), session);
}

QJsonObject Tickets::head(const Ticket &t) const
{
    return {{u"id"_s, t.id},
            {u"emoji"_s, emojiOf(t.cat)},
            {u"subject"_s, t.subject},
            {u"status"_s, t.status},
            {u"status_label"_s, statusLabel(t.status)},
            {u"updated_at"_s, t.updated}};
}

Reply Tickets::list(const QByteArray &session) const
{
    // Pointers are sorted instead of the tickets, because staffWrites() depends on the order of
    // m_tickets. They hold only while that list is unchanged.
    QList<const Ticket *> order;
    for (const Ticket &t : m_tickets)
        order.append(&t);
    // Latest change first; tickets changed in the same second keep their stored order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Ticket *a, const Ticket *b) { return a->updated > b->updated; });
    QJsonArray tickets;
    for (const Ticket *t : order)
        tickets.append(head(*t));
    QJsonArray cats;
    for (const Category &c : categories) {
        cats.append(QJsonObject{{u"key"_s, QString::fromUtf16(c.key)},
                                {u"emoji"_s, QString::fromUtf16(c.emoji)},
                                {u"label"_s, QString::fromUtf16(c.label)}});
    }
    // The client has to send this token back in the "csrf" field of a POST.
    return Reply::json(QJsonObject{
        {u"ok"_s, true}, {u"tickets"_s, tickets}, {u"cats"_s, cats}, {u"csrf"_s, m_sessions.csrf(session)}});
}

Reply Tickets::one(qint64 id, const QByteArray &session)
{
    const Ticket *t = find(id);
    if (!t)
        return Reply::error(404, u"not_found"_s, u"Ce ticket n'existe pas."_s);
    // can_reply follows the same rule by which reply() refuses a closed ticket.
    return Reply::json(QJsonObject{{u"ok"_s, true},
                                   {u"ticket"_s, head(*t)},
                                   {u"msgs"_s, t->msgs},
                                   {u"can_reply"_s, t->status != u"closed"},
                                   {u"csrf"_s, m_sessions.csrf(session)}});
}

// Every check here comes before create() or reply() is called, so a request refused here stores
// neither message nor photo. When a field is sent twice, the last value wins.
Reply Tickets::post(const RecordedRequest &request, const QByteArray &session)
{
    QHash<QString, QString> fields;
    QList<QByteArray> photos;
    for (const Part &p : parts(request)) {
        if (p.name == u"photos[]")
            photos.append(p.bytes);
        else
            fields.insert(p.name, QString::fromUtf8(p.bytes));
    }
    if (fields.value(u"csrf"_s) != m_sessions.csrf(session))
        return Reply::error(403, u"csrf"_s);
    if (photos.size() > 4)
        return Reply::error(400, u"too_many_photos"_s, u"4 photos maximum."_s);
    for (const QByteArray &p : std::as_const(photos)) {
        // Exactly 5,242,880 bytes still pass; one more is refused.
        if (p.size() > maxPhotoBytes)
            return Reply::error(413, u"photo_too_big"_s, u"Photo trop lourde (5 Mo maximum par image)."_s);
        // An empty photo part has no known leading bytes either, so it is refused here too.
        if (imageType(p) == "application/octet-stream")
            return Reply::error(400, u"not_an_image"_s, u"Seules les images JPEG, PNG, WebP et GIF sont acceptées."_s);
    }
    const QString a = fields.value(u"a"_s);
    if (a == u"create")
        return create(fields, photos);
    if (a == u"reply")
        return reply(fields, photos);
    return Reply::error(400, u"bad_action"_s);
}

Reply Tickets::create(const QHash<QString, QString> &fields, const QList<QByteArray> &photos)
{
    const QString subject = fields.value(u"subject"_s).trimmed();
    // The body is trimmed only for this test and stored as sent, while the subject is stored
    // trimmed.
    if (subject.isEmpty() || fields.value(u"body"_s).trimmed().isEmpty())
        return Reply::error(400, u"empty"_s, u"Donne un sujet et un message à ton ticket."_s);
    // The new id is one above the highest in use: 3 after the demo tickets, 1 when there are none.
    qint64 id = 0;
    for (const Ticket &t : std::as_const(m_tickets))
        id = std::max(id, t.id);
    Ticket t{id + 1, fields.value(u"cat"_s), subject, u"open"_s, 0, {}, {}};
    QString body = fields.value(u"body"_s);
    if (const QString target = fields.value(u"target"_s).trimmed(); !target.isEmpty())
        body = u"Membre concerné : "_s + target + u"\n\n" + body;
    add(t, false, body, keep(photos));
    t.answerAt = QDateTime::currentDateTime().addMSecs(answerMs);
    // The list takes a copy, so the message and the due time must be set before this.
    m_tickets.append(t);
    return Reply::json(QJsonObject{{u"ok"_s, true}, {u"id"_s, t.id}});
}

Reply Tickets::reply(const QHash<QString, QString> &fields, const QList<QByteArray> &photos)
{
    Ticket *t = find(fields.value(u"id"_s).toLongLong());
    if (!t)
        return Reply::error(404, u"not_found"_s, u"Ce ticket n'existe pas."_s);
    if (t->status == u"closed")
        return Reply::error(400, u"closed"_s, u"Ce ticket est résolu."_s);
    // A photo alone is enough here, whereas create() insists on text.
    if (fields.value(u"body"_s).trimmed().isEmpty() && photos.isEmpty())
        return Reply::error(400, u"empty"_s, u"Écris un message ou joins une photo."_s);
    add(*t, false, fields.value(u"body"_s), keep(photos));
    // An answered ticket goes back to open until the staff's next answer.
    t->status = u"open"_s;
    // A ticket has one due time, so a new message replaces it: messages at 0 s and 2 s get a
    // single answer, due at 5 s.
    t->answerAt = QDateTime::currentDateTime().addMSecs(answerMs);
    return Reply::json(QJsonObject{{u"ok"_s, true}});
}

Reply Tickets::file(const RecordedRequest &request) const
{
    if (m_sessions.of(request).isEmpty())
        return Reply::error(403, u"login"_s);
    // A missing or malformed id becomes 0, a number keep() never gives out as it counts from 1.
    const auto it = m_files.find(QUrlQuery(request.query).queryItemValue(u"id"_s).toLongLong());
    if (it == m_files.end())
        return Reply::error(404, u"not_found"_s);
    return Reply::bytes(*it, imageType(*it));
}

// The pointer leads into m_tickets and holds only until that list is changed; an append may move
// the tickets. Null when no ticket has this id.
Tickets::Ticket *Tickets::find(qint64 id)
{
    const auto it = std::find_if(m_tickets.begin(), m_tickets.end(), [id](const Ticket &t) { return t.id == id; });
    return it == m_tickets.end() ? nullptr : &*it;
}

// The parts of a multipart form body, in order.
QList<Tickets::Part> Tickets::parts(const RecordedRequest &request)
{
    // Accepts the boundary with or without quotes. With no such header the result is empty, and
    // post() sees no fields at all.
    static const QRegularExpression boundaryRe(u"boundary=\"?([^\";]+)"_s);
    const QRegularExpressionMatch m = boundaryRe.match(QString::fromLatin1(request.header("Content-Type")));
    if (!m.hasMatch())
        return {};
    // A boundary "abc" gives "--abc" before each part and "--abc--" after the last.
    const QByteArray delimiter = "--" + m.captured(1).toLatin1();
    // This pattern also matches inside "filename=", so it counts on the name standing first in the
    // part's headers.
    static const QRegularExpression nameRe(u"name=\"([^\"]*)\""_s);
    static const QRegularExpression fileRe(u"filename=\"([^\"]*)\""_s);
    QList<Part> out;
    qsizetype at = request.body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        if (request.body.mid(start, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, so it is searched for as
        // well and kept out of the part's bytes. A body cut short has no next delimiter, and its
        // unfinished part is dropped.
        const qsizetype next = request.body.indexOf(QByteArray("\r\n" + delimiter), start);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start + 2, next - start - 2); // after the line break
        // A blank line separates headers from content. For "--abc", line break, "H", blank line,
        // "hi", line break, "--abc--": start is 5 and next 14, so the part is the 7 bytes from 7,
        // split is 1 and the content begins at 5 with "hi".
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QString headers = QString::fromUtf8(part.left(split));
            out.append({nameRe.match(headers).captured(1), fileRe.match(headers).captured(1), part.mid(split + 4)});
        }
        // Steps over the line break to stand on the delimiter itself, as the first round did.
        at = next + 2;
    }
    return out;
}
