// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceControl.h"

#include "Site.h"

#include <QCoroTask>
#include <QDebug>

using namespace Qt::StringLiterals;

// Turns calls from QML into actions on the development service by two routes. Scripted answers and
// recorded requests are handled directly on the service object, while the controls go out as
// requests through the client and block until answered, with the event loop running meanwhile. The
// TestService is held by reference, so it must outlive this object.
ServiceControl::ServiceControl(TestService &t) : m_t(t)
{
}

QString ServiceControl::origin() const
{
    return m_t.origin();
}

void ServiceControl::signIn()
{
    m_t.signIn();
}

void ServiceControl::answerMe(const QString &json)
{
    const QString me = u"/api/v1/me.php"_s;
    // Clears what was scripted for this path first, so that no staged answer is left beside the
    // standing one.
    m_t.service().script(me, {});
    if (json.isEmpty())
        m_t.service().standing(me, std::nullopt);
    else
        m_t.service().standing(me, Scripted::with(Reply::bytes(json.toUtf8(), "application/json")));
}

bool ServiceControl::steer(const QString &json)
{
    return control(u"/_dev/live"_s, json);
}

bool ServiceControl::media(const QString &json)
{
    return control(u"/_dev/media"_s, json);
}

bool ServiceControl::control(const QString &path, const QString &json)
{
    const Answer answer = QCoro::waitFor(Site::api(path, json.toUtf8(), u"application/json"_s));
    // A test that fails here says why the service's control did not answer.
    if (!answer.ok())
        qWarning() << "control" << path << answer;
    return answer.ok();
}

bool ServiceControl::clientIdle() const
{
    return TestService::clientIdle();
}

QStringList ServiceControl::queries(const QString &path) const
{
    QStringList out;
    for (const RecordedRequest &r : m_t.service().requests(path))
        out.append(r.query);
    return out;
}

QStringList ServiceControl::bodies(const QString &path) const
{
    QStringList out;
    for (const RecordedRequest &r : m_t.service().requests(path)) {
        // Other methods are skipped, so an index in this list can differ from the one in queries()
        // for the same path.
        if (r.method == u"POST")
            out.append(QString::fromUtf8(r.body));
    }
    return out;
}

void ServiceControl::answerOnce(const QString &path, const QString &json)
{
    // A list of one answer, where answerMe() sets a standing one.
    m_t.service().script(path, {Scripted::with(Reply::bytes(json.toUtf8(), "application/json"))});
}

bool ServiceControl::account(const QString &kind)
{
    return QCoro::waitFor(Site::api(u"/_dev/account?kind="_s + kind)).ok();
}

bool ServiceControl::steerChat(const QString &json)
{
    return control(u"/_dev/chat"_s, json);
}
