// SPDX-License-Identifier: GPL-3.0-or-later
#include "Avatars.h"

#include "DevService.h"
#include "Reply.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace {

// Ellipse and square leave an 8-pixel margin (8 + 80 + 8 = 96). The off-centre gradient runs from
// a lighter shade of the colour to the colour itself, so one colour gives the whole picture.
QByteArray portrait(QColor colour)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(colour.darker(250)); // the corners a round clip must hide
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(QPointF(36, 30), 60);
    light.setColorAt(0, colour.lighter(160));
    light.setColorAt(1, colour);
    painter.setBrush(light);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(8, 8, 80, 80));
    // Painting has to end before the image is saved, so that nothing is still pending on it.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

void Avatars::addRoutes(DevService &service)
{
    const QList<std::pair<QString, QColor>> members{{u"demo"_s, QColor(0x2a, 0x9d, 0x8f)},
                                                    {u"lou"_s, QColor(0xe7, 0x6f, 0x51)},
                                                    {u"max"_s, QColor(0x45, 0x7b, 0x9d)}};
    for (const auto &[name, colour] : members) {
        // Encoded once, when the route is added; the handler keeps its own QByteArray, which
        // shares the data, so requests draw nothing.
        const QByteArray png = portrait(colour);
        service.route(u"/avatars/" + name + u".png",
                      [png](const RecordedRequest &) { return Reply::bytes(png, "image/png"); });
    }
}
