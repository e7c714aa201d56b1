// SPDX-License-Identifier: GPL-3.0-or-later
#include "Social.h"

#include "Endpoints.h"

using namespace Qt::StringLiterals;

// Keeps one anti-forgery token for the whole program. token() fills it from the friends endpoint,
// post() sends it through sendWith(), and forget() empties it so that the next call fetches again.
QString Social::s_csrf;

namespace {
bool forbidden(const Answer &a)
{
    // An answer without an error has no status to read, so the error is tested first.
    return a.error && a.error->status == 403;
}

QCoro::Task<Answer> sendWith(QString path, QString csrf, Site::Fields fields, Tasks::Token token)
{
    // `fields` is this call's own copy: a second send starts from the caller's list and carries
    // "csrf" once.
    fields.prepend({u"csrf"_s, csrf});
    co_return co_await Site::form(std::move(path), std::move(fields), std::move(token));
}
} // namespace

// On success the answer's json is the token text.
QCoro::Task<Answer> Social::token(bool force, Tasks::Token token)
{
    if (!s_csrf.isEmpty() && !force)
        co_return Answer::of(QJsonValue(s_csrf));
    Answer a = co_await Site::api(Endpoints::friends, std::nullopt, {}, {}, token);
    if (!a.ok())
        co_return a;
    s_csrf = a.json[u"csrf"].s();
    co_return Answer::of(QJsonValue(s_csrf));
}

QCoro::Task<Answer> Social::post(QString path, Site::Fields fields, Tasks::Token token)
{
    Answer t = co_await Social::token(false, token);
    if (forbidden(t))
        t = co_await Social::token(true, token);
    if (!t.ok())
        co_return t;
    // `path` and `fields` are copied, not moved, because the second send below needs them again.
    Answer sent = co_await sendWith(path, t.json.s(), fields, token);
    if (!forbidden(sent))
        co_return sent;
    // Forced, since the refused token is still stored and would come straight back.
    t = co_await Social::token(true, token);
    if (!t.ok())
        co_return t;
    co_return co_await sendWith(path, t.json.s(), fields, token);
}

void Social::forget()
{
    s_csrf.clear();
}
