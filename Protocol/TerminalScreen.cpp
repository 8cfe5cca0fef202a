/*
 * Reads and writes the terminal records under fixed JSON keys and lists the named keys. Each
 * decode() has an encode() with the same keys, so a change to one needs the same change in the
 * other. A Screen carries its Cursor as a nested record.
 */
#include "Protocol/TerminalScreen.h"

using namespace Qt::StringLiterals;

namespace quorvel {

Cursor Cursor::decode(const wire::ObjectReader &r)
{
    Cursor c;
    c.row = r.required<qint64>("row"_L1);
    c.col = r.required<qint64>("col"_L1);
    return c;
}

void Cursor::encode(wire::ObjectWriter &w) const
{
    w.put("row"_L1, row);
    w.put("col"_L1, col);
}

Screen Screen::decode(const wire::ObjectReader &r)
{
    Screen s;
    s.sessionId = r.required<QString>("sessionId"_L1);
    s.seq = r.required<qint64>("seq"_L1);
    s.cols = r.required<qint64>("cols"_L1);
    s.rows = r.required<qint64>("rows"_L1);
    s.lines = r.required<std::vector<QString>>("lines"_L1);
    // Optional here but required in a History, so code that shows a Screen must manage with the
    // plain lines alone.
    s.styled = r.optional<std::vector<QString>>("styled"_L1);
    s.cursor = r.required<Cursor>("cursor"_L1);
    // start and epoch are read independently, so one can be present without the other.
    s.start = r.optional<qint64>("start"_L1);
    s.epoch = r.optional<qint64>("epoch"_L1);
    return s;
}

void Screen::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("seq"_L1, seq);
    w.put("cols"_L1, cols);
    w.put("rows"_L1, rows);
    w.put("lines"_L1, lines);
    w.put("styled"_L1, styled);
    w.put("cursor"_L1, cursor);
    w.put("start"_L1, start);
    w.put("epoch"_L1, epoch);
}

History History::decode(const wire::ObjectReader &r)
{
    History h;
    h.sessionId = r.required<QString>("sessionId"_L1);
    // Required here, unlike in a Screen: a start row number has meaning only within its epoch.
    h.epoch = r.required<qint64>("epoch"_L1);
    h.start = r.required<qint64>("start"_L1);
    h.lines = r.required<std::vector<QString>>("lines"_L1);
    h.styled = r.required<std::vector<QString>>("styled"_L1);
    return h;
}

void History::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("epoch"_L1, epoch);
    w.put("start"_L1, start);
    w.put("lines"_L1, lines);
    w.put("styled"_L1, styled);
}

std::vector<KeyName> allKeyNames()
{
    std::vector<KeyName> out;
    // The table is the source, not the enum: a KeyName without an entry in kKeyNameNames would
    // compile and be missing from this list.
    for (const auto &[key, name] : kKeyNameNames)
        out.push_back(key);
    return out;
}

} // namespace quorvel
