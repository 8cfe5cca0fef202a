#pragma once

// What a highlights record turns into: the reel of frames the viewer steps through, and the
// layout of the block under a finished command-center line. Pure functions of their inputs.

#include "Protocol/HighlightRecords.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quorvel {

enum class HighlightStage { asked, designed, built, shipped, stillAsking };
inline constexpr std::array<HighlightStage, 5> kHighlightStages {HighlightStage::asked, HighlightStage::designed, HighlightStage::built,
                                                                 HighlightStage::shipped, HighlightStage::stillAsking};
QString highlightStageRaw(HighlightStage stage);
std::optional<HighlightStage> highlightStageFromRaw(const QString &raw);
QString highlightStageLabel(HighlightStage stage);

// "Board", "Screen", "Your picture", "Shipped"; any other kind as it stands.
QString highlightKindLabel(const QString &kind);
// "3 boards", "1 screen", "2 pictures".
QString highlightCountLabel(const std::vector<HighlightTile> &tiles);

// Stable by time, earliest first.
std::vector<HighlightTile> inTimeOrder(std::vector<HighlightTile> tiles);

struct HighlightFrame {
    enum class Kind { asked, said, chose, board, screen, yours, shipped };
    static std::optional<Kind> kindFromRaw(const QString &raw);

    Kind kind = Kind::asked;
    QDateTime at;
    QString label;
    std::optional<HighlightTile> tile;
    std::optional<HighlightWord> word;

    QString id() const;
    bool operator==(const HighlightFrame &) const = default;

    // Words and pictures by time (a word before a picture of the same time), then shipped work.
    static std::vector<HighlightFrame> frames(const Highlights &highlights);
    // A frame per picture, in time order.
    static std::vector<HighlightFrame> pictureFrames(const std::vector<HighlightTile> &pictures);
    // The first frame whose tile has the id; 0 when none does.
    static int index(const std::optional<QString> &tileId, const std::vector<HighlightFrame> &frames);
};

enum class HighlightShape { line, commits, carousel, covers, mosaic, journey };
enum class HighlightOpens { viewer, reel, changes };

struct HighlightJourneyStage {
    HighlightStage stage = HighlightStage::asked;
    std::optional<HighlightTile> cover;
    int more = 0;
    bool operator==(const HighlightJourneyStage &) const = default;

    static std::vector<HighlightJourneyStage> stages(const std::vector<HighlightTile> &pictures, const std::vector<HighlightTile> &shipped,
                                                     const std::vector<HighlightWord> &words, bool stillAsking);
};

struct HighlightLayout {
    HighlightShape shape = HighlightShape::line;
    std::vector<HighlightTile> pictures;
    std::vector<HighlightTile> shown;
    int more = 0;
    std::optional<HighlightOpens> opens;
    std::optional<std::vector<HighlightJourneyStage>> stages;
    bool operator==(const HighlightLayout &) const = default;

    HighlightLayout() = default;
    HighlightLayout(const Highlights &highlights, bool stillAsking, bool wide);

    static std::vector<HighlightTile> picturesOf(const std::vector<HighlightTile> &tiles);
    static std::vector<HighlightTile> shippedOf(const std::vector<HighlightTile> &tiles);
    static HighlightShape shapeOf(const std::vector<HighlightTile> &tiles);
    // How many pictures a mosaic shows at its width: five when wider than 560, else three.
    static int mosaicShown(int pictures, bool wide) { return std::min(pictures, wide ? 5 : 3); }
};

// What a tile's frame is called: "Designed" for a board, "Built" for a screen or a given picture.
QString highlightPictureLabel(const QString &kind);

} // namespace quorvel
