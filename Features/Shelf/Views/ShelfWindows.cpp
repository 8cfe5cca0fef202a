/*
 * Keeps the shelf's strip, tray icon and notice in step with the controller. Each `changed` signal
 * runs `sync`, which compares the controller's mode, counts and notice with what is on screen and
 * shows, moves or removes accordingly. Clicks and drags go back to the controller, while the
 * menu's other verbs leave as signals for the owner. The strip's two movements share
 * `m_animation`, so at most one drives its position, and a single-shot timer ends the notice
 * through the controller.
 */
#include "Features/Shelf/Views/ShelfWindows.h"

#include "Features/Shelf/Model/ShelfStripModel.h"
#include "Features/Shelf/Views/ShelfNoticeView.h"
#include "Features/Shelf/Views/ShelfStripView.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Appearance.h"

#include <QPropertyAnimation>
#include <QTimer>

namespace quorvel {

namespace {

constexpr int kGlideMs = 200;
constexpr int kSlideMs = 150;
// The object name that tells the leaving slide from a glide to a new place; `syncStrip` treats the
// two differently while one is running.
const char *const kSlide = "slide";

} // namespace

ShelfWindows::ShelfWindows(ShelfController *controller, const ShelfMenuHost *menuHost, QObject *parent)
    : QObject(parent), m_controller(controller), m_menuHost(menuHost)
{
    m_menuBar = new ShelfMenuBarItem(menuHost, this);
    connect(m_menuBar, &ShelfMenuBarItem::verbChosen, this, [this](ShelfMenuVerb verb) {
        if (verb != ShelfMenuVerb::toggle)
            return menuVerbChosen(verb);
        // The tray may have embedded the icon since the last update.
        if (!m_controller)
            return;
        // Must come before `toggle`, which would otherwise work with the anchor stored at the last
        // sync.
        m_controller->setMenuBarAnchor(m_menuBar->anchor());
        m_controller->toggle();
    });
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, this, &ShelfWindows::noticeTick);
    // The controller places the strip at the size this view draws.
    controller->setMeasure([](const DockCounts &counts, bool vertical) { return ShelfStripView::fittingSize(counts, vertical); });
    connect(controller, &ShelfController::changed, this, &ShelfWindows::sync);
    // The controller may already hold a mode or a notice, and `changed` tells only of later ones.
    sync();
}

ShelfWindows::~ShelfWindows()
{
    // Both are created without a parent, so this object's child cleanup would not free them.
    delete m_strip.data();
    delete m_notice.data();
}

void ShelfWindows::setNoticeTimes(std::chrono::milliseconds life, std::chrono::milliseconds recheck)
{
    m_noticeLife = life;
    m_noticeRecheck = recheck;
    // A notice already showing starts its new life from now: 3 s into its time, a life of 5 s
    // gives it 5 s more, not 2.
    if (m_noticeTimer->isActive())
        m_noticeTimer->start(m_noticeLife);
}

bool ShelfWindows::isAnimating() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

QPropertyAnimation *ShelfWindows::animation() const { return isAnimating() ? m_animation.data() : nullptr; }

void ShelfWindows::sync()
{
    if (!m_controller)
        return;
    syncStrip();
    syncMenuBar();
    syncNotice();
}

void ShelfWindows::menuVerbChosen(ShelfMenuVerb verb)
{
    switch (verb) {
    case ShelfMenuVerb::toggle:
        if (m_controller)
            m_controller->toggle();
        return;
    case ShelfMenuVerb::hide:
        emit hideRequested();
        return;
    case ShelfMenuVerb::turnOff:
        emit turnOffRequested();
        return;
    case ShelfMenuVerb::move:
        emit moveRequested();
        return;
    case ShelfMenuVerb::settings:
        emit settingsRequested();
        return;
    }
}

void ShelfWindows::syncStrip()
{
    ShelfController *c = m_controller;
    if (c->mode() != ShelfController::Mode::strip) {
        // A slide already under way is left to finish; restarting it at each change would keep
        // putting off the hide.
        if (!m_strip || !m_strip->isVisible() || (isAnimating() && m_animation->objectName() == QLatin1String(kSlide)))
            return;
        if (m_animation)
            m_animation->stop();
        // Before a notice the strip slides away from where it opens, then goes.
        if (c->notice() && !ui::EffectiveAppearance::reducesMotion()) {
            auto *slide = new QPropertyAnimation(m_strip, "pos", this);
            slide->setObjectName(QLatin1String(kSlide));
            slide->setDuration(kSlideMs);
            slide->setEndValue(ShelfWindow::toQtWindow(ShelfPlacement::slidAway(c->placement())).topLeft());
            QPointer<ShelfStripView> strip(m_strip);
            QPointer<ShelfController> controller(c);
            // The strip is hidden only when the slide has run to its end, and the mode is checked
            // again then, as the strip may be wanted back by that time.
            connect(slide, &QPropertyAnimation::finished, this, [strip, controller] {
                if (strip && controller && controller->mode() != ShelfController::Mode::strip)
                    strip->hide();
            });
            m_animation = slide;
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            m_strip->hide();
        }
        return;
    }

    // Built the first time the strip is wanted, then hidden and reused, so the connections are
    // made once.
    if (!m_strip) {
        m_strip = new ShelfStripView(m_menuHost);
        ShelfWindow::apply(m_strip, ShelfWindow::Kind::floating);
        connect(m_strip, &ShelfStripView::toggled, c, &ShelfController::toggle);
        connect(m_strip, &ShelfStripView::menuVerbChosen, this, &ShelfWindows::menuVerbChosen);
        connect(m_strip, &ShelfStripView::dragged, c, &ShelfController::moveStrip);
        connect(m_strip, &ShelfStripView::dropped, c, &ShelfController::dropStrip);
    }
    m_strip->set(c->counts(), c->placement().isVertical);
    const QRect target = ShelfWindow::toQtWindow(c->stripFrame());
    const bool shown = m_strip->isVisible();
    // A slide does not count: if the strip is wanted back midway, the slide is stopped below and
    // the strip placed anew.
    const bool gliding = isAnimating() && m_animation->objectName() != QLatin1String(kSlide);
    // Without this, a change of counts 150 ms into a glide would start the 200 ms over. A drag
    // goes past it, so the strip follows the pointer directly.
    if (gliding && m_animation->endValue().toPoint() == target.topLeft() && !c->isDragging())
        return; // already on its way there
    if (m_animation)
        m_animation->stop();
    if (shown && c->glidesToFrame() && !c->isDragging() && !ui::EffectiveAppearance::reducesMotion()) {
        auto *glide = new QPropertyAnimation(m_strip, "pos", this);
        glide->setDuration(kGlideMs);
        glide->setEndValue(target.topLeft());
        m_animation = glide;
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        ShelfWindow::setFrame(m_strip, c->stripFrame());
    }
    // Shown only once its frame is set, so that it does not appear elsewhere first.
    if (!shown)
        ShelfWindow::show(m_strip);
}

void ShelfWindows::syncMenuBar()
{
    ShelfController *c = m_controller;
    if (c->mode() != ShelfController::Mode::menuBar) {
        m_menuBar->remove();
        return;
    }
    m_menuBar->update(ShelfDotRow::dots(c->counts()), ShelfStrip::summary(c->counts().needsYou, c->counts().finished));
    // Read after the update, so the anchor belongs to the icon as it now stands.
    c->setMenuBarAnchor(m_menuBar->anchor());
}

void ShelfWindows::syncNotice()
{
    const auto &wanted = m_controller->notice();
    // An equal notice keeps its window and its running time; repeating it does not prolong it.
    if (wanted == m_shownNotice)
        return;
    // Time left over from the old notice must not dismiss the new one.
    m_noticeTimer->stop();
    // Later: the notice's own close button may be what took it down.
    if (m_notice) {
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    m_shownNotice = wanted;
    // The old view may go while the pointer is on it, without reporting that it left; a stale true
    // would hold the next notice open.
    m_hovering = false;
    if (!wanted)
        return;
    QPointer<ShelfController> controller(m_controller);
    m_notice = new ShelfNoticeView(wanted->words);
    connect(m_notice, &ShelfNoticeView::hoveredChanged, this, [this](bool hovering) { m_hovering = hovering; });
    connect(m_notice, &ShelfNoticeView::closeAsked, this, [controller] {
        if (controller)
            controller->dismissNotice();
    });
    ShelfWindow::apply(m_notice, ShelfWindow::Kind::floating);
    // The size must be settled first, as the placement is worked out from it.
    m_notice->adjustSize();
    const auto screen = ShelfScreen::main();
    const QRectF frame = ShelfPlacement::beside(wanted->at.frame, wanted->at.opens, QSizeF(m_notice->size()),
                                                screen ? screen->visible : wanted->at.frame);
    ShelfWindow::setFrame(m_notice, frame);
    ShelfWindow::show(m_notice);
    m_noticeTimer->start(m_noticeLife);
}

void ShelfWindows::noticeTick()
{
    // Kept while the pointer rests on it, looked at again every half second.
    if (m_hovering) {
        // The pointer leaving does not close the notice itself; the next recheck does, up to
        // `m_noticeRecheck` later.
        m_noticeTimer->start(m_noticeRecheck);
        return;
    }
    if (m_controller)
        m_controller->dismissNotice();
}

} // namespace quorvel
