// SPDX-License-Identifier: GPL-3.0-or-later
#include "VastCommand.h"

#include "AdSession.h"
#include "CommandLoop.h"
#include "Vast.h"

#include <QJsonDocument>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Loads one ad tag and prints the ad it yields as JSON, or null, with an exit code that follows
// the same result. read stores the tag and the preference; run awaits the load, prints, and then
// waits for the pings.
const QCommandLineOption preferShortOpt(u"prefer-short"_s, u"Of several ads in a document, take the shortest."_s);
} // namespace

void VastCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(preferShortOpt);
    parser.addPositionalArgument(u"TAG_URL"_s, u"The ad tag, an http or https URL."_s);
}

QString VastCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (positional.size() != 1)
        return u"give exactly one TAG_URL"_s;
    m_tag = positional.front();
    m_preferShort = parser.isSet(preferShortOpt);
    return {};
}

QCoro::Task<int> VastCommand::run()
{
    const std::optional<VastAd> ad = co_await Vast::load(m_tag, m_preferShort);
    printLine(stdout, ad ? QJsonDocument(ad->toJson()).toJson(QJsonDocument::Compact) : QByteArray("null"));
    // Comes after the printing, which flushes, so a reader has the answer even while a slow ping
    // holds up the exit.
    co_await AdSession::instance().pingsDone();
    co_return ad ? 0 : 1;
}
