// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

class QWindow;

// The window's size, position and maximised state, kept in the profile between runs. A place that
// no screen shows any more (a screen unplugged since) is brought back onto the primary screen.
class WindowMemory
{
public:
    // The file holds a few lines: one far larger is no window's place.
    static constexpr qint64 maxBytes = 16 * 1024;

    explicit WindowMemory(QString file);

    // Before the window is shown: its last place, or nothing on a first run.
    void restore(QWindow *window) const;
    // When the window closes.
    void save(const QWindow *window) const;

    // The place kept, on `screens` (their available areas, the primary first); invalid when the
    // file keeps none.
    QRect place(const QList<QRect> &screens) const;
    bool maximized() const;

    // `saved` moved and shrunk as needed to lie on one of `screens` (their available areas).
    static QRect onScreen(const QRect &saved, const QList<QRect> &screens);

private:
    QString m_file;
};
