/*
 * Holds the two options a command can share and turns their parsed values into the service origin
 * and the profile folder. add() goes before the parse, apply() after it.
 */
#include "CommonOptions.h"

#include "Profile.h"
#include "Site.h"

namespace {
const QCommandLineOption origin(QStringLiteral("origin"), QStringLiteral("Service origin (http or https)."),
                                QStringLiteral("URL"));
const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("Profile folder (cookies, settings)."),
                                 QStringLiteral("DIR"));
} // namespace

void CommonOptions::add(QCommandLineParser &parser)
{
    parser.addOption(origin);
    parser.addOption(profile);
}

// Returns an empty string on success, otherwise the sentence to show. The origin is set first, so
// it stays changed when an empty --profile is then refused.
QString CommonOptions::apply(const QCommandLineParser &parser)
{
    if (parser.isSet(origin) && !Site::setOrigin(parser.value(origin)))
        return QStringLiteral("--origin needs an http or https address without a path: ") + parser.value(origin);
    if (parser.isSet(profile)) {
        if (parser.value(profile).isEmpty())
            return QStringLiteral("--profile needs a folder");
        Profile::setFolder(parser.value(profile));
    }
    return {};
}
