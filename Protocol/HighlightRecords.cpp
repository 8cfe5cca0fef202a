/*
 * Reads, writes and hashes highlight records and cuts them down to a reel. Decoding a Highlights
 * value drops tiles and words that do not read, one by one, while a HighlightImage has to read
 * completely. Decoding neither sorts nor limits the lists; that is left to reelTiles and
 * reelWords. CommandCenterLine::merged joins the highlights of several lines and passes the result
 * through both.
 */
#include "Protocol/HighlightRecords.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// A value that is not a list gives an empty vector. In a list, each element is decoded through
// Lenient, whose coding catches the DecodeError of a broken one, so its neighbours survive in
// their original order.
template <class T>
std::vector<T> lenientElements(const wire::ObjectReader &r, QLatin1StringView key)
{
    std::vector<T> out;
    const QJsonValue v = r.raw(key);
    if (!v.isArray())
        return out;
    // Lenient elements never fail, so neither does the list once it is one.
    for (auto &e : r.required<std::vector<Highlights::Lenient<T>>>(key))
        if (e.value)
            out.push_back(std::move(*e.value));
    return out;
}

// The presence flag goes into the hash ahead of the value, so an absent field and one holding an
// empty string or zero are not fed in alike.
template <class T>
size_t hashOptional(size_t seed, const std::optional<T> &v)
{
    seed = qHashMulti(seed, v.has_value());
    return v ? qHashMulti(seed, *v) : seed;
}

} // namespace

// ---- HighlightTile -------------------------------------------------------------------------

const QSet<QString> &HighlightTile::pictureKinds()
{
    static const QSet<QString> kinds {QStringLiteral("board"), QStringLiteral("screen"), QStringLiteral("yours")};
    return kinds;
}

HighlightTile HighlightTile::decode(const wire::ObjectReader &r)
{
    HighlightTile t;
    // These three are required: without one of them the decode fails, and lenientElements then
    // leaves out the whole tile.
    t.id = r.required<QString>("id"_L1);
    t.kind = r.required<QString>("kind"_L1);
    t.at = r.required<QDateTime>("at"_L1);
    // Everything else is best effort: a field that does not read is left out, the tile kept.
    t.caption = r.lenient<QString>("caption"_L1).value_or(QString());
    t.cwd = r.lenient<QString>("cwd"_L1);
    t.group = r.lenient<QString>("group"_L1);
    t.canvas = r.lenient<QString>("canvas"_L1);
    t.file = r.lenient<QString>("file"_L1);
    t.mime = r.lenient<QString>("mime"_L1);
    t.width = r.lenient<qint64>("width"_L1);
    t.height = r.lenient<qint64>("height"_L1);
    t.upstream = r.lenient<QString>("upstream"_L1);
    // All the commits or none: a list with one broken commit is dropped whole.
    t.commits = r.lenient<std::vector<ActivityEntry::PushedCommit>>("commits"_L1);
    return t;
}

void HighlightTile::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("kind"_L1, kind);
    w.put("at"_L1, at);
    w.put("caption"_L1, caption);
    w.put("cwd"_L1, cwd);
    w.put("group"_L1, group);
    w.put("canvas"_L1, canvas);
    w.put("file"_L1, file);
    w.put("mime"_L1, mime);
    w.put("width"_L1, width);
    w.put("height"_L1, height);
    w.put("upstream"_L1, upstream);
    w.put("commits"_L1, commits);
}

// Has to agree with operator==, so a field added to the tile belongs here only if equality
// compares it too. The time goes in as milliseconds since the epoch, which is the same for equal
// instants written in different time zones.
size_t qHash(const HighlightTile &t, size_t seed)
{
    seed = qHashMulti(seed, t.id, t.kind, t.at.toMSecsSinceEpoch(), t.caption);
    seed = hashOptional(seed, t.cwd);
    seed = hashOptional(seed, t.group);
    seed = hashOptional(seed, t.canvas);
    seed = hashOptional(seed, t.file);
    seed = hashOptional(seed, t.mime);
    seed = hashOptional(seed, t.width);
    seed = hashOptional(seed, t.height);
    seed = hashOptional(seed, t.upstream);
    // Keeps a tile without commits apart from one with an empty list, since the range hash adds no
    // element for either.
    seed = qHashMulti(seed, t.commits.has_value());
    if (t.commits)
        seed = qHashRange(t.commits->begin(), t.commits->end(), seed);
    return seed;
}

// ---- HighlightWord -------------------------------------------------------------------------

HighlightWord HighlightWord::decode(const wire::ObjectReader &r)
{
    return {r.required<QString>("kind"_L1), r.required<QDateTime>("at"_L1), r.required<QString>("text"_L1)};
}

void HighlightWord::encode(wire::ObjectWriter &w) const
{
    w.put("kind"_L1, kind);
    w.put("at"_L1, at);
    w.put("text"_L1, text);
}

size_t qHash(const HighlightWord &w, size_t seed)
{
    return qHashMulti(seed, w.kind, w.at.toMSecsSinceEpoch(), w.text);
}

// ---- Highlights ----------------------------------------------------------------------------

Highlights Highlights::decode(const wire::ObjectReader &r)
{
    return {lenientElements<HighlightTile>(r, "tiles"_L1), lenientElements<HighlightWord>(r, "words"_L1)};
}

void Highlights::encode(wire::ObjectWriter &w) const
{
    w.put("tiles"_L1, tiles);
    w.put("words"_L1, words);
}

// The seed left by the tiles feeds the words, so the order within each list counts, as it does for
// equality.
size_t qHash(const Highlights &h, size_t seed)
{
    seed = qHashRange(h.tiles.begin(), h.tiles.end(), seed);
    return qHashRange(h.words.begin(), h.words.end(), seed);
}

std::vector<HighlightTile> Highlights::reelTiles(const std::vector<HighlightTile> &tiles)
{
    constexpr size_t cap = 24;
    std::vector<HighlightTile> unique;
    std::set<QString> seen;
    // The first tile with an id wins, in input order rather than by time; a later one is dropped
    // even when its other fields differ.
    for (const HighlightTile &t : tiles)
        if (seen.insert(t.id).second)
            unique.push_back(t);
    // Sorting comes before the split, so both groups below are already in time order. Tiles with
    // equal times keep their input order.
    std::stable_sort(unique.begin(), unique.end(), [](const HighlightTile &a, const HighlightTile &b) { return a.at < b.at; });

    std::vector<HighlightTile> shipped;
    std::vector<HighlightTile> others;
    for (HighlightTile &t : unique)
        (t.kind == "shipped"_L1 ? shipped : others).push_back(std::move(t));

    // Shipped tiles claim places first and the others share what is left. With 5 shipped and 30
    // others, the reel is the last 19 others followed by the 5 shipped; with 30 shipped, it is the
    // first 24 of them and no others.
    const size_t keepShipped = std::min(cap, shipped.size());
    const size_t keepOthers = std::min(others.size(), cap - keepShipped);
    std::vector<HighlightTile> out(std::make_move_iterator(others.end() - qsizetype(keepOthers)), std::make_move_iterator(others.end()));
    // Shipped tiles go at the end whatever their time, so the reel as a whole is not in time
    // order, only each of its two parts.
    out.insert(out.end(), std::make_move_iterator(shipped.begin()), std::make_move_iterator(shipped.begin() + qsizetype(keepShipped)));
    return out;
}

std::vector<HighlightWord> Highlights::reelWords(const std::vector<HighlightWord> &words)
{
    constexpr size_t cap = 12;
    std::vector<HighlightWord> unique;
    // Duplicates are judged by the whole word, so the same text with another time or kind stays as
    // a separate entry.
    for (const HighlightWord &w : words)
        if (std::find(unique.begin(), unique.end(), w) == unique.end())
            unique.push_back(w);
    // Must run before the cut: resize drops from the end, which is the latest words only once they
    // are sorted. Of 20 distinct words, the 12 earliest stay.
    std::stable_sort(unique.begin(), unique.end(), [](const HighlightWord &a, const HighlightWord &b) { return a.at < b.at; });
    if (unique.size() > cap)
        unique.resize(cap);
    return unique;
}

// ---- HighlightImage ------------------------------------------------------------------------

HighlightImage HighlightImage::decode(const wire::ObjectReader &r)
{
    HighlightImage i;
    i.id = r.required<QString>("id"_L1);
    i.highlight = r.required<QString>("highlight"_L1);
    i.mime = r.required<QString>("mime"_L1);
    i.width = r.required<qint64>("width"_L1);
    i.height = r.required<qint64>("height"_L1);
    const QString text = r.required<QString>("data"_L1);
    auto bytes = wire::parseBase64(text);
    // The failure has to end the decode here, because *bytes is read straight after and would hold
    // nothing.
    if (!bytes) {
        wire::Path kp(&r.path(), "data"_L1);
        kp.fail(wire::DecodeErrorKind::dataCorrupted, QStringLiteral("not base64"));
    }
    i.data = std::move(*bytes);
    return i;
}

void HighlightImage::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("highlight"_L1, highlight);
    w.put("mime"_L1, mime);
    w.put("width"_L1, width);
    w.put("height"_L1, height);
    w.put("data"_L1, data);
}

} // namespace quorvel

namespace quorvel {

std::optional<CommandCenterLine> CommandCenterLine::merged(const std::vector<CommandCenterLine> &lines)
{
    if (lines.empty())
        return std::nullopt;
    // The last line supplies every field but the highlights. Its own highlights are gathered again
    // in the loop, so replacing them below loses nothing before the reel limits apply.
    CommandCenterLine result = lines.back();
    // Tells lines without highlights from lines whose highlights are empty: the first leave the
    // result without any, the second give it an empty Highlights.
    bool any = false;
    std::vector<HighlightTile> tiles;
    std::vector<HighlightWord> words;
    for (const CommandCenterLine &line : lines) {
        if (!line.highlights)
            continue;
        any = true;
        tiles.insert(tiles.end(), line.highlights->tiles.begin(), line.highlights->tiles.end());
        words.insert(words.end(), line.highlights->words.begin(), line.highlights->words.end());
    }
    // The limits apply to the joined lists, not per line. When two lines carry a tile with the
    // same id, the one from the earlier line is kept.
    if (any)
        result.highlights = Highlights {Highlights::reelTiles(tiles), Highlights::reelWords(words)};
    return result;
}

} // namespace quorvel
