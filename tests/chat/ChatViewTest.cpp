// SPDX-License-Identifier: GPL-3.0-or-later
// The chat panel's rules through Qt Quick Test, against the development service's chat.

#include "QuickTestSetup.h"

#include <QBuffer>
#include <QImage>
#include <QtQuickTest>

using namespace Qt::StringLiterals;

class Setup : public QuickTestSetup
{
public:
    Setup() : QuickTestSetup(SignedIn) { }

protected:
    void prepare(QQmlEngine *) override
    {
        // A portrait for the avatar's round clip: red to its corners.
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        red.save(&buffer, "PNG");
        service().service().route(u"/avatars/red.png"_s,
                                  [png](const RecordedRequest &) { return Reply::bytes(png, "image/png"); });
    }
};

QUICK_TEST_MAIN_WITH_SETUP(chatview, Setup)
