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
        // Portraits for the avatar's round clip, one colour to their corners.
        for (const QString &colour : {u"red"_s, u"blue"_s}) {
            QImage plain(64, 64, QImage::Format_RGB32);
            plain.fill(QColor(colour));
            QByteArray png;
            QBuffer buffer(&png);
            plain.save(&buffer, "PNG");
            service().service().route(u"/avatars/" + colour + u".png",
                                      [png](const RecordedRequest &) { return Reply::bytes(png, "image/png"); });
        }
    }
};

QUICK_TEST_MAIN_WITH_SETUP(chatview, Setup)
