// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuickTestSetup.h"

#include <QtQuickTest>

// The stream is drawn.
class Setup : public QuickTestSetup
{
public:
    Setup() : QuickTestSetup(SignedIn | Video) { }
};

QUICK_TEST_MAIN_WITH_SETUP(liveview, Setup)
