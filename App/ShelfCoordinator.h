#pragma once

// The application side of the shelf: the computer its panel shows, the openings and the
// pending request its talk field follows, the hide until a session needs the person, the
// refresh that keeps the shelf's model in step with every observed change and with the
// screens, the dock tile's counts, the hot key, and the person's shelf commands (show, hide
// until needed, turn off). It reads the links, the phase, the keymap, the shelf's model and
// settings, and the computers' names.

#include "Features/Shelf/Model/ShelfHide.h"
#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Protocol/Observation.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class ComputersController;
class GlobalHotKey;
class KeymapSettings;
class Links;
class MacLink;
class Runtime;
class ShelfController;
class ShelfSettings;
struct DockComputer;
struct DockCounts;

class ShelfCoordinator final : public QObject {
    Q_OBJECT

public:
    ShelfCoordinator(Links &links, Runtime &runtime, KeymapSettings &keymap, ShelfSettings &shelfSettings, ShelfController &shelf,
                     GlobalHotKey &shelfHotKey, ComputersController &computers);

    const std::optional<QString> &shelfComputer() const { return m_shelfComputer; }
    void setShelfComputer(const std::optional<QString> &value) { setIfChanged(m_shelfComputer, value, this, &ShelfCoordinator::shelfComputerChanged); }
    int shelfOpenings() const { return m_shelfOpenings; }
    void bumpShelfOpenings() { ++m_shelfOpenings; Q_EMIT shelfOpeningsChanged(); }
    const std::optional<QString> &shelfSayId() const { return m_shelfSayId; }
    void setShelfSayId(const std::optional<QString> &value) { setIfChanged(m_shelfSayId, value, this, &ShelfCoordinator::shelfSayIdChanged); }
    const std::optional<ShelfHide> &shelfHide() const { return m_shelfHide; }
    void setShelfHide(const std::optional<ShelfHide> &value) { setIfChanged(m_shelfHide, value, this, &ShelfCoordinator::shelfHideChanged); }

    // Starts the tracking and takes the "shelf.toggle" key from the desktop, once at start-up.
    void registerShelfHotKey();
    // One record per link of allLinks, this computer's first.
    std::vector<DockComputer> dockComputers() const;
    DockComputer dockComputer(MacLink *link) const;
    // The dock-badge layer that each refresh hands the dock tile's counts to, when there is one.
    void setDockTile(std::function<void(const DockCounts &)> show);
    // Refreshes the shelf now and again once per turn after anything the refresh read changed,
    // or the screens did.
    void trackShelf();
    void refreshShelf();
    // The "shelf.toggle" command: toggles the panel, first bringing a hidden or off shelf back.
    void showShelf();
    // The X server time of the hot-key press that is opening the shelf now; 0 otherwise.
    std::uint32_t shelfOpeningTime() const { return m_shelfOpeningTime; }
    // Shows a session from the shelf, whose panel closes first (the caller brings the main
    // window forward).
    void openShelfSession(const QString &sessionId);
    void hideShelfUntilNeeded();
    void turnOffShelf();
    // Each opening of the panel: the shown computer, no pending request, one more opening.
    void shelfOpened();
    void applyShelfPlacement(const ShelfPlacement::Settings &placement);

Q_SIGNALS:
    void shelfComputerChanged();
    void shelfOpeningsChanged();
    void shelfSayIdChanged();
    void shelfHideChanged();

private:
    Links &m_links;
    Runtime &m_runtime;
    KeymapSettings &m_keymap;
    ShelfSettings &m_shelfSettings;
    ShelfController &m_shelf;
    GlobalHotKey &m_shelfHotKey;
    ComputersController &m_computers;
    std::optional<QString> m_shelfComputer;
    int m_shelfOpenings = 0;
    std::optional<QString> m_shelfSayId;
    std::uint32_t m_shelfOpeningTime = 0;
    std::optional<ShelfHide> m_shelfHide;
    Watcher *m_shelfWatcher = nullptr;
    // The one dock-tile layer main() installs, handed each refresh's counts; none in tests
    // that make no dock.
    std::function<void(const DockCounts &)> m_dockTile;
};

} // namespace quorvel
