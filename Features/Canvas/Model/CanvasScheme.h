#pragma once

// How a request of the canvas URL scheme becomes a file: boards under "/b/" come from the
// page's own canvas folder, everything else from the application's "Plugins" resources
// ("canvas" for the canvas page, "_shared" for files shared by plug-ins). A path that leaves
// its folder, also through a symbolic link, resolves to nothing. Board pages get the freeze
// script, which makes them still, settled pictures.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel::Canvas {

inline constexpr const char *schemeName = "quorvel-canvas";
// "quorvel-canvas://canvas/": the canvas page; its boards are under "b/".
QUrl baseURL();
// The application's "Plugins" resource folder.
QString pluginsFolder();

// A file path, or nothing for a request that is not on the canvas.
using Resource = std::optional<QString>;

Resource resource(const QUrl &request, const QString &folder, const QString &plugins);
// `relative` inside `base`: nothing when empty or when it leaves `base` once "..", "." and
// symbolic links are resolved. A file that does not exist is found out when it is read.
Resource resolve(const QString &relative, const QString &base);
bool isBoardPage(const QUrl &request);
QString mimeType(const QString &file);

// "<script>…</script>" of the freeze script, made once.
const QByteArray &boardFreezeScript();
// The bytes with the freeze script after the head tag, else after a leading doctype, else
// first; bytes that are not UTF-8 are given back unchanged.
QByteArray freezeBoard(const QByteArray &html);

// The largest file of a canvas folder the scheme serves.
inline constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// What the scheme answers for a request: the bytes and content type, or nothing (the page
// sees the request fail as not found). Only regular files are read from a folder on disk.
// Blocking: the handler calls it off the main thread.
struct Reply {
    QByteArray body;
    QByteArray contentType;
};
std::optional<Reply> answer(const QUrl &request, const QString &folder, const QString &plugins);

} // namespace quorvel::Canvas
