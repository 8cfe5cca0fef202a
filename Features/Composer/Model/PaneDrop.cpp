/*
 * Decides from names, addresses and modifier keys how dropped or pasted things are treated and
 * worded. The functions keep no state between calls except a shared MIME database, and only the
 * folder test looks at the disk. The last extension of a name drives the image test, the caption
 * and the stripped image name, so all three agree on what counts as an extension.
 */
#include "Features/Composer/Model/PaneDrop.h"

#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

#include <cmath>

namespace quorvel::PaneDrop {

namespace {

// The last extension of a name, as a path extension ("archive.tar.gz" gives "gz"); a name
// that starts with its only dot has none.
QString extension(const QString &name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a trailing dot, so "notes." has no extension
    // either.
    if (dot <= 0 || dot == last.size() - 1)
        return {};
    return last.mid(dot + 1);
}

} // namespace

Kind kind(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir())
        return Kind::file;
    const QString ext = extension(path);
    if (ext.isEmpty())
        return Kind::file;
    static const QMimeDatabase db;
    // The made-up base name "x" leaves the extension as the only thing that can match. An
    // extension may belong to several types; one image type among them is enough.
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + ext);
    for (const QMimeType &t : types) {
        if (t.name().startsWith(QLatin1String("image/")))
            return Kind::image;
    }
    return Kind::file;
}

QString byteCountText(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes < 1000 && bytes > -1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // The threshold is 999.5, not 1000, so that rounding cannot show "1000 KB": 999,499 bytes give
    // "999 KB", while 999,500 move on to 0.9995 MB, print as "1.0" and end up as "1 MB".
    while (std::abs(value) >= 999.5 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes whole, megabytes to a tenth, larger units to a hundredth.
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    // The C locale fixes the decimal separator as a point, which the trimming of trailing zeros
    // below looks for.
    QString number = QLocale::c().toString(value, 'f', decimals);
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString caption(Kind kind, const QString &name, std::optional<qint64> size, bool isFolder)
{
    QStringList parts;
    if (isFolder) {
        parts << QStringLiteral("Folder");
    } else {
        const QString ext = extension(name);
        parts << (ext.isEmpty() ? QStringLiteral("File") : ext.toUpper());
        if (size)
            parts << byteCountText(*size);
    }
    parts << (kind == Kind::image ? QStringLiteral("uploaded") : QStringLiteral("by path"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

PasteAction pasteAction(const QList<QUrl> &files, bool hasImage, const std::optional<QString> &text)
{
    if (!files.isEmpty())
        return {PasteAction::Case::files, files};
    if (!hasImage)
        return {PasteAction::Case::text, {}};
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {PasteAction::Case::image, {}};
    for (QChar c : trimmed) {
        if (c.isSpace())
            return {PasteAction::Case::text, {}};
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")))
        return {PasteAction::Case::image, {}};
    return {PasteAction::Case::text, {}};
}

bool isPasteShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad bit is ignored; any other extra modifier, as in Ctrl+Shift+V, makes the
    // comparison fail.
    return key == Qt::Key_V && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

QString hint(int count, const std::optional<QString> &computer)
{
    const QString items = count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
    if (computer)
        return items + QStringLiteral(". Images are uploaded to ") + *computer + QStringLiteral("; other files stay on this computer.");
    return items + QStringLiteral(". Images are uploaded; other files are passed by their path on this computer.");
}

std::optional<Hover> hover(const DragSummary &drag, bool sessionEnded)
{
    // Tested before the ended check, so a dragged session still hovers over a pane whose session
    // has ended; attachments do not.
    if (drag.hasSession)
        return Hover::session();
    if (sessionEnded || drag.attachmentItems <= 0)
        return std::nullopt;
    return Hover::attachments(drag.attachmentItems);
}

QString droppedImageName(const QString &suggested)
{
    if (suggested.isEmpty())
        return QStringLiteral("image");
    const QString ext = extension(suggested);
    if (ext.isEmpty())
        return suggested;
    // The extension sits at the very end, so its length plus the dot is cut off: "photo.png" keeps
    // 9-3-1=5 characters, "photo".
    return suggested.left(suggested.size() - ext.size() - 1);
}

} // namespace quorvel::PaneDrop
