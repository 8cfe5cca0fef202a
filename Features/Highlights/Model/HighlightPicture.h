#pragma once

// Reading highlight pictures that come from a service: every byte string is checked before it
// is kept on disk or drawn, and decoded only at the size it is shown.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quorvel::HighlightPicture {

// Whether Qt can read the bytes as a whole picture within its allocation limit. A JPEG must
// carry its end marker, so that a cut-off answer does not pass as a grey-filled picture.
bool isReadable(const QByteArray &bytes);
// The same checks without decoding: a known format, a size within Qt's limit and, for a JPEG,
// its end marker. Enough for files this client wrote after checking them whole.
bool hasReadableHeader(const QByteArray &bytes);

// The picture decoded at the size that covers (cover) or fits inside (whole) the box, never
// larger than the picture itself; a null image when the bytes do not read.
QImage decode(const QByteArray &bytes, const QSize &box, bool cover);

// The file a picture is shared through: in a private folder of the user's caches, named by the
// id when it is plain (letters, digits, "-" and "_"), else by the id's SHA-256.
QString shareFolder();
QString shareFilePath(const QString &id, const std::optional<QString> &mime);
// Writes the bytes there unless the file already holds as many, and gives the path; empty when
// the folder or the file could not be written.
QString writeShareFile(const QString &id, const std::optional<QString> &mime, const QByteArray &bytes);

} // namespace quorvel::HighlightPicture
