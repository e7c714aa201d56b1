// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdPlan.h"

#include <algorithm>

// Copies the tags in order and clamps the skip delay to 0 through 86400 seconds, one day.
AdPlan AdPlan::from(const J &ads)
{
    AdPlan plan;
    for (const J &tag : ads[u"tags"].arr())
        plan.tags.append(tag.s());
    plan.skipSec = int(std::clamp<qint64>(ads[u"skip_sec"].i(), 0, 24 * 3600));
    plan.pitch = ads[u"vip_pitch"].s();
    return plan;
}
