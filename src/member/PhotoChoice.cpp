// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhotoChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString PhotoChoice::names() const
{
    QStringList names;
    for (const QString &f : m_files)
        names.append(QFileInfo(f).fileName());
    return names.join(u" · ");
}

void PhotoChoice::setError(const QString &error)
{
    // An unchanged error is not signalled again.
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

QUrl PhotoChoice::folder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The platform may name a pictures folder that does not exist, so its existence is checked
    // before it is offered.
    return QUrl::fromLocalFile(QDir(pictures).exists() ? pictures : QDir::homePath());
}

void PhotoChoice::choose(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &u : urls)
        paths.append(u.toLocalFile());
    chooseFiles(paths);
}

// The file chooser filters by name only: a file named .jpg may hold anything, and the service
// would refuse the whole message for it.
bool PhotoChoice::isImage(const QString &path)
{
    static const QStringList types{u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s, u"image/gif"_s};
    const QFileInfo info(path);
    if (!info.isReadable())
        return true; // unreadable: sending it says so
    // MatchContent ignores the file's name: a text file renamed to .jpg is recognised as text and
    // refused.
    return types.contains(QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).name());
}

void PhotoChoice::chooseFiles(const QStringList &paths)
{
    // Every file is checked before m_files changes, so an early return keeps the previous choice.
    // Files past the fourth are checked too: a fifth that is too heavy refuses them all.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A file of exactly 5,242,880 bytes passes.
        if (info.exists() && info.size() > maxBytes) {
            setError(u"Photo trop lourde (5 Mo maximum par image)."_s);
            return;
        }
        if (!isImage(path)) {
            setError(u"Ce fichier n'est pas une image JPEG, PNG, WebP ou GIF."_s);
            return;
        }
    }
    // Too many photos is a notice, not a refusal: of six, the first four are kept. A choice within
    // the limit clears the earlier error.
    setError(paths.size() > maxCount ? u"4 photos maximum : seules les 4 premières sont gardées."_s : QString());
    m_files = paths.mid(0, maxCount);
    Q_EMIT filesChanged();
}

void PhotoChoice::clear()
{
    // Comes before the empty test, since a refused first choice leaves an error without any
    // photos.
    setError({});
    if (m_files.isEmpty())
        return;
    m_files.clear();
    Q_EMIT filesChanged();
}
