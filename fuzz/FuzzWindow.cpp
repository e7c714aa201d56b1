// SPDX-License-Identifier: GPL-3.0-or-later
// The window's place as window.ini keeps it, read back at start. Besides "no crash, no sanitizer
// report": a place comes out only on a screen, never larger than the screen it shows on, and with
// at least part of it on that screen.

#include "Check.h"
#include "InputFile.h"
#include "WindowMemory.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {
const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, -200, 1280, 1024)};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const InputFile file(u"window.ini"_qs);
    if (!file.write(data, size))
        return 0;
    const WindowMemory memory(file.path());
    const QRect placed = memory.place(screens);
    (void)memory.maximized();
    if (!placed.isValid())
        return 0;
    const bool fits = std::any_of(screens.cbegin(), screens.cend(), [&](const QRect &screen) {
        return screen.intersects(placed) && placed.width() <= screen.width() && placed.height() <= screen.height();
    });
    require(fits, "a place on a screen and no larger than it",
            QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height()));
    return 0;
}
