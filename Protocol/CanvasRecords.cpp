/*
 * Translates the canvas records between JSON and structs, field by field. Each record has a decode
 * that starts from a default struct and an encode that writes the same keys, so a key changed on
 * one side must be changed on the other. A required read makes the field a condition for the whole
 * record, while an optional read leaves it empty when absent. The two list records carry their
 * entries as nested records.
 */
#include "Protocol/CanvasRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

CanvasInfo CanvasInfo::decode(const wire::ObjectReader &r)
{
    CanvasInfo c;
    c.canvas = r.required<QString>("canvas"_L1);
    c.name = r.required<QString>("name"_L1);
    c.boards = r.required<int>("boards"_L1);
    // A canvas may come without a time, unlike a board, whose time is required.
    c.modified = r.optional<QDateTime>("modified"_L1);
    return c;
}

void CanvasInfo::encode(wire::ObjectWriter &w) const
{
    w.put("canvas"_L1, canvas);
    w.put("name"_L1, name);
    w.put("boards"_L1, boards);
    w.put("modified"_L1, modified);
}

CanvasesList CanvasesList::decode(const wire::ObjectReader &r)
{
    CanvasesList l;
    l.id = r.required<QString>("id"_L1);
    l.cwd = r.required<QString>("cwd"_L1);
    l.group = r.required<QString>("group"_L1);
    l.folder = r.required<QString>("folder"_L1);
    // The key must be present even for a group without canvases, which sends an empty list.
    l.canvases = r.required<std::vector<CanvasInfo>>("canvases"_L1);
    return l;
}

void CanvasesList::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("cwd"_L1, cwd);
    w.put("group"_L1, group);
    w.put("folder"_L1, folder);
    w.put("canvases"_L1, canvases);
}

CanvasBoardInfo CanvasBoardInfo::decode(const wire::ObjectReader &r)
{
    CanvasBoardInfo b;
    b.file = r.required<QString>("file"_L1);
    b.name = r.required<QString>("name"_L1);
    // Revision and letter are independent: either may be absent without the other.
    b.revision = r.optional<int>("revision"_L1);
    b.letter = r.optional<QString>("letter"_L1);
    // Width and height are taken as sent, with no range check, so zero or negative sizes reach the
    // caller.
    b.width = r.required<int>("width"_L1);
    b.height = r.required<int>("height"_L1);
    b.modified = r.required<QDateTime>("modified"_L1);
    b.bytes = r.required<qint64>("bytes"_L1);
    return b;
}

void CanvasBoardInfo::encode(wire::ObjectWriter &w) const
{
    w.put("file"_L1, file);
    w.put("name"_L1, name);
    w.put("revision"_L1, revision);
    w.put("letter"_L1, letter);
    w.put("width"_L1, width);
    w.put("height"_L1, height);
    w.put("modified"_L1, modified);
    w.put("bytes"_L1, bytes);
}

CanvasList CanvasList::decode(const wire::ObjectReader &r)
{
    CanvasList l;
    // Optional here, though required in the other two answers, because this record is also sent
    // again while a canvas is followed.
    l.id = r.optional<QString>("id"_L1);
    l.cwd = r.required<QString>("cwd"_L1);
    l.group = r.optional<QString>("group"_L1);
    l.canvas = r.optional<QString>("canvas"_L1);
    l.name = r.optional<QString>("name"_L1);
    l.folder = r.required<QString>("folder"_L1);
    l.boards = r.required<std::vector<CanvasBoardInfo>>("boards"_L1);
    l.missing = r.optional<bool>("missing"_L1);
    l.truncated = r.optional<bool>("truncated"_L1);
    return l;
}

void CanvasList::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("cwd"_L1, cwd);
    w.put("group"_L1, group);
    w.put("canvas"_L1, canvas);
    w.put("name"_L1, name);
    w.put("folder"_L1, folder);
    w.put("boards"_L1, boards);
    w.put("missing"_L1, missing);
    w.put("truncated"_L1, truncated);
}

CanvasBoardFile CanvasBoardFile::decode(const wire::ObjectReader &r)
{
    CanvasBoardFile f;
    // This record only ever answers a request, so the id that matches it to that request must be
    // there.
    f.id = r.required<QString>("id"_L1);
    f.cwd = r.required<QString>("cwd"_L1);
    f.group = r.optional<QString>("group"_L1);
    f.canvas = r.optional<QString>("canvas"_L1);
    f.file = r.required<QString>("file"_L1);
    f.html = r.required<QString>("html"_L1);
    f.modified = r.required<QDateTime>("modified"_L1);
    // The size is the one the service states; it is not compared with the length of html.
    f.bytes = r.required<qint64>("bytes"_L1);
    return f;
}

void CanvasBoardFile::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("cwd"_L1, cwd);
    w.put("group"_L1, group);
    w.put("canvas"_L1, canvas);
    w.put("file"_L1, file);
    w.put("html"_L1, html);
    w.put("modified"_L1, modified);
    // Written from the stored field and not measured from html, so code that changes the text must
    // set the size itself.
    w.put("bytes"_L1, bytes);
}

} // namespace quorvel
