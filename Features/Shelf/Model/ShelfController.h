#pragma once

// The shelf's model: what its strip, menu-bar item, panel and notice show and where, kept in
// step by the application state's refresh, and the per-computer wording the panel's views
// use. It holds no window; the windows read it and call its operations. Geometry is in the
// shelf's y-up coordinates (ShelfPlacement.h).

#include "Features/Pairing/Model/ComputerTile.h"
#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Features/System/Model/DockCounts.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

namespace ShelfHead {
// How the shown computer is reached.
enum class Reach { thisMac, relay, network };
} // namespace ShelfHead

// The words of a notice: the line, and the key that brings the shelf back with what it does
// (the key's words show only with a key).
struct ShelfNoticeWords {
    QString line;
    std::optional<QString> key;
    QString keyDoes;
    bool operator==(const ShelfNoticeWords &) const = default;
};

namespace ShelfVisibility {
// Whether the shelf has anything to stand on: the menu-bar item always; the strip while there
// is a session of any kind, or computers are known and none is connected.
bool visible(bool inMenuBar, const DockCounts &counts);
// Whether the shelf shows at all: on, not hidden, and the start-up phase ready.
bool shows(bool isOn, bool isHidden, bool phaseReady);
} // namespace ShelfVisibility

class ShelfController : public QObject {
    Q_OBJECT

public:
    enum class Mode { hidden, strip, menuBar };
    using Clock = std::function<std::chrono::nanoseconds()>;

    // What the controller asks of the application state; each holds the state weakly.
    struct Actions {
        std::function<void()> opened;
        std::function<void(const ShelfPlacement::Settings &)> applyPlacement;
        std::function<ShelfPlacement::Settings()> currentPlacement;
    };

    struct Notice {
        ShelfNoticeWords words;
        ShelfPlacement::Strip at;
        bool operator==(const Notice &) const = default;
    };

    static constexpr std::chrono::milliseconds kToggleGuard {250};

    explicit ShelfController(QObject *parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    // A monotonic clock (the steady clock unless a test gives another).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The screen the strip stands on (the main screen unless a test gives another).
    void setScreen(std::function<std::optional<ShelfScreen>()> screen) { m_screen = std::move(screen); }
    // The strip's fitting size for counts and an orientation (the strip view's own measure
    // once it exists; until then the dot row's geometry).
    void setMeasure(std::function<QSizeF(const DockCounts &, bool isVertical)> measure) { m_measure = std::move(measure); }

    // From the application state's refresh only.
    void update(const DockCounts &counts, const ShelfPlacement::Settings &placement, bool inMenuBar, bool visible);

    void toggle();
    void openPanel();
    void closePanel();
    void showNotice(const ShelfNoticeWords &words);
    void dismissNotice();
    // The strip's drag: the offset since the drag began (y upward), then its end.
    void moveStrip(const QSizeF &offset);
    void dropStrip();
    // The tray icon's geometry once it has some: the panel opens under it.
    void setMenuBarAnchor(const std::optional<QRectF> &anchor);

    Mode mode() const { return m_mode; }
    const DockCounts &counts() const { return m_counts; }
    const ShelfPlacement::Strip &placement() const { return m_placement; }
    // Where the strip window stands now: the placed frame, or where a drag holds it.
    const QRectF &stripFrame() const { return m_stripFrame; }
    bool animatesNextMove() const { return m_animatesNextMove; }
    // The last update placed the strip after a drop: the window glides there.
    bool glidesToFrame() const { return m_glides; }
    bool isDragging() const { return m_dragStart.has_value(); }
    bool isPanelOpen() const { return m_panelOpen; }
    const std::optional<Notice> &notice() const { return m_notice; }
    // The panel's frame for its fitting size, beside the strip or under the tray icon.
    std::optional<QRectF> panelFrame(const QSizeF &size) const;
    int updates() const { return m_updates; }

    // ---- per-computer wording --------------------------------------------------------------
    static std::optional<DockComputer> chosenComputer(const std::optional<QString> &id, const std::vector<DockComputer> &computers);
    static int needsYouElsewhere(const QString &id, const std::vector<DockComputer> &computers);
    static ComputerTile::Mark mark(const DockComputer &computer);
    static QString summary(const DockComputer &computer, ShelfHead::Reach reach);
    static std::pair<QString, std::optional<QString>> emptyText(const DockComputer &computer, bool isThisMac);

signals:
    // Once per update from the refresh, changed or not.
    void updated();
    // The mode, counts, strip, panel or notice changed.
    void changed();

private:
    bool stripIsShown() const { return m_mode == Mode::strip && !m_stripFrame.isEmpty(); }
    QSizeF measure(const DockCounts &counts, bool isVertical) const;

    Actions m_actions;
    Clock m_clock;
    std::function<std::optional<ShelfScreen>()> m_screen;
    std::function<QSizeF(const DockCounts &, bool)> m_measure;

    Mode m_mode = Mode::hidden;
    DockCounts m_counts;
    bool m_inMenuBar = false;
    ShelfPlacement::Strip m_placement;
    QRectF m_stripFrame;
    std::optional<QRectF> m_menuBarAnchor;
    std::optional<std::chrono::nanoseconds> m_lastToggle; // none: the distant past
    std::optional<QRectF> m_dragStart;
    bool m_animatesNextMove = false;
    bool m_glides = false;
    bool m_panelOpen = false;
    std::optional<Notice> m_notice;
    int m_updates = 0;
};

} // namespace quorvel
