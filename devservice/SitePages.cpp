// SPDX-License-Identifier: GPL-3.0-or-later
#include "SitePages.h"

#include "DevService.h"
#include "RecordedRequest.h"
#include "Sessions.h"

#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Serves the demo site's HTML pages and the update manifest, each as a route handler that builds
// its answer afresh from the request and the shared Sessions object. An account page asked for
// without a live session redirects to the sign-in form, carrying its own path in the query. A
// correct sign-in, or any sign-up, opens a session, hands over its cookie and redirects onward, so
// the next request passes the account check. The handlers hold a pointer to this object, and it
// holds a reference to the sessions, so both must live as long as the routes can be called.
const QString demoPseudo = u"demo"_s;
const QString demoPassword = u"demo"_s;

// The title is escaped here but the body goes in as raw HTML, so a caller must escape whatever it
// takes from a request. Both values go through one arg() call, which leaves a "%1" inside the body
// alone.
Reply page(const QString &title, const QString &body, int status = 200)
{
    return Reply::html(
        u"<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>%1</title>"
        "<style>body{font-family:sans-serif;background:#0a0e21;color:#e8e8f0;max-width:560px;"
        "margin:40px auto;padding:0 20px}a{color:#4dd0e1}input,button{display:block;margin:8px 0;"
        "padding:8px;width:100%}.err{color:#ff8a80}</style></head><body><h1>%1</h1>%2</body></html>"_s.arg(
            title.toHtmlEscaped(), body),
        status);
}

// Returned by value, so callers can chain a Set-Cookie header onto the same answer.
Reply redirect(const QString &to)
{
    return Reply::html({}, 302).withHeader("Location", to.toUtf8());
}

// Only a path of this site may follow a sign-in, never another host.
QString localTarget(const QString &wanted, const QString &fallback)
{
    // A missing parameter arrives empty and gives the fallback. "//host/x" starts with a slash
    // too, but a browser reads it as another host, and it treats a backslash like a slash.
    return wanted.startsWith(u'/') && !wanted.startsWith(u"//") && !wanted.contains(u'\\') ? wanted : fallback;
}

QString loginForm(const QString &redirectTo, const QString &error)
{
    // Encoding keeps the target one query value: "/a?x=1&y=2" becomes "%2Fa%3Fx%3D1%26y%3D2", so
    // its "&" does not start a new parameter.
    const QString action = u"/login.php?redirect="_s + QString::fromLatin1(QUrl::toPercentEncoding(redirectTo));
    // The three values must be filled in by a single arg() call: the action contains sequences
    // such as "%2F", which a second chained call would take for its own "%2" marker. The error is
    // inserted unescaped, so it must stay a fixed text.
    return (error.isEmpty() ? QString() : u"<p class=\"err\">%1</p>"_s.arg(error))
        + u"<form method=\"post\" action=\"%1\">"
          "<input name=\"pseudo\" value=\"%2\" placeholder=\"Pseudo\">"
          "<input name=\"password\" type=\"password\" value=\"%3\" placeholder=\"Mot de passe\">"
          "<button id=\"go\" type=\"submit\">Se connecter</button></form>"
          "<p><a href=\"/register.php\">Créer un compte</a></p>"_s.arg(action.toHtmlEscaped(), demoPseudo,
                                                                       demoPassword);
}

} // namespace

SitePages::SitePages(Sessions &sessions) : m_sessions(sessions)
{
}

void SitePages::addRoutes(DevService &service)
{
    service.route(u"/login.php"_s, [this](const RecordedRequest &r) { return login(r); });
    service.route(u"/register.php"_s, [this](const RecordedRequest &r) { return registration(r); });
    // Captures nothing, so the same handler can serve both home addresses.
    const auto home = [](const RecordedRequest &) {
        return page(u"Velmora"_s,
                    u"<p>Le live, les replays et les chats.</p><p><a href=\"/account/\">Mon compte</a></p>"_s);
    };
    service.route(u"/"_s, home);
    service.route(u"/index.php"_s, home);
    service.route(u"/account/"_s, [this](const RecordedRequest &r) {
        return account(r, u"Mon compte"_s,
                       u"<p>Bonjour demo.</p><ul><li><a href=\"/account/security.php\">Sécurité</a></li>"
                       "<li><a href=\"/account/devices.php\">Appareils</a></li>"
                       "<li><a href=\"/abonnement/\">Abonnement</a></li></ul>"_s);
    });
    service.route(u"/account/security.php"_s, [this](const RecordedRequest &r) {
        return account(r, u"Sécurité"_s, u"<p>Mot de passe modifié il y a 3 mois.</p>"_s);
    });
    service.route(u"/account/devices.php"_s, [this](const RecordedRequest &r) {
        return account(r, u"Appareils"_s, u"<p>Application Velmora sur cet ordinateur — active.</p>"_s);
    });
    service.route(u"/account/subscription.php"_s, [this](const RecordedRequest &r) {
        return account(r, u"Mon abonnement"_s,
                       u"<p>Compte gratuit.</p><p><a href=\"/abonnement/\">Voir les formules</a></p>"_s);
    });
    service.route(u"/account/phone.php"_s, [this](const RecordedRequest &r) {
        return account(r, u"Vérifier mon numéro"_s,
                       u"<form method=\"post\"><input name=\"phone\" placeholder=\"Numéro\">"
                       "<button type=\"submit\">Recevoir un code</button></form>"_s);
    });
    service.route(u"/abonnement/"_s, [](const RecordedRequest &) {
        return page(
            u"Devenir VIP"_s,
            u"<p>Sans publicité, sans file d'attente.</p>"
            "<p><a id=\"cgv\" href=\"https://example.org/cgv\" target=\"_blank\">Conditions (nouvelle fenêtre)</a></p>"
            "<p><a id=\"account\" href=\"/account/\">Mon compte</a></p>"_s);
    });
    service.route(u"/logout.php"_s, [this](const RecordedRequest &r) { return logout(r); });
    // m_latest is read at each request, so a change by setLatestVersion() or reset() shows without
    // registering the route again.
    service.route(u"/app/mac/latest.json"_s, [this](const RecordedRequest &) {
        return Reply::json(QJsonObject{{u"version"_s, m_latest}});
    });
    service.route(u"/app/mac.php"_s, [](const RecordedRequest &) {
        return page(u"Télécharger Velmora"_s, u"<p>La dernière version de l'application.</p>"_s);
    });
}

Reply SitePages::login(const RecordedRequest &request)
{
    // Full decoding turns "%2Faccount%2Fdevices.php" back into "/account/devices.php", the form
    // localTarget() has to judge.
    const QString wanted = QUrlQuery(request.query).queryItemValue(u"redirect"_s, QUrl::FullyDecoded);
    const QString next = localTarget(wanted, u"/account/"_s);
    // Every method but POST lands here; a member already signed in skips the form.
    if (request.method != u"POST")
        return m_sessions.of(request).isEmpty() ? page(u"Connexion"_s, loginForm(next, {})) : redirect(next);
    // The form comes back with the same target, so a second try still leads to the page first
    // asked for.
    if (request.formField(u"pseudo") != demoPseudo || request.formField(u"password") != demoPassword)
        return page(u"Connexion"_s, loginForm(next, u"Pseudo ou mot de passe incorrect."_s), 401);
    return signedIn(next);
}

Reply SitePages::registration(const RecordedRequest &request)
{
    if (request.method == u"POST")
        return signedIn(u"/"_s); // every new account is the demo member here
    return page(u"Créer un compte"_s,
                u"<form method=\"post\" action=\"/register.php\"><input name=\"pseudo\" placeholder=\"Pseudo\">"
                "<input name=\"email\" placeholder=\"E-mail\"><input name=\"password\" type=\"password\" "
                "placeholder=\"Mot de passe\"><button id=\"go\" type=\"submit\">Créer mon compte</button></form>"_s);
}

// The gate for all account pages: without a live session, "/account/devices.php" answers a
// redirect to "/login.php?redirect=%2Faccount%2Fdevices.php", and login() leads back from there.
Reply SitePages::account(const RecordedRequest &request, const QString &title, const QString &body) const
{
    if (m_sessions.of(request).isEmpty())
        return redirect(u"/login.php?redirect="_s + QString::fromLatin1(QUrl::toPercentEncoding(request.path)));
    return page(title, body);
}

Reply SitePages::logout(const RecordedRequest &request)
{
    // Without a live session of() gives an empty value, which close() ignores, so signing out
    // twice gives the same answer. Max-Age=0 then tells the browser to drop its cookie.
    m_sessions.close(m_sessions.of(request));
    return redirect(u"/"_s).withHeader("Set-Cookie", Sessions::cookieName.toByteArray() + "=; Path=/; Max-Age=0");
}

// Each call opens another session and leaves earlier ones open; the cookie travels on the redirect
// itself, so the browser already has it when it asks for the target.
Reply SitePages::signedIn(const QString &to)
{
    return redirect(to).withHeader("Set-Cookie", Sessions::setCookie(m_sessions.open()));
}
