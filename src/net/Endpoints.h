// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1String>

// Every path of the web service that the program calls or opens, relative to the service origin.
namespace Endpoints {
inline constexpr QLatin1String me{"/api/v1/me.php"};
inline constexpr QLatin1String live{"/api/v1/live.php"};
inline constexpr QLatin1String grantWait{"/sys/grant_wait.php"};
inline constexpr QLatin1String viewersPing{"/sys/viewers.php?ping=1&on=live"};
inline constexpr QLatin1String liveFreeTick{"/sys/live_free_tick.php"};
inline constexpr QLatin1String stream{"/sys/stream.php?n="};
inline constexpr QLatin1String hlsMaster{"/sys/hls_master.php?n="};
inline constexpr QLatin1String chat{"/chat/api.php"};
inline constexpr QLatin1String replaysPeek{"/api/v1/replays.php?peek=1"};
inline constexpr QLatin1String replayStart{"/sys/replay_access.php?a=start"};
inline constexpr QLatin1String replayClaim{"/sys/replay_access.php?a=claim"};
inline constexpr QLatin1String vodOpen{"/sys/vod_open.php?v="};
inline constexpr QLatin1String replays{"/api/v1/replays.php?"};
inline constexpr QLatin1String recordings{"/api/v1/recordings.php"};
inline constexpr QLatin1String dm{"/sys/dm.php"};
inline constexpr QLatin1String friends{"/sys/friends.php"};
inline constexpr QLatin1String tickets{"/api/v1/tickets.php"};
inline constexpr QLatin1String ticketFile{"/ticket_file.php?id="};
inline constexpr QLatin1String notifsApp{"/sys/notifs.php?pg=app"};
inline constexpr QLatin1String notifs{"/sys/notifs.php"};
inline constexpr QLatin1String logout{"/logout.php"};
inline constexpr QLatin1String updateManifest{"/app/mac/latest.json"};

// Pages of the web site: shown in the web sheet, opened in the browser, or named as a Referer.
inline constexpr QLatin1String signInPage{"/login.php"};
inline constexpr QLatin1String signIn{"/login.php?redirect=%2Faccount%2F"}; // back to the account area
inline constexpr QLatin1String signUp{"/register.php"};
inline constexpr QLatin1String subscribe{"/abonnement/"};
inline constexpr QLatin1String livePass{"/abonnement/?src=live_quota&offre=live_pass#offre-live_pass"};
inline constexpr QLatin1String accountArea{"/account"}; // every account page starts so
inline constexpr QLatin1String account{"/account/"};
inline constexpr QLatin1String subscription{"/account/subscription.php"};
inline constexpr QLatin1String devices{"/account/devices.php"};
inline constexpr QLatin1String security{"/account/security.php"};
inline constexpr QLatin1String phoneCheck{"/account/phone.php"};
inline constexpr QLatin1String home{"/"};
inline constexpr QLatin1String homeIndex{"/index.php"};
inline constexpr QLatin1String download{"/app/mac.php"};
inline constexpr QLatin1String livePage{"/live.php"};

// The development service's control paths, which only the snapshot tour steers.
inline constexpr QLatin1String devScript{"/_dev/script"};
inline constexpr QLatin1String devLive{"/_dev/live"};
} // namespace Endpoints
