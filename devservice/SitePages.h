// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Reply.h"

class DevService;
class Sessions;
struct RecordedRequest;

// The web site's own pages, as the program shows them in its web sheet or opens in the browser:
// sign-in, sign-up, home, the account area (the member space, subscription, devices, security,
// phone check), the VIP page, sign-out, and the update manifest with its download page. Plain
// HTML, quick to load.
class SitePages
{
public:
    explicit SitePages(Sessions &sessions);

    void addRoutes(DevService &service);
    // The version "/app/mac/latest.json" announces.
    void setLatestVersion(const QString &version) { m_latest = version; }
    void reset() { m_latest = defaultLatest; }

private:
    static constexpr QLatin1String defaultLatest{"1.0.0"};

    Reply login(const RecordedRequest &request);
    Reply registration(const RecordedRequest &request);
    Reply account(const RecordedRequest &request, const QString &title, const QString &body) const;
    Reply logout(const RecordedRequest &request);
    Reply signedIn(const QString &to);

    Sessions &m_sessions;
    QString m_latest{defaultLatest};
};
