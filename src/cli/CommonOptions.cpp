// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommonOptions.h"

#include "Profile.h"
#include "Site.h"

using namespace Qt::StringLiterals;

namespace {
// Registers two options with a parser and, after parsing, applies them to the whole process
// through Site and Profile, stopping at the first bad value.
const QCommandLineOption origin(u"origin"_s, u"Service origin (http or https)."_s, u"URL"_s);
const QCommandLineOption profile(u"profile"_s, u"Profile folder (cookies, settings)."_s, u"DIR"_s);
} // namespace

void CommonOptions::add(QCommandLineParser &parser)
{
    parser.addOption(origin);
    parser.addOption(profile);
}

QString CommonOptions::apply(const QCommandLineParser &parser)
{
    // setOrigin both checks and stores the value; without the option it is not called and the
    // current origin stays.
    if (parser.isSet(origin) && !Site::setOrigin(parser.value(origin)))
        return u"--origin needs an http or https address without a path: "_s + parser.value(origin);
    if (parser.isSet(profile)) {
        // "--profile=" counts as set but has an empty value, so it is refused before it reaches
        // Profile.
        if (parser.value(profile).isEmpty())
            return u"--profile needs a folder"_s;
        Profile::setFolder(parser.value(profile));
    }
    return {};
}
