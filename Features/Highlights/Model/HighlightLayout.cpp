/*
 * Sorts the tiles and words of a highlights record into a reel of frames and into the layout of
 * the block that previews it. Both take their tiles through picturesOf and shippedOf, which return
 * filtered copies in time order, so the last element of each list is the newest. The layout
 * settles its shape first, and the shape then decides which tiles are shown, how many are counted
 * as left over and what a click opens. Nothing here keeps state or changes its input, so equal
 * records give equal results.
 */
#include "Features/Highlights/Model/HighlightLayout.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace quorvel {

namespace {
// Indexed by the value of HighlightStage, so the order must match the enum: stillAsking has the
// value 4 and reads the fifth entry. The raw names are also searched to turn text back into a
// stage, where the position found becomes the enum value.
const std::array<const char *, 5> kStageRaw {"asked", "designed", "built", "shipped", "stillAsking"};
const std::array<const char *, 5> kStageLabel {"Asked", "Designed", "Built", "Shipped", "Still asking"};
// In the order of HighlightFrame::Kind. kindFromRaw casts a position here to a Kind and id() reads
// the other way, so a kind added to one must be added to the other at the same place.
const std::array<const char *, 7> kFrameRaw {"asked", "said", "chose", "board", "screen", "yours", "shipped"};

bool isShipped(const HighlightTile &t) { return t.kind == QLatin1StringView("shipped"); }
bool isBoard(const HighlightTile &t) { return t.kind == QLatin1StringView("board"); }
} // namespace

QString highlightStageRaw(HighlightStage stage) { return QString::fromLatin1(kStageRaw[size_t(stage)]); }
QString highlightStageLabel(HighlightStage stage) { return QString::fromLatin1(kStageLabel[size_t(stage)]); }

std::optional<HighlightStage> highlightStageFromRaw(const QString &raw)
{
    for (size_t i = 0; i < kStageRaw.size(); ++i)
        if (raw == QLatin1StringView(kStageRaw[i]))
            return HighlightStage(i);
    return std::nullopt;
}

QString highlightKindLabel(const QString &kind)
{
    if (kind == QLatin1StringView("board"))
        return QStringLiteral("Board");
    if (kind == QLatin1StringView("screen"))
        return QStringLiteral("Screen");
    if (kind == QLatin1StringView("yours"))
        return QStringLiteral("Your picture");
    if (kind == QLatin1StringView("shipped"))
        return QStringLiteral("Shipped");
    return kind;
}

QString highlightCountLabel(const std::vector<HighlightTile> &tiles)
{
    // The set folds repeated kinds into one, so a specific noun is used only when all tiles share
    // it: two boards and a screen give "3 pictures", and no tiles at all give "0 pictures".
    std::set<QString> kinds;
    for (const auto &t : tiles)
        kinds.insert(t.kind);
    QString noun = QStringLiteral("picture");
    if (kinds == std::set<QString> {QStringLiteral("board")})
        noun = QStringLiteral("board");
    else if (kinds == std::set<QString> {QStringLiteral("screen")})
        noun = QStringLiteral("screen");
    if (tiles.size() != 1)
        noun += QLatin1Char('s');
    return QString::number(tiles.size()) + QLatin1Char(' ') + noun;
}

QString highlightPictureLabel(const QString &kind)
{
    return kind == QLatin1StringView("board") ? QStringLiteral("Designed") : QStringLiteral("Built");
}

std::vector<HighlightTile> inTimeOrder(std::vector<HighlightTile> tiles)
{
    // Stable, so tiles of the same time keep the order they had in the record.
    std::stable_sort(tiles.begin(), tiles.end(), [](const HighlightTile &a, const HighlightTile &b) { return a.at < b.at; });
    return tiles;
}

std::optional<HighlightFrame::Kind> HighlightFrame::kindFromRaw(const QString &raw)
{
    for (size_t i = 0; i < kFrameRaw.size(); ++i)
        if (raw == QLatin1StringView(kFrameRaw[i]))
            return Kind(i);
    return std::nullopt;
}

QString HighlightFrame::id() const
{
    // A frame with a tile goes by the tile's own id. The others build one from kind, time and
    // text: an "asked" word at 1500 ms becomes "asked-1.500-" and the hash. The seed is fixed at
    // 0, so equal text gives an equal hash whenever the id is worked out.
    if (tile)
        return tile->id;
    const QString seconds = QString::number(double(at.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
    const QString text = word ? word->text : QString();
    return QString::fromLatin1(kFrameRaw[size_t(kind)]) + QLatin1Char('-') + seconds + QLatin1Char('-')
        + QString::number(qHash(text, 0));
}

std::vector<HighlightFrame> HighlightFrame::pictureFrames(const std::vector<HighlightTile> &pictures)
{
    std::vector<HighlightFrame> frames;
    // A tile whose kind has no Kind is left out, so the result can be shorter than the input and
    // its positions need not match.
    for (const HighlightTile &t : pictures)
        if (auto kind = kindFromRaw(t.kind))
            frames.push_back(HighlightFrame {*kind, t.at, highlightPictureLabel(t.kind), t, std::nullopt});
    return frames;
}

std::vector<HighlightFrame> HighlightFrame::frames(const Highlights &h)
{
    struct Placed {
        HighlightFrame frame;
        bool isWord;
        size_t position;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < h.words.size(); ++i) {
        const HighlightWord &w = h.words[i];
        QString label;
        std::optional<Kind> kind;
        if (w.kind == QLatin1StringView("asked"))
            kind = Kind::asked, label = QStringLiteral("Asked");
        else if (w.kind == QLatin1StringView("said"))
            kind = Kind::said, label = QStringLiteral("Said");
        else if (w.kind == QLatin1StringView("chose"))
            kind = Kind::chose, label = QStringLiteral("You chose");
        // Words of any other kind leave the optional empty and get no frame.
        if (kind)
            placed.push_back({HighlightFrame {*kind, w.at, label, std::nullopt, w}, true, i});
    }
    const auto pictures = HighlightLayout::picturesOf(h.tiles);
    const auto pictureFramesList = pictureFrames(pictures);
    for (size_t i = 0; i < pictureFramesList.size(); ++i)
        placed.push_back({pictureFramesList[i], false, h.words.size() + i});
    // Time decides first, then words go before pictures, then the order within each group. With a
    // picture at 10:00 and words at 10:00 and 10:05, the reel runs word, picture, word.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        if (a.frame.at != b.frame.at)
            return a.frame.at < b.frame.at;
        if (a.isWord != b.isWord)
            return a.isWord;
        return a.position < b.position;
    });
    std::vector<HighlightFrame> result;
    for (auto &p : placed)
        result.push_back(std::move(p.frame));
    // Added after the sort on purpose of order: shipped work closes the reel even when its time is
    // earlier than that of a word or picture.
    for (const HighlightTile &t : HighlightLayout::shippedOf(h.tiles))
        result.push_back(HighlightFrame {Kind::shipped, t.at, QStringLiteral("Shipped"), t, std::nullopt});
    return result;
}

int HighlightFrame::index(const std::optional<QString> &tileId, const std::vector<HighlightFrame> &frames)
{
    // 0 also stands for "not found" and is returned for an empty list, so a caller must know that
    // there are frames before it uses the index.
    if (!tileId)
        return 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].tile && frames[i].tile->id == *tileId)
            return int(i);
    return 0;
}

std::vector<HighlightTile> HighlightLayout::picturesOf(const std::vector<HighlightTile> &tiles)
{
    std::vector<HighlightTile> out;
    for (const auto &t : tiles)
        if (t.isPicture())
            out.push_back(t);
    return inTimeOrder(std::move(out));
}

std::vector<HighlightTile> HighlightLayout::shippedOf(const std::vector<HighlightTile> &tiles)
{
    std::vector<HighlightTile> out;
    for (const auto &t : tiles)
        if (isShipped(t))
            out.push_back(t);
    return inTimeOrder(std::move(out));
}

HighlightShape HighlightLayout::shapeOf(const std::vector<HighlightTile> &tiles)
{
    const auto pictures = picturesOf(tiles);
    bool designed = false, built = false, shipped = false;
    // Every picture that is not a board counts as built, a picture of kind "yours" included.
    for (const auto &p : pictures)
        (isBoard(p) ? designed : built) = true;
    for (const auto &t : tiles)
        shipped = shipped || isShipped(t);
    // Tested before the picture count, so a mix wins over quantity: five boards alone make a
    // mosaic, but five boards and one shipped tile make a journey.
    if (int(designed) + int(built) + int(shipped) >= 2)
        return HighlightShape::journey;
    const size_t n = pictures.size();
    if (n == 1 || n == 2)
        return HighlightShape::carousel;
    if (n == 3)
        return HighlightShape::covers;
    if (n >= 4)
        return HighlightShape::mosaic;
    // Only reached without pictures, where shipped work is all that could be shown.
    return shipped ? HighlightShape::commits : HighlightShape::line;
}

// Gives the stages in the fixed order of the enum and leaves out those with nothing to tell. Both
// tile lists must already be in time order, because the last element is taken as the newest and
// becomes the cover.
std::vector<HighlightJourneyStage> HighlightJourneyStage::stages(const std::vector<HighlightTile> &pictures,
                                                                 const std::vector<HighlightTile> &shipped,
                                                                 const std::vector<HighlightWord> &words, bool stillAsking)
{
    std::vector<HighlightJourneyStage> out;
    if (std::any_of(words.begin(), words.end(), [](const HighlightWord &w) { return w.kind == QLatin1StringView("asked"); }))
        out.push_back({HighlightStage::asked, std::nullopt, 0});
    std::vector<HighlightTile> boards, built;
    for (const auto &p : pictures)
        (isBoard(p) ? boards : built).push_back(p);
    // The cover is not part of the count: three boards give the newest as cover and more = 2.
    if (!boards.empty())
        out.push_back({HighlightStage::designed, boards.back(), int(boards.size()) - 1});
    if (!built.empty())
        out.push_back({HighlightStage::built, built.back(), int(built.size()) - 1});
    if (!shipped.empty())
        out.push_back({HighlightStage::shipped, shipped.back(), int(shipped.size()) - 1});
    if (stillAsking)
        out.push_back({HighlightStage::stillAsking, std::nullopt, 0});
    return out;
}

HighlightLayout::HighlightLayout(const Highlights &h, bool stillAsking, bool wide)
{
    pictures = picturesOf(h.tiles);
    const auto shipped = shippedOf(h.tiles);
    shape = shapeOf(h.tiles);
    // A line keeps the defaults: nothing shown, nothing left over and opens unset. The other
    // shapes set opens, and only the journey fills stages.
    switch (shape) {
    case HighlightShape::line:
        break;
    case HighlightShape::commits:
        shown = shipped;
        opens = HighlightOpens::changes;
        break;
    case HighlightShape::carousel:
        shown = pictures;
        opens = HighlightOpens::viewer;
        break;
    case HighlightShape::covers:
        // shapeOf picks covers for exactly three pictures, so nothing is left over; the minimum
        // keeps the end iterator inside the list.
        shown.assign(pictures.begin(), pictures.begin() + std::min<size_t>(3, pictures.size()));
        opens = HighlightOpens::reel;
        break;
    case HighlightShape::mosaic: {
        // Of seven pictures a wide mosaic shows the first five with more = 2, a narrow one the
        // first three with more = 4. These are the earliest, since the list is in time order.
        const int n = mosaicShown(int(pictures.size()), wide);
        shown.assign(pictures.begin(), pictures.begin() + n);
        more = int(pictures.size()) - n;
        opens = HighlightOpens::reel;
        break;
    }
    case HighlightShape::journey:
        stages = HighlightJourneyStage::stages(pictures, shipped, h.words, stillAsking);
        // Asked and stillAsking have no cover and add no tile. The layout's own more stays 0 here,
        // as each stage carries its count.
        for (const auto &s : *stages)
            if (s.cover)
                shown.push_back(*s.cover);
        opens = HighlightOpens::reel;
        break;
    }
}

} // namespace quorvel
