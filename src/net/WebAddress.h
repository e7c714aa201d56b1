// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

// An http or https address naming a host: the only kind the program fetches from the web or lets
// leave it for the browser.
inline bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme(); // QUrl lower-cases it
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
