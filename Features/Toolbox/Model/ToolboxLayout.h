#pragma once

// Where a group's open tool tabs are: boxes of tabs in the main window and in tool windows of
// their own. A plain value: the store derives it from a group's stored state, edits a copy and
// writes it back. Edits either apply fully or change nothing; none reports an error. New boxes
// get random upper-case UUID texts as ids; the first main box is always "main".

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// Hashing agrees with equality: the tool's name, then 0 without an id or 1 and the id.
size_t qHash(const ToolTab &tab, size_t seed = 0) noexcept;

// A decoding failure's description, for the stored forms below.
using DecodeProblem = QString;

// A tab's stored form is one JSON string; anything else fails.
QJsonValue toJson(const ToolTab &tab);
std::optional<ToolTab> tabFromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);

// The page appearance of a browser or canvas tab; `system` follows the application's.
enum class BrowserScheme { system, light, dark };
QString schemeName(BrowserScheme scheme);
std::optional<BrowserScheme> schemeNamed(const QString &name);

// The direction along which the boxes of one place lie: side by side, or stacked.
enum class BoxAxis { row, column };
QString axisName(BoxAxis axis);
std::optional<BoxAxis> axisNamed(const QString &name);

// The main window (no window id) or the tool window with that id.
struct ToolPlace {
    std::optional<QString> window;
    static ToolPlace main() { return {}; }
    static ToolPlace inWindow(const QString &id) { return {id}; }
    bool isMain() const { return !window; }
    bool operator==(const ToolPlace &) const = default;

    // {"main":{}} or {"window":{"_0":id}}.
    QJsonObject toJson() const;
    static std::optional<ToolPlace> fromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);
};
size_t qHash(const ToolPlace &place, size_t seed = 0) noexcept;

// One box, looked up within its place only.
struct BoxRef {
    ToolPlace place;
    QString box;
    bool operator==(const BoxRef &) const = default;

    QJsonObject toJson() const;
    static std::optional<BoxRef> fromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);
};
size_t qHash(const BoxRef &ref, size_t seed = 0) noexcept;

struct ToolBox {
    QString id;
    std::vector<ToolTab> tabs;
    std::optional<ToolTab> front;
    // Weight among the boxes of its place; absent counts as 1. A lone box keeps none.
    std::optional<double> share;
    // Tabs of kinds this build does not know, read with the box and written back with it at
    // their places; no view shows them.
    struct KeptTab {
        qsizetype at = 0;
        QString text;
        bool operator==(const KeptTab &) const = default;
    };
    std::vector<KeptTab> kept = {};
    // The stored front when it is such a tab; written back while no front is chosen.
    std::optional<QString> keptFront = {};

    // The front when it is one of the tabs, else the first tab.
    std::optional<ToolTab> shownTab() const;
    bool operator==(const ToolBox &) const = default;

    // Takes the tab out; a shown tab that leaves hands the front to the tab after it (or the
    // one before when it was last).
    void remove(const ToolTab &tab);
    // The new tab takes the old one's position, and its front.
    void replace(const ToolTab &old, const ToolTab &with);

    QJsonObject toJson() const;
    static std::optional<ToolBox> fromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);
};

// Whether a stored tab text is one of a kind this build has not registered.
bool isOfUnknownKind(const QJsonValue &value);
// A stored list of tabs; the texts of kinds this build has not registered go to `kept`, with
// their places, instead of failing the list.
std::optional<std::vector<ToolTab>> tabsFromJson(const QJsonValue &value, std::vector<ToolBox::KeptTab> &kept,
                                                 DecodeProblem *problem = nullptr);
// The list with the kept texts back at their places, as far as the list still reaches.
QJsonArray tabsToJson(const std::vector<ToolTab> &tabs, const std::vector<ToolBox::KeptTab> &kept);

struct ToolWindowState {
    QString id;
    std::vector<ToolBox> boxes;
    std::optional<BoxAxis> axis;
    std::optional<QString> active;
    // x, y, width, height, with the origin at the bottom left of the screen.
    std::optional<std::vector<double>> frame;
    bool operator==(const ToolWindowState &) const = default;

    QJsonObject toJson() const;
    static std::optional<ToolWindowState> fromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);
};

// Where a dragged tab lands: a strip at an index, a new box beside a box, or a new tool window
// whose top-left corner is at a screen point (bottom-left origin).
struct ToolDropTarget {
    enum class Kind { strip, split, newWindow };
    Kind kind = Kind::strip;
    BoxRef ref;
    qsizetype index = 0;
    BoxAxis axis = BoxAxis::row;
    double x = 0;
    double y = 0;

    static ToolDropTarget strip(BoxRef ref, qsizetype index) { return {Kind::strip, std::move(ref), index, BoxAxis::row, 0, 0}; }
    static ToolDropTarget split(BoxRef ref, BoxAxis axis) { return {Kind::split, std::move(ref), 0, axis, 0, 0}; }
    static ToolDropTarget newWindow(double x, double y) { return {Kind::newWindow, {}, 0, BoxAxis::row, x, y}; }
    // Only the payload of the case counts.
    bool operator==(const ToolDropTarget &other) const;
};

struct ToolboxLayout {
    // Never empty; the first box is "main".
    std::vector<ToolBox> main {ToolBox {QStringLiteral("main"), {}, {}, {}}};
    std::optional<BoxAxis> mainAxis;
    std::optional<QString> mainActive;
    std::vector<ToolWindowState> windows;
    std::optional<QString> lastWindow;
    bool operator==(const ToolboxLayout &) const = default;

    // ---- queries -------------------------------------------------------------------------------
    // The place's boxes; none for a window that is not there.
    const std::vector<ToolBox> &boxes(const ToolPlace &place) const;
    // The place's axis; row when absent or the window is not there.
    BoxAxis axis(const ToolPlace &place) const;
    const ToolBox *box(const BoxRef &ref) const;
    // How many tabs the box holds; 0 for a box that is not there.
    qsizetype tabCount(const BoxRef &ref) const;
    // The first box holding the tab: main boxes first, then each window's.
    std::optional<BoxRef> ref(const ToolTab &tab) const;
    // The box the place's active id names, else its first box.
    std::optional<BoxRef> activeRef(const std::optional<QString> &window = std::nullopt) const;
    std::optional<ToolTab> activeTab(const std::optional<QString> &window = std::nullopt) const;
    std::vector<ToolTab> allTabs() const;
    std::vector<ToolTab> mainTabs() const;
    // `lastWindow` while that window exists.
    std::optional<QString> lastWindowId() const;

    // ---- box edits (neither activate nor normalize) ---------------------------------------------
    void remove(const ToolTab &tab, const BoxRef &from);
    // At the index clamped to the strip (the end when none); the tab becomes the front.
    void insert(const ToolTab &tab, const BoxRef &into, std::optional<qsizetype> index = std::nullopt);
    // Within the box, to the index clamped to the other tabs; the front stays.
    void reorder(const ToolTab &tab, const BoxRef &in, qsizetype index);
    void append(const std::vector<ToolTab> &tabs, const BoxRef &into, const std::optional<ToolTab> &front);
    void setFront(const ToolTab &tab, const BoxRef &in);
    void replace(const ToolTab &old, const ToolTab &with, const BoxRef &in);

    // ---- layout edits --------------------------------------------------------------------------
    // The box becomes its place's active one; activating "main" leaves `mainActive` absent.
    void activate(const BoxRef &ref);
    // Moves (or adds) the tab into the box at the index (the end when none), makes it the
    // front, activates the box and normalizes. Nothing when the box does not exist.
    void place(const ToolTab &tab, const BoxRef &at, std::optional<qsizetype> index = std::nullopt);
    // Just before (or after) the other tab: within one box only its place changes; from another
    // box it is placed there.
    void move(const ToolTab &tab, const ToolTab &beside, bool after);
    // The tab `step` places after the shown one becomes the front, wrapping around.
    void cycle(const BoxRef &ref, int step);
    // Drops empty boxes (main keeps one) and windows, and references that no longer fit.
    void normalize();
    // The list without its empty boxes, each one's share handed to a neighbour.
    static std::vector<ToolBox> pruned(std::vector<ToolBox> boxes, bool keepingOne);

    // ---- splits and windows --------------------------------------------------------------------
    // The tab alone in a new box right after the target; none when refused (three boxes, the
    // other axis beside two, or the target's only tab).
    std::optional<BoxRef> split(const ToolTab &tab, const BoxRef &at, BoxAxis axis, const QString &newBox);
    // Written only when the counts agree and are not zero.
    static void setShares(const std::vector<double> &shares, std::vector<ToolBox> &boxes);
    // Two or more boxes become one with all their tabs; the axis goes.
    static void mergeBoxes(std::vector<ToolBox> &boxes, std::optional<BoxAxis> &axis);
    QString moveToNewWindow(const ToolTab &tab, const QString &id, const std::optional<std::vector<double>> &frame);
    // The window goes; its tabs join the main place's active box, its shown tab in front.
    void closeWindow(const QString &id);
    // Every window's tabs go to the end of the first main box.
    void gatherWindows();
    void setFrame(const std::optional<std::vector<double>> &frame, const QString &window);

private:
    ToolBox *mutableBox(const BoxRef &ref);
    std::vector<ToolBox> *mutableBoxes(const ToolPlace &place);
};

// A fresh box id: a UUID in its upper-case 36-character form.
QString newBoxId();

} // namespace quorvel
