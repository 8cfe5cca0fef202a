#pragma once

// The small rules that turn what lands on a pane or a composer into attachments: the kind of
// a file, the caption of a file attachment, what a paste does, and the drop overlay's hint.

#include <QList>
#include <Qt>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace quorvel::PaneDrop {

// How an attachment reaches the agent: images are uploaded to the session's computer,
// other files go by their path on this computer.
enum class Kind { image, file };

// What hovers over a pane.
struct Hover {
    enum class Case { attachments, session };
    Case what = Case::attachments;
    int count = 0; // attachments only

    static Hover attachments(int count) { return {Case::attachments, count}; }
    static Hover session() { return {Case::session, 0}; }
    bool operator==(const Hover &o) const { return what == o.what && (what == Case::session || count == o.count); }
};

// What Ctrl+V in a composer does.
struct PasteAction {
    enum class Case { files, image, text };
    Case what = Case::text;
    QList<QUrl> files;
    bool operator==(const PasteAction &) const = default;
};

// A folder is a file; else the extension alone decides whether it names an image.
Kind kind(const QUrl &url);

// "PDF · 340 KB · by path", "Folder · by path", "File · uploaded".
QString caption(Kind kind, const QString &name, std::optional<qint64> size, bool isFolder);

// Byte counts written the way file sizes are shown: decimal units, "Zero KB" for nothing.
QString byteCountText(qint64 bytes);

// Files first; image data wins over an empty text or a lone web or data address.
PasteAction pasteAction(const QList<QUrl> &files, bool hasImage, const std::optional<QString> &text);

// Ctrl+V and nothing else: the composer's own paste of files and images.
bool isPasteShortcut(int key, Qt::KeyboardModifiers modifiers);

// The overlay's sentence; `computer` is none for this computer.
QString hint(int count, const std::optional<QString> &computer);

// What a pane's drop target makes of a drag.
struct DragSummary {
    bool hasSession = false; // carries the session drag type
    int attachmentItems = 0; // items that are file URLs or images
};
std::optional<Hover> hover(const DragSummary &drag, bool sessionEnded);

// The attachment name of dropped image data: the suggested name without its extension, or
// "image".
QString droppedImageName(const QString &suggested);

} // namespace quorvel::PaneDrop
