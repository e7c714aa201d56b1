// SPDX-License-Identifier: GPL-3.0-or-later
// The screens' images as the engine loads them, from image servers of every kind: what is shown and
// what is refused at its bound.

#include "ServiceFixture.h"
#include "SiteImages.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString path = u"/avatars/1.png"_s;

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

enum Status { Null, Ready, Loading, Error }; // Image.status
} // namespace

class SiteImagesTest : public ServiceFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startService(); }

    void boundedImages_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("a 200×200 portrait") << Reply::bytes(png(200, 200), "image/png") << int(Ready);
        // Bytes: a decoder would read the picture and leave the rest, but the rest is never taken in.
        QTest::newRow("the same, 32 MB long")
            << Reply::bytes(png(200, 200) + QByteArray(32 << 20, '\0'), "image/png") << int(Error);
        // Pixels: 100 MB decoded from a few hundred kB is refused before its pixels are.
        QTest::newRow("5000×5000 pixels") << Reply::bytes(png(5000, 5000), "image/png") << int(Error);
    }
    void boundedImages()
    {
        QFETCH(Reply, answer);
        QFETCH(int, status);
        t->service().script(path, {Scripted::with(answer)});
        SiteImages images;
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&images);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false }", QUrl());
        const std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setProperty("source", QUrl(t->origin() + path));
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != Loading, 20'000);
        QCOMPARE(image->property("status").toInt(), status);
    }
};

QTEST_MAIN(SiteImagesTest)
#include "SiteImagesTest.moc"
