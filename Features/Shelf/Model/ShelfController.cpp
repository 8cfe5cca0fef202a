/*
 * Turns session counts, placement settings and the screen into a mode, a strip frame, a panel flag
 * and a notice, and signals when these change. update() picks the mode and places the strip;
 * toggles, drags and notices alter the same fields between updates. A drop does not set the
 * placement here: it goes out through the applyPlacement action, and a later update() places the
 * strip. The static functions at the end use no controller state and work on the computers passed
 * in.
 */
#include "Features/Shelf/Model/ShelfController.h"

#include "Features/Shelf/Model/ShelfStripModel.h"

#include <QFont>
#include <QFontMetricsF>

#include <tuple>

namespace quorvel {

namespace ShelfVisibility {

bool visible(bool inMenuBar, const DockCounts &c)
{
    if (inMenuBar)
        return true;
    return c.needsYou + c.finished + c.working + c.background + c.idle >= 1 || c.unreachable;
}

bool shows(bool isOn, bool isHidden, bool phaseReady) { return isOn && !isHidden && phaseReady; }

} // namespace ShelfVisibility

namespace {

// The compact form's count, as the strip draws it: semibold, 11 points.
QSizeF numberSize(int count)
{
    // Built on the first call and kept, because font metrics need a running QGuiApplication and
    // would be too early as a global.
    static const QFontMetricsF metrics = [] {
        QFont font(QStringLiteral("IBM Plex Sans"));
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        return QFontMetricsF(font);
    }();
    return QSizeF(metrics.horizontalAdvance(QString::number(count)), metrics.height());
}

} // namespace

ShelfController::ShelfController(QObject *parent)
    : QObject(parent),
      m_clock([] { return std::chrono::steady_clock::now().time_since_epoch(); }),
      m_screen([] { return ShelfScreen::main(); }),
      m_measure([](const DockCounts &counts, bool isVertical) { return ShelfStrip::size(counts, isVertical, numberSize); })
{
}

QSizeF ShelfController::measure(const DockCounts &counts, bool isVertical) const
{
    // Without a measure the size is QSizeF(), -1 by -1, so the placed strip has an empty frame and
    // stripIsShown() stays false.
    return m_measure ? m_measure(counts, isVertical) : QSizeF();
}

void ShelfController::update(const DockCounts &counts, const ShelfPlacement::Settings &placement, bool inMenuBar, bool visible)
{
    // A copy of the state before any change, compared at the end to decide on changed().
    // closePanel() and dismissNotice() emit changed() themselves, so one update can emit it more
    // than once, with m_counts already new but the mode still old.
    const auto saved = std::make_tuple(m_mode, m_counts, m_placement, m_stripFrame, m_panelOpen, m_notice);
    ++m_updates;
    m_counts = counts;
    m_inMenuBar = inMenuBar;

    if (!visible) {
        closePanel();
        m_mode = Mode::hidden; // a notice that shows stays
    } else {
        dismissNotice();
        if (inMenuBar) {
            m_mode = Mode::menuBar;
        } else if (const auto screen = m_screen ? m_screen() : std::nullopt) {
            const bool vertical = ShelfPlacement::isVertical(placement.position, screen->frame, screen->visible);
            m_placement = ShelfPlacement::strip(placement, measure(counts, vertical), screen->frame, screen->visible);
            // During a drag the frame is kept but the strip stays where the pointer holds it.
            if (!m_dragStart) {
                // The first placement after a drop takes the glide flag and clears it, so the
                // update after that one sets m_glides back to false. While a drag lasts the flag
                // is left for later.
                m_stripFrame = m_placement.frame;
                m_glides = m_animatesNextMove;
                m_animatesNextMove = false;
            }
            m_mode = Mode::strip;
        } else if (m_mode == Mode::menuBar) {
            m_mode = Mode::hidden; // the item is removed; with no screen the strip is left alone
        }
    }
    if (saved != std::tie(m_mode, m_counts, m_placement, m_stripFrame, m_panelOpen, m_notice))
        emit changed();
    emit updated();
}

void ShelfController::toggle()
{
    const std::chrono::nanoseconds now = m_clock();
    // Only a forward step of the clock within the guard holds a toggle back: time that runs
    // backwards never blocks the shelf.
    if (m_lastToggle) {
        // Both ends of the range count: with the last toggle at 0 ms, one at 200 or 250 ms is
        // dropped. A dropped toggle does not move m_lastToggle, so the next at 300 ms passes, and
        // steady clicking cannot block the shelf for good.
        const auto elapsed = now - *m_lastToggle;
        if (elapsed >= std::chrono::nanoseconds::zero() && elapsed <= kToggleGuard)
            return;
    }
    m_lastToggle = now;
    if (m_panelOpen)
        closePanel();
    else
        openPanel();
}

void ShelfController::openPanel()
{
    if (m_mode != Mode::menuBar && !stripIsShown())
        return;
    if (!m_actions.opened)
        return;
    // Runs before the flag is set, and also when the panel is already open. The flag is tested
    // afterwards, so a callback that opens the panel itself does not cause a second changed()
    // here.
    m_actions.opened();
    if (m_panelOpen)
        return;
    m_panelOpen = true;
    emit changed();
}

void ShelfController::closePanel()
{
    if (!m_panelOpen)
        return;
    m_panelOpen = false;
    emit changed();
}

std::optional<QRectF> ShelfController::panelFrame(const QSizeF &size) const
{
    ShelfPlacement::Strip anchor = m_placement;
    // The tray icon's rectangle replaces the strip as anchor; until it is known the panel has no
    // frame. In the other modes the last placement serves.
    if (m_mode == Mode::menuBar) {
        if (!m_menuBarAnchor)
            return std::nullopt;
        anchor = {*m_menuBarAnchor, false, ShelfPlacement::Opening::down};
    }
    const auto screen = m_screen ? m_screen() : std::nullopt;
    return ShelfPlacement::beside(anchor.frame, anchor.opens, size, screen ? screen->visible : anchor.frame);
}

void ShelfController::setMenuBarAnchor(const std::optional<QRectF> &anchor)
{
    m_menuBarAnchor = anchor;
}

void ShelfController::showNotice(const ShelfNoticeWords &words)
{
    // The panel closes even when no notice follows. A notice needs a strip on show or a known tray
    // anchor; a second call while one shows finds the mode hidden and returns, so the first notice
    // stays.
    closePanel();
    if (m_mode == Mode::menuBar && m_menuBarAnchor) {
        m_placement = {*m_menuBarAnchor, false, ShelfPlacement::Opening::down};
    } else if (!stripIsShown()) {
        return;
    }
    // The strip slides away (or the item goes) and the notice takes its place.
    m_mode = Mode::hidden;
    m_notice = Notice {words, m_placement};
    emit changed();
}

void ShelfController::dismissNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    emit changed();
}

void ShelfController::moveStrip(const QSizeF &offset)
{
    if (m_mode != Mode::strip)
        return;
    // The first move fixes the start, and each offset counts from there, not from the last move:
    // from x 100, offsets 5 and then 12 give 105 and 112, not 117.
    if (!m_dragStart) {
        m_dragStart = m_stripFrame;
        closePanel();
    }
    m_stripFrame.moveTo(m_dragStart->topLeft() + QPointF(offset.width(), offset.height()));
    emit changed();
}

void ShelfController::dropStrip()
{
    // Cleared before the checks, so a drag that ends after the mode has changed does not keep
    // update() from placing the strip again.
    m_dragStart.reset();
    if (m_mode != Mode::strip || !m_actions.applyPlacement || !m_actions.currentPlacement)
        return;
    const auto screen = m_screen ? m_screen() : std::nullopt;
    if (!screen)
        return;
    // Set before the action runs, so an update() made from inside it already glides.
    m_animatesNextMove = true;
    m_actions.applyPlacement(ShelfPlacement::settings(m_stripFrame, m_actions.currentPlacement(), screen->frame, screen->visible));
}

// ---- wording ---------------------------------------------------------------------------------

std::optional<DockComputer> ShelfController::chosenComputer(const std::optional<QString> &id, const std::vector<DockComputer> &computers)
{
    if (computers.empty())
        return std::nullopt;
    // An id that matches no computer falls through to the first one, so a list with entries gives
    // a result for any id.
    if (id)
        for (const DockComputer &c : computers)
            if (c.id == *id)
                return c;
    return computers.front();
}

int ShelfController::needsYouElsewhere(const QString &id, const std::vector<DockComputer> &computers)
{
    std::vector<DockComputer> others;
    for (const DockComputer &c : computers)
        if (c.id != id)
            others.push_back(c);
    return DockCounts(others).needsYou;
}

ComputerTile::Mark ShelfController::mark(const DockComputer &computer)
{
    if (!computer.isConnected)
        return ComputerTile::Mark::offline();
    const DockCounts c(std::vector<DockComputer> {computer});
    // The order is the priority: a computer with one session finished and three working gets the
    // finished mark, and a single session that needs the person outranks both. summary() tests in
    // the same order.
    if (c.needsYou >= 1)
        return ComputerTile::Mark::needsYou(c.needsYou);
    if (c.finished >= 1)
        return ComputerTile::Mark::finished();
    if (c.working + c.background >= 1)
        return ComputerTile::Mark::working();
    return ComputerTile::Mark::none();
}

QString ShelfController::summary(const DockComputer &computer, ShelfHead::Reach reach)
{
    if (!computer.isConnected)
        return QStringLiteral("can’t be reached");
    const QString route = reach == ShelfHead::Reach::thisMac ? QStringLiteral("this computer")
        : reach == ShelfHead::Reach::relay                   ? QStringLiteral("over the relay")
                                                             : QStringLiteral("on the network");
    const DockCounts c(std::vector<DockComputer> {computer});
    // Background sessions count as working: 2 working and 1 in the background give "3 working",
    // unless some session needs the person or is done.
    const int busy = c.working + c.background;
    QString count;
    if (c.needsYou == 1)
        count = QStringLiteral("1 needs you");
    else if (c.needsYou >= 2)
        count = QString::number(c.needsYou) + QStringLiteral(" need you");
    else if (c.finished >= 1)
        count = QString::number(c.finished) + QStringLiteral(" done");
    else if (busy == 0)
        count = QStringLiteral("nothing needs you");
    else
        count = QString::number(busy) + QStringLiteral(" working");
    return route + QStringLiteral(" · ") + count;
}

std::pair<QString, std::optional<QString>> ShelfController::emptyText(const DockComputer &computer, bool isThisMac)
{
    if (!computer.isConnected)
        return {computer.name + QStringLiteral(" can’t be reached."),
                QStringLiteral("Its sessions keep running there. Quorvel tries again on its own.")};
    if (isThisMac)
        return {QStringLiteral("Nothing needs you."), std::nullopt};
    return {QStringLiteral("Nothing needs you on ") + computer.name + QStringLiteral("."), std::nullopt};
}

} // namespace quorvel
