// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApiCommand.h"

#include "CommandLoop.h"
#include "Social.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QCommandLineOption formOpt(u"form"_s, u"Form field, in order (repeatable)."_s, u"NAME=VALUE"_s);
const QCommandLineOption socialOpt(u"social"_s, u"Send the form as a member action (anti-forgery token first)."_s);
const QCommandLineOption uploadOpt(u"upload"_s, u"Photo file to upload (repeatable)."_s, u"FILE"_s);
const QCommandLineOption fieldOpt(u"field"_s, u"Upload text field, in order (repeatable)."_s, u"NAME=VALUE"_s);
const QCommandLineOption bodyOpt(u"body"_s, u"POST this body (empty: an empty POST)."_s, u"TEXT"_s);
const QCommandLineOption typeOpt(u"type"_s, u"Content-Type of the body."_s, u"TYPE"_s);
const QCommandLineOption refererOpt(u"referer"_s, u"Referer to send."_s, u"R"_s);

// NAME=VALUE pairs in the order given; a usage error's message when one lacks its "=".
QString readPairs(const QStringList &values, Site::Fields &into)
{
    for (const QString &v : values) {
        // The split is at the first "=", so "a=b=c" gives the name "a" and the value "b=c", and
        // "a=" gives an empty value.
        const qsizetype eq = v.indexOf(u'=');
        if (eq < 0)
            return u"expected NAME=VALUE, got: "_s + v;
        into.append({v.left(eq), v.mid(eq + 1)});
    }
    return {};
}

} // namespace

void ApiCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({formOpt, socialOpt, uploadOpt, fieldOpt, bodyOpt, typeOpt, refererOpt});
    parser.addPositionalArgument(u"PATH"_s, u"Path and query on the service, from \"/\"."_s);
}

// Returns "" when the command line can be used, else the message for the user. Members are filled
// along the way, so call() is meant to follow only an empty result.
QString ApiCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (positional.size() != 1 || !positional.front().startsWith(u'/'))
        return u"give exactly one PATH beginning with \"/\""_s;
    m_path = positional.front();

    // --social alone is enough to choose a form, which then has no fields.
    const bool form = parser.isSet(formOpt) || parser.isSet(socialOpt);
    const bool upload = parser.isSet(uploadOpt) || parser.isSet(fieldOpt);
    const bool body = parser.isSet(bodyOpt);
    // Each group counts once however many of its options are given: --form with --social makes 1
    // and passes, --form with --body makes 2 and is refused.
    if (int(form) + int(upload) + int(body) > 1)
        return u"--form, --upload/--field and --body do not mix"_s;
    // The form and upload requests in call() have no place for these two, so they are refused
    // rather than silently dropped.
    if ((form || upload) && (parser.isSet(typeOpt) || parser.isSet(refererOpt)))
        return u"--type and --referer go with --body or a plain GET"_s;

    // Both are sent as header values, where a line break would end the header early.
    if (hasControlCharacters(parser.value(typeOpt)) || hasControlCharacters(parser.value(refererOpt)))
        return u"--type and --referer may not hold control characters"_s;

    // --social is looked at before --form, so giving both sends the fields as a member action.
    m_mode = form ? (parser.isSet(socialOpt) ? Mode::Social : Mode::Form)
        : upload  ? Mode::Upload
        : body    ? Mode::Body
                  : Mode::Get;
    m_body = parser.value(bodyOpt).toUtf8();
    m_type = parser.isSet(typeOpt) ? parser.value(typeOpt) : QString();
    m_referer = parser.isSet(refererOpt) ? parser.value(refererOpt) : QString();
    m_photos = parser.values(uploadOpt);
    // For a plain GET or a body neither option is set, so the list is empty and no field is added.
    return readPairs(form ? parser.values(formOpt) : parser.values(fieldOpt), m_fields);
}

QCoro::Task<Answer> ApiCommand::call()
{
    // A GET passes no body at all, while --body passes one even when it is empty; that difference
    // is what makes an empty POST possible. A new mode needs its own case here, as the end of the
    // function must not be reached.
    switch (m_mode) {
    case Mode::Get:
        return Site::api(m_path, std::nullopt, m_type, m_referer);
    case Mode::Body:
        return Site::api(m_path, m_body, m_type, m_referer);
    case Mode::Form:
        return Site::form(m_path, m_fields);
    case Mode::Social:
        return Social::post(m_path, m_fields);
    case Mode::Upload:
        return Site::upload(m_path, m_photos, m_fields);
    }
    Q_UNREACHABLE();
}

// The exit code tells the outcomes apart: 0 for an answer, 2 for an error the answer carries, 3
// for a failure without one. The first two print JSON on standard output, so a script can parse
// either; the last prints plain text on standard error.
QCoro::Task<int> ApiCommand::run()
{
    const Answer answer = co_await call();
    if (answer.ok()) {
        printLine(stdout, answer.json.json());
        co_return 0;
    }
    if (answer.error) {
        const QJsonObject line{
            {u"code"_s, answer.error->code}, {u"status"_s, answer.error->status}, {u"text"_s, answer.error->text()}};
        printLine(stdout, QJsonDocument(line).toJson(QJsonDocument::Compact));
        co_return 2;
    }
    printLine(stderr, answer.failure.toUtf8());
    co_return 3;
}
