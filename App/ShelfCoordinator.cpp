// The shelf's application side: the computers it shows, the refresh that keeps its model in
// step with every observed change and with the screens, and the person's shelf commands (show,
// hide until needed, turn off).

#include "App/ShelfCoordinator.h"

#include "App/Links.h"
#include "App/Runtime.h"
#include "App/ComputersController.h"

#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/System/Model/DockCounts.h"
#include "Link/MacLink.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel {

namespace {

// `withGroups` false leaves the group labels out: the counts do not read them, and on a long
// list they cost most of a refresh.
DockComputer dockComputerOf(const ComputersController &computers, MacLink *link, bool withGroups)
{
    DockComputer computer;
    computer.id = link->id();
    computer.name = computers.computerName(computer.id);
    computer.sessions = link->sessions();
    for (const Session &session : computer.sessions)
        if (link->prompts().prompt(session.id))
            computer.asking.insert(session.id);
    computer.isConnected = link->isConnected();
    if (!withGroups)
        return computer;
    for (const SessionGroup &group : SessionGroup::groups(computer.sessions)) {
        const QString label = group.name();
        for (const Session &member : group.members)
            computer.groups.insert(member.id, label);
    }
    return computer;
}

} // namespace

ShelfCoordinator::ShelfCoordinator(Links &links, Runtime &runtime, KeymapSettings &keymap, ShelfSettings &shelfSettings,
                                   ShelfController &shelf, GlobalHotKey &shelfHotKey, ComputersController &computers)
    : m_links(links), m_runtime(runtime), m_keymap(keymap), m_shelfSettings(shelfSettings), m_shelf(shelf),
      m_shelfHotKey(shelfHotKey), m_computers(computers)
{
}

DockComputer ShelfCoordinator::dockComputer(MacLink *link) const { return dockComputerOf(m_computers, link, true); }

std::vector<DockComputer> ShelfCoordinator::dockComputers() const
{
    std::vector<DockComputer> out;
    for (MacLink *link : m_links.allLinks())
        out.push_back(dockComputer(link));
    return out;
}

void ShelfCoordinator::setDockTile(std::function<void(const DockCounts &)> show)
{
    m_dockTile = std::move(show);
    if (m_shelfWatcher)
        refreshShelf();
}

void ShelfCoordinator::trackShelf()
{
    if (!m_shelfWatcher) {
        // Every change lands in one queued re-tracking per turn of the event loop, however
        // many signals it fired.
        m_shelfWatcher = new Watcher([this] { trackShelf(); }, this);
        QPointer<ShelfCoordinator> self(this);
        m_shelf.setActions({
            [self] { if (self) self->shelfOpened(); },
            [self](const ShelfPlacement::Settings &placement) { if (self) self->applyShelfPlacement(placement); },
            [self] { return self ? self->m_shelfSettings.placement() : ShelfPlacement::Settings {}; },
        });
    }
    Watcher *w = m_shelfWatcher;
    w->stop();
    w->watch(&m_links, &Links::localLinkChanged);
    w->watch(&m_links, &Links::remoteLinksChanged);
    w->watch(&m_links, &Links::remoteComputersChanged);
    w->watch(&m_runtime, &Runtime::phaseChanged);
    w->watch(this, &ShelfCoordinator::shelfHideChanged);
    w->watch(&m_shelfSettings, &ShelfSettings::isOnChanged);
    w->watch(&m_shelfSettings, &ShelfSettings::inMenuBarChanged);
    w->watch(&m_shelfSettings, &ShelfSettings::positionChanged);
    w->watch(&m_shelfSettings, &ShelfSettings::sideChanged);
    w->watch(&m_shelfSettings, &ShelfSettings::alongChanged);
    for (MacLink *link : m_links.allLinks()) {
        w->watch(link, &MacLink::sessionsChanged);
        w->watch(link, &MacLink::promptsChanged);
        w->watch(link, &MacLink::connectionStateChanged);
        w->watch(link, &MacLink::daemonChanged);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        w->watch(app, &QGuiApplication::screenAdded);
        w->watch(app, &QGuiApplication::screenRemoved);
        w->watch(app, &QGuiApplication::primaryScreenChanged);
        for (QScreen *screen : QGuiApplication::screens()) {
            w->watch(screen, &QScreen::geometryChanged);
            w->watch(screen, &QScreen::availableGeometryChanged);
        }
    }
    refreshShelf();
}

void ShelfCoordinator::refreshShelf()
{
    // The counts need no group labels, which cost most of a refresh on a long list.
    std::vector<DockComputer> computers;
    for (MacLink *link : m_links.allLinks())
        computers.push_back(dockComputerOf(m_computers, link, false));
    const DockCounts counts(computers);
    if (m_shelfHide && m_shelfHide->endsWith(counts.needsYou))
        setShelfHide(std::nullopt);
    // The dock tile shows the same counts while the shelf is on and the start-up is done; a
    // hidden shelf keeps its ring.
    if (m_dockTile)
        m_dockTile(m_runtime.phase().isReady() && m_shelfSettings.isOn() ? counts : DockCounts {});
    // A tray choice on a desktop without a tray would leave the dots nowhere: the strip stands in.
    const bool inTray = m_shelfSettings.inMenuBar() && desktopHasTray();
    const bool visible = ShelfVisibility::visible(inTray, counts);
    const bool shows = ShelfVisibility::shows(m_shelfSettings.isOn(), m_shelfHide.has_value(), m_runtime.phase().isReady());
    m_shelf.update(counts, m_shelfSettings.placement(), inTray, shows && visible);
}

void ShelfCoordinator::showShelf()
{
    if (m_shelfSettings.isOn() && !m_shelfHide) {
        m_shelf.toggle();
        return;
    }
    m_shelfSettings.setOn(true);
    setShelfHide(std::nullopt);
    refreshShelf(); // the strip or the item is back before the panel opens
    m_shelf.toggle();
}

void ShelfCoordinator::openShelfSession(const QString &sessionId)
{
    m_shelf.closePanel();
    m_computers.openSession(sessionId);
}

namespace {

// The key that brings the shelf back, as this desktop writes shortcuts; none when unbound.
std::optional<QString> shelfKeyText(const KeymapSettings &keys)
{
    const auto combo = keys.combo(QStringLiteral("shelf.toggle"));
    if (!combo)
        return std::nullopt;
    return combo->displayText();
}

} // namespace

void ShelfCoordinator::hideShelfUntilNeeded()
{
    m_shelf.showNotice({QStringLiteral("Shelf hidden · back when a session needs you"), shelfKeyText(m_keymap), QStringLiteral("any time")});
    setShelfHide(ShelfHide {DockCounts(dockComputers()).needsYou});
}

void ShelfCoordinator::turnOffShelf()
{
    m_shelf.showNotice({QStringLiteral("Shelf off"), shelfKeyText(m_keymap), QStringLiteral("turns it on again")});
    m_shelfSettings.setOn(false);
}

void ShelfCoordinator::shelfOpened()
{
    MacLink *link = m_links.shownLink();
    if (!link)
        link = m_links.localLink();
    setShelfComputer(link ? std::optional<QString>(link->id()) : std::nullopt);
    setShelfSayId(std::nullopt);
    bumpShelfOpenings();
}

void ShelfCoordinator::applyShelfPlacement(const ShelfPlacement::Settings &placement)
{
    m_shelfSettings.setPosition(placement.position);
    m_shelfSettings.setSide(placement.side);
    m_shelfSettings.setAlong(placement.along);
    refreshShelf();
}

void ShelfCoordinator::registerShelfHotKey()
{
    // The shelf's model follows the state whether or not its key is grabbed yet.
    trackShelf();
    QPointer<ShelfCoordinator> self(this);
    m_shelfHotKey.pressed = [self] {
        if (!self)
            return;
        // The panel opens within this call and takes the keyboard with the press's time.
        self->m_shelfOpeningTime = self->m_shelfHotKey.pressTime();
        self->showShelf();
        if (self)
            self->m_shelfOpeningTime = 0;
    };
    m_shelfHotKey.follow(&m_keymap, QStringLiteral("shelf.toggle"));
}

} // namespace quorvel
