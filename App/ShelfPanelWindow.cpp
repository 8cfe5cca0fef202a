// Of the application it uses: `presentation()`, `shelf()`, `shelfApp()`.

#include "App/ShelfPanelWindow.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/ShelfCoordinator.h"
#include "App/ShelfPanel.h"
#include "App/ShelfTalkField.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Controls/ComponentOutline.h"
#include "UI/Controls/Compositing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <utility>

namespace quorvel {

ShelfPanelWindow::ShelfPanelWindow(Application *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_shelf(app->shelf()), m_shelfApp(*app->shelfApp()), m_presentation(app->presentation())
{
    setObjectName(QStringLiteral("ShelfPanelWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_panel = new ShelfPanel(app, this);
    layout->addWidget(m_panel);
    ShelfWindow::apply(this, ShelfWindow::Kind::panel);

    connect(m_panel, &ShelfPanel::closeRequested, m_shelf, &ShelfController::closePanel);
    connect(m_shelf, &ShelfController::changed, this, &ShelfPanelWindow::follow);
    m_foreign = new ForeignActivationWatch(this);
    connect(m_foreign, &ForeignActivationWatch::otherApplicationActivated, this, [this] {
        if (m_app && isVisible())
            m_shelf->closePanel();
    });
    qApp->installEventFilter(this);
    follow();
}

ShelfPanelWindow::~ShelfPanelWindow()
{
    qApp->removeEventFilter(this);
}

void ShelfPanelWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_app)
        m_shelf->closePanel();
}

void ShelfPanelWindow::follow()
{
    if (!m_app)
        return;
    const bool open = m_shelf->isPanelOpen();
    if (open == isVisible()) {
        if (open)
            place();
        return;
    }
    if (!open) {
        hide();
        return;
    }
    // The outline follows debug mode as it is when the panel's content is made, at each opening.
    ui::setShowsComponents(m_panel, m_presentation.isDebugMode());
    m_panel->rebuildNow();
    adjustSize();
    place();
    ShelfWindow::show(this);
    raise();
    activateWindow();
    // Qt keeps a window closed and opened again within its grace period for a lost focus
    // (400 ms on X11) as its focus window, so the window manager's activation that follows
    // changes nothing and no widget of the panel would get the keyboard: the widgets' active
    // window is brought into line here.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    // The hot key's press time when it opened the panel, else the time given; 0 is "now".
    const std::uint32_t time = m_shelfApp.shelfOpeningTime() ? m_shelfApp.shelfOpeningTime() : std::exchange(m_openingTime, 0);
    ShelfWindow::takeKeyboard(this, time);
    m_panel->talkField()->focusField();
}

void ShelfPanelWindow::place()
{
    if (const auto frame = m_shelf->panelFrame(size()))
        ShelfWindow::setFrame(this, *frame);
}

void ShelfPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor the corners outside the panel's rounded card would be drawn black
    // over what lies under it: the window takes the card's shape instead, as the strip does.
    if (ui::compositingManagerRuns()) {
        clearMask();
    } else {
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), ShelfPanel::cornerRadius, ShelfPanel::cornerRadius);
        setMask(QRegion(card.toFillPolygon().toPolygon()));
    }
    // The panel grows and shrinks with its list and tiles: placed again for its new size, so it
    // stays centred beside the strip or under the icon. Queued: a move made while the window
    // system's resize is still being delivered can be lost between Qt and the window manager.
    placeLater();
}

void ShelfPanelWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeLater();
}

bool ShelfPanelWindow::event(QEvent *event)
{
    // Once mapped and active it stands where it belongs, wherever the window manager mapped it.
    if (event->type() == QEvent::WindowActivate)
        placeLater();
    return QWidget::event(event);
}

void ShelfPanelWindow::placeLater()
{
    QMetaObject::invokeMethod(this, [this] {
        if (m_app && isVisible())
            place();
    }, Qt::QueuedConnection);
}

void ShelfPanelWindow::keyPressEvent(QKeyEvent *event)
{
    // With no child holding the focus the keys come to the window: Escape and Ctrl+digit are
    // still the panel's.
    if (!m_panel->handleKey(event))
        QWidget::keyPressEvent(event);
}

bool ShelfPanelWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A press in one of this application's other windows closes the panel; a press inside it,
    // in a menu or pop-up the panel opened, or on the strip or the tray icon (their click
    // toggles), does not.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && m_app) {
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            QWidget *top = w->window();
            const bool popup = top->windowFlags().testFlag(Qt::Popup);
            while (top->parentWidget())
                top = top->parentWidget()->window();
            if (top != this && !popup && !(m_isToggler && m_isToggler(top)))
                m_shelf->closePanel();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
