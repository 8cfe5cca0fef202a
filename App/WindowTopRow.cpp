// Of the application it uses: `commandCenter()`, `keymap()`, `links()`, `presentation()`,
// `runtime()`, `selection()`, `terminals()`, `toolActions()`, `toolbox()`.

#include "App/WindowTopRow.h"
#include "Features/Session/Views/Pane/ViewModeSwitch.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/TerminalsController.h"
#include "App/AppViews.h"
#include "App/Menus.h"
#include "App/ToolboxController.h"
#include "App/AppSidebarContext.h"
#include "Link/MacLink.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/System/Model/KeepAwake.h"
#include "App/AppSettings.h"
#include "UI/Appearance.h"
#include "UI/Glass.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FocusChain.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quorvel {

using namespace ui;

// ---- drag area -----------------------------------------------------------------------------

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowDragArea"));
    // Expanding both ways lets the area take whatever room the row's layout has to spare.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QString());
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    // The window system takes over the drag from here, so no move events are tracked in this
    // class. The handle is null until the window has a native window, and the press then moves
    // nothing.
    if (event->button() == Qt::LeftButton) {
        if (QWindow *w = window()->windowHandle())
            w->startSystemMove();
    }
    QWidget::mousePressEvent(event);
}

// Only the exact words Minimize and None are told apart. An empty optional or any other text falls
// through to the last two branches, which switch between maximized and normal size.
void WindowDragArea::applyDoubleClick(QWidget *window, const std::optional<QString> &action)
{
    if (!window)
        return;
    if (action == QStringLiteral("Minimize"))
        window->showMinimized();
    else if (action == QStringLiteral("None"))
        return;
    else if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The desktop's own title-bar setting is the window manager's; the application keeps its
    // stand-in key so that the person can choose here as well.
    const QVariant v = settings::doubleClickAction.value();
    std::optional<QString> action;
    // A value that is not a string leaves the action empty, and the double click then maximizes or
    // restores.
    if (v.typeId() == QMetaType::QString)
        action = v.toString();
    applyDoubleClick(window(), action);
}

// ---- buttons -------------------------------------------------------------------------------

TopRowButton::TopRowButton(QWidget *parent) : QAbstractButton(parent)
{
    // Reached with Tab, as every control is; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(16, 16));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
}

QSize TopRowButton::sizeHint() const
{
    // The icon gets 6 points of room on each side: a 16 point icon asks for 28, unless the top
    // row's least width is larger.
    return QSize(std::max(toprow::buttonMinWidth, iconSize().width() + 12), toprow::buttonMinHeight);
}

void TopRowButton::enterEvent(QEnterEvent *)
{
    // The paint event reads this flag for its background, so each change needs an update.
    m_hovering = true;
    update();
}

void TopRowButton::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

void TopRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted after it, so a disabled button fades its
    // background and its icon alike.
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF r = QRectF(rect());
    // Half the height as radius rounds the ends fully, giving a capsule, or a circle when the
    // button is as wide as it is high.
    const qreal radius = r.height() / 2;
    // Pressed is tested before hovering, because a button held down by the mouse is normally
    // hovered too.
    if (isDown())
        p.setBrush(QColor(Palette::lineBold));
    else if (m_hovering)
        p.setBrush(QColor(Palette::line));
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
    // Only the background and the icon are drawn. A button's text is never painted here, so
    // subclasses may set it for other uses, such as an accessible name.
    if (!icon().isNull()) {
        const QSize s = iconSize();
        const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        icon().paint(&p, target, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
}


KeepAwakeButton::KeepAwakeButton(KeepAwake *keepAwake, QWidget *parent) : TopRowButton(parent), m_keepAwake(keepAwake)
{
    setObjectName(QStringLiteral("KeepAwakeButton"));
    ui::tagComponent(this, QStringLiteral("KeepAwakeButton"), ui::ComponentTagPlace::bottom);
    // A switch: a screen reader reads whether it is on, as well as its words.
    setCheckable(true);
    // The click goes to the model, and the button follows the model's isOnChanged signal through
    // refresh. The model, not the button, decides what is shown.
    connect(this, &QAbstractButton::clicked, keepAwake, &KeepAwake::toggle);
    connect(keepAwake, &KeepAwake::isOnChanged, this, &KeepAwakeButton::refresh);
    // The icon is an image with its colour baked in, so a change between light and dark has to
    // draw it again.
    connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, this, &KeepAwakeButton::refresh);
    refresh();
}

void KeepAwakeButton::refresh()
{
    if (!m_keepAwake)
        return;
    const bool on = m_keepAwake->isOn();
    // A checkable button flips its own check mark on a click; setting it from the model keeps the
    // two from drifting apart.
    setChecked(on);
    setAccessibleName(m_keepAwake->title());
    setToolTip(ui::plainTip(m_keepAwake->helpText()));
    const QColor ink = on ? Palette::gold.color() : Palette::ink.current();
    // The image is rendered for the widget's pixel ratio, so it stays sharp on a dense screen.
    setIcon(QIcon(QPixmap::fromImage(icons::image(Iconoir::coffeeCup, 16, ink, devicePixelRatioF()))));
    update();
}

// ---- cluster -------------------------------------------------------------------------------

TopRowCluster::TopRowCluster(bool padded, QWidget *parent) : QWidget(parent), m_padded(padded)
{
    setObjectName(QStringLiteral("TopRowCluster"));
    m_layout = new QHBoxLayout(this);
    // A padded cluster keeps 4 points at each end and an unpadded one 2; the height is the same
    // for both.
    const int side = padded ? 4 : 2;
    m_layout->setContentsMargins(side, 0, side, 0);
    m_layout->setSpacing(toprow::clusterSpacing);
    m_layout->setAlignment(Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(toprow::clusterHeight);
}

void TopRowCluster::add(QWidget *item)
{
    m_layout->addWidget(item, 0, Qt::AlignVCenter);
    // The size policy is fixed, so the cluster is exactly as wide as its size hint. The hint grows
    // with each item, and the surrounding layout has to be told to ask again.
    updateGeometry();
}

QSize TopRowCluster::sizeHint() const
{
    // The width comes from the items and the height from the top row's constant, whatever the
    // items would ask for.
    return QSize(m_layout->sizeHint().width(), toprow::clusterHeight);
}

void TopRowCluster::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The glass is painted over the whole rectangle as a capsule, behind the items, which are
    // child widgets and draw on top.
    paintGlass(p, QRectF(rect()), GlassShape::capsule(), GlassTone::plain, glass::environmentOf(this),
               EffectiveAppearance::current());
}

// ---- toolbox toggle ------------------------------------------------------------------------

ToolboxToggleButton::ToolboxToggleButton(Application *app, QWidget *parent)
    : TopRowButton(parent), m_toolbox(*app->toolbox()), m_keymap(app->keymap())
{
    setObjectName(QStringLiteral("ToolboxToggleButton"));
    ui::tagComponent(this, QStringLiteral("ToolboxToggleButton"));
    // The toggle is skipped until the toolbox is ready, yet refresh runs either way, so the words
    // and icon match the state after the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Hiding also leaves full screen, the toolbox's focus and design mode (Application::toggleToolbox).
        if (m_toolbox.ready())
            m_toolbox.toggleToolbox();
        refresh();
    });
    // The tooltip includes the shortcut, so a changed keymap has to rebuild it. Without a keymap
    // the hint stays empty.
    if (m_keymap)
        connect(m_keymap, &KeymapSettings::keymapChanged, this, &ToolboxToggleButton::refresh);
    // Its icons are drawn in the ink of the moment.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &ToolboxToggleButton::refresh);
    refresh();
}

// Rebuilds icon, text and tooltip together from whether the main toolbox is open. A toolbox that
// is not ready counts as hidden, so the button then offers to show it.
void ToolboxToggleButton::refresh()
{
    const bool shown = m_toolbox.ready() && m_toolbox.isMainToolboxOpen();
    const QString hint = m_keymap ? m_keymap->menuHint(MenuCommand::toolboxToggle) : QString();
    if (shown) {
        QIcon base = icons::icon(Iconoir::sidebarCollapse, 16);
        // The collapse artwork mirrored about its centre.
        QPixmap pm = base.pixmap(16, 16);
        // A horizontal scale of -1 flips the picture left to right and leaves its height alone.
        setIcon(QIcon(pm.transformed(QTransform().scale(-1, 1))));
        setText(QStringLiteral("Hide Toolbox"));
        setToolTip(ui::plainTip(QStringLiteral("Hide the toolbox") + hint));
    } else {
        setIcon(icons::icon(Iconoir::tools, 16));
        setText(QStringLiteral("Show Toolbox"));
        setToolTip(ui::plainTip(QStringLiteral("Show the toolbox") + hint));
    }
    // The text is not painted by the base class; it serves here as the name a screen reader reads.
    setAccessibleName(text());
}

// ---- rows ----------------------------------------------------------------------------------

namespace {

// The 1 x 16 line before the add and toolbox buttons, with 2 points of room on each side.
class TopRowDivider : public QWidget {
public:
    explicit TopRowDivider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("TopRowDivider"));
        // The width of 5 is 2 of room, the line of 1 and 2 of room again, which is why the line is
        // painted at x = 2.
        setFixedSize(5, 16);
        // Clicks on the divider go to whatever lies beneath it, as if it were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(2, 0, 1, 16), Palette::lineStrong.current());
    }
};

// A sidebar button in a cluster: icon only, at least the top row's button size.
SidebarToolbarButton *clusterButton(SidebarToolbarButton::Kind kind, SidebarContext *context, QWidget *parent)
{
    auto *button = new SidebarToolbarButton(kind, context, parent);
    button->setMinimumSize(toprow::buttonMinWidth, toprow::buttonMinHeight);
    // Tab can reach the button, but a click does not take the keyboard from where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Builds the padded cluster with the sidebar toggle first. With togglesOnly set, search and new
// group are left out and the toggle stands alone.
TopRowCluster *sidebarButtons(QWidget *parent, bool togglesOnly, SidebarContext *context)
{
    auto *cluster = new TopRowCluster(true, parent);
    cluster->add(clusterButton(SidebarToolbarButton::Kind::toggleSidebar, context, cluster));
    if (!togglesOnly) {
        cluster->add(clusterButton(SidebarToolbarButton::Kind::search, context, cluster));
        cluster->add(clusterButton(SidebarToolbarButton::Kind::newGroup, context, cluster));
    }
    return cluster;
}

} // namespace

// Gathers what the add menu asks of the application into a set of functions. Each reads the state
// when it is called, so a host kept by a button stays current without being rebuilt. The functions
// hold a plain pointer, so the application must outlive every copy of the host.
AddMenu::Host addMenuHost(Application *app)
{
    return AddMenu::Host {
        .isReady = [app] { return app->runtime().phase().isReady(); },
        .inputs =
            [app] {
                AddMenu::Inputs in;
                in.hasKeyToolWindow = app->toolbox()->keyToolWindow().has_value();
                in.selectedGroupHasSessions = !app->selection().selectedGroupSessions().empty();
                in.showsThisComputer = !app->links().shownComputer().has_value();
                // A key tool window's group comes before the selected group, the same preference
                // as ToolboxController::focusedGroup.
                const std::optional<QString> group =
                    app->toolbox()->keyToolWindow() ? std::optional(app->toolbox()->keyToolWindow()->group) : app->selection().selectedGroup();
                in.hasCurrentGroup = group.has_value();
                // A terminal needs the group's computer to stream terminals and offer the shell agent.
                if (group)
                    in.canOpenTerminal = app->terminals()->canOpenTerminal(*group);
                in.frontTool = app->toolbox()->frontTool();
                return in;
            },
        .newSession = Required<void()>([app] { app->presentation().setCreatingSession(true); }),
        .toggleTool =
            [app](Tool tool) {
                if (app->toolbox()->ready())
                    app->toolbox()->toggleTool(tool == Tool::canvas ? Tool::canvas : Tool::browser);
            },
        .showTerminal =
            [app] {
                if (app->toolbox()->ready())
                    app->toolbox()->showTerminal();
            },
        // A kind whose tab needs no session: one whose actions make tabs, or a registered kind,
        // which takes the toolbox's own new tab.
        .hasTool = [app](Tool tool) { return app->toolbox()->ready() && app->toolActions().makesTabs(tool); },
    };
}

SidebarTopRow::SidebarTopRow(SidebarContext *context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SidebarTopRow"));
    ui::tagComponent(this, QStringLiteral("SidebarTopRow"));
    setFixedHeight(toprow::height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, toprow::trailingPadding, 0);
    row->setSpacing(0);
    auto *room = new WindowDragArea(this);
    // This first area has a fixed width and the next one takes the rest, so the buttons sit at the
    // trailing edge and the whole space before them drags the window.
    room->setFixedWidth(toprow::sidebarDragRoom);
    row->addWidget(room);
    row->addWidget(new WindowDragArea(this), 1);
    row->addWidget(sidebarButtons(this, false, context), 0, Qt::AlignVCenter);
}

WindowLeadButtons::WindowLeadButtons(bool togglesOnly, SidebarContext *context, QWidget *parent)
    : QWidget(parent), m_togglesOnly(togglesOnly)
{
    setObjectName(QStringLiteral("WindowLeadButtons"));
    ui::tagComponent(this, QStringLiteral("WindowLeadButtons"));
    // The width is fixed for each of the two variants, so the row beside it does not shift with
    // the buttons' own size hints.
    setFixedSize(togglesOnly ? toprow::leadWidthTogglesOnly : toprow::leadWidth, toprow::height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(toprow::spacing);
    auto *room = new WindowDragArea(this);
    room->setFixedWidth(toprow::leadDragRoom);
    row->addWidget(room);
    row->addWidget(sidebarButtons(this, togglesOnly, context), 0, Qt::AlignVCenter);
    row->addStretch(1);
}

// Sets up the parts that last as long as the row, namely the layout and the title block, and
// connects the state the other pieces depend on. Those pieces are made in refresh, which the
// connected signals call again. The toolbox and the application are used without a null check, so
// both must exist before the row does.
SessionsTopRow::SessionsTopRow(Application *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_runtime(app->runtime()), m_presentation(app->presentation()), m_selection(app->selection()),
      m_links(app->links()), m_toolbox(*app->toolbox()), m_keymap(app->keymap()), m_commandCenter(app->commandCenter()),
      m_sidebarContext(new AppSidebarContext(app, this))
{
    setObjectName(QStringLiteral("SessionsTopRow"));
    ui::tagComponent(this, QStringLiteral("SessionsTopRow"));
    setFixedHeight(toprow::height);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, toprow::trailingPadding, 0);
    m_layout->setSpacing(toprow::spacing);

    m_titleBlock = new QWidget(this);
    // Mouse events pass through the title and its labels, so a press there reaches the row beneath
    // them.
    m_titleBlock->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The group's name keeps the room of a few words beside a wide talk button.
    m_titleBlock->setMinimumWidth(toprow::titleLeast);
    auto *stack = new QVBoxLayout(m_titleBlock);
    stack->setContentsMargins(toprow::titleInset, 0, 0, 0);
    stack->setSpacing(0);
    stack->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Both give way with an ellipsis, so that a long group name never pushes the row's
    // buttons past the window's edge.
    m_title = new ui::ElidedLabel(QString(), m_titleBlock);
    m_title->setObjectName(QStringLiteral("SessionsTopRowTitle"));
    m_title->setFont(Typography::bodyStrong.font());
    m_title->setElideMode(Qt::ElideRight);
    m_subtitle = new ui::ElidedLabel(QString(), m_titleBlock);
    m_subtitle->setObjectName(QStringLiteral("SessionsTopRowSubtitle"));
    m_subtitle->setFont(Typography::caption.font());
    m_subtitle->setElideMode(Qt::ElideRight);
    stack->addWidget(m_title);
    stack->addWidget(m_subtitle);
    // The subtitle stays hidden until setTitle is given one, so the title alone is centred in the
    // row.
    m_subtitle->hide();

    ui::setThemedColor(m_title, QPalette::WindowText, Palette::ink);
    ui::setThemedColor(m_subtitle, QPalette::WindowText, Palette::inkMuted);

    connect(&m_runtime, &Runtime::phaseChanged, this, &SessionsTopRow::refresh);
    for (auto signal : {&Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged})
        connect(&m_presentation, signal, this, &SessionsTopRow::refresh);
    connect(&m_selection, &Selection::selectionChanged, this, &SessionsTopRow::refresh);
    for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged})
        connect(&m_links, signal, this, &SessionsTopRow::refresh);
    // The command centre may be absent; the row then has no talk signals to follow and never shows
    // the talk button.
    if (CommandCenterController *talk = m_commandCenter)
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::hasKeyChanged})
            connect(talk, signal, this, &SessionsTopRow::refresh);
    // The layout is still empty here; without this call the row would have no buttons until the
    // first signal came.
    refresh();
}

void SessionsTopRow::setTitle(const QString &title, const std::optional<QString> &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle.value_or(QString()));
    // Having a subtitle and having an empty one differ: an empty string still shows the label and
    // keeps its line, while no value hides it.
    m_subtitle->setVisible(subtitle.has_value());
}

QString SessionsTopRow::title() const { return m_title->text(); }
// Visibility is asked relative to the title block, so the answer is right even while the row or
// its window is not on screen.
QString SessionsTopRow::subtitle() const { return m_subtitle->isVisibleTo(m_titleBlock) ? m_subtitle->text() : QString(); }

int SessionsTopRow::titleInset() const { return m_titleBlock->layout()->contentsMargins().left(); }

// Sums up the state as a Shape, which says which pieces the row has. When it matches the last one,
// only the enabled states are updated and the widgets stay, along with their keyboard focus.
// Otherwise the row is taken apart and built again, with the title block and the talk button
// carried over.
void SessionsTopRow::refresh()
{
    const bool ready = m_runtime.phase().isReady();
    const bool toolboxOpen = m_toolbox.ready() && m_toolbox.isMainToolboxOpen();
    // Exactly the cases in which the workspace hides the sidebar column.
    const bool lead = m_presentation.isSidebarCollapsed() || (m_links.isShownComputerEmpty() && !m_presentation.showsEmptySidebar());
    CommandCenterController *talk = m_commandCenter;
    // Five yes or no answers decide the pieces: lead buttons, talk, keep awake, the view switch,
    // and the add and toolbox buttons. If only readiness changes, the shape stays equal and
    // nothing is rebuilt. A new optional piece needs its own entry here, or its coming and going
    // would not be noticed.
    const Shape shape {lead, talk && (talk->anyVoiceKey() || talk->phase().isLive()), KeepAwake::instance() != nullptr,
                       m_selection.selectedGroupOffersActivity(), !toolboxOpen};
    if (m_shape == shape) {
        // The same pieces: each follows the state where it stands.
        if (m_talk)
            m_talk->setEnabled(ready);
        if (m_add)
            m_add->setEnabled(ready && AddMenu::offersAny(addMenuHost(m_app)));
        if (m_toggle)
            m_toggle->setEnabled(ready && m_toolbox.ready());
        return;
    }
    m_shape = shape;

    // Other pieces: the row is taken apart and laid out again from the state. The keyboard, when
    // in the row, goes on to the piece of the same name in the new row.
    QString focusedName;
    // Focus in the title block or the talk button is not noted, because a rebuild reuses those
    // widgets.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused) && !m_titleBlock->isAncestorOf(focused)
        && !(m_talk && m_talk->isAncestorOf(focused)))
        focusedName = focused->objectName();
    QList<QWidget *> old;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget. The widgets to be replaced are
        // collected here and kept until the end, so that the search for the new focus can tell old
        // from new.
        if (QWidget *w = item->widget(); w && w != m_titleBlock && w != m_talk)
            old << w;
        delete item;
    }
    // The old lead buttons are in the list of widgets to delete, so the pointer must not go on
    // naming them.
    m_lead = nullptr;

    if (lead) {
        m_lead = new WindowLeadButtons(false, m_sidebarContext, this);
        m_layout->addWidget(m_lead);
    }
    // The lead buttons already stand before the title, so its inset is needed only when the title
    // starts the row.
    m_titleBlock->layout()->setContentsMargins(lead ? 0 : toprow::titleInset, 0, 0, 0);
    m_layout->addWidget(m_titleBlock);
    m_layout->addWidget(new WindowDragArea(this), 1);

    // The talk button while any computer has a voice key, or while a talk is live.
    if (shape.talk) {
        // The talk cluster is made once and then moved from one layout to the next, so a rebuild
        // does not interrupt it.
        if (!m_talk) {
            m_talk = new TopRowCluster(false, this);
            QWidget *button = makeCommandCenterToolbarButton(m_app, m_talk);
            m_talk->add(button);
            // As tall as the caption's two lines, which it keeps whole.
            m_talk->setFixedHeight(std::max(toprow::clusterHeight, button->sizeHint().height()));
        }
        m_talk->setEnabled(ready);
        m_layout->addWidget(m_talk, 0, Qt::AlignVCenter);
        m_talk->show();
    } else if (m_talk) {
        m_talk->deleteLater();
    }

    // The application may run without a KeepAwake, and the row then leaves out its cluster.
    if (KeepAwake *keepAwake = KeepAwake::instance()) {
        auto *awake = new TopRowCluster(true, this);
        awake->add(new KeepAwakeButton(keepAwake, awake));
        m_layout->addWidget(awake, 0, Qt::AlignVCenter);
    }

    if (m_selection.selectedGroupOffersActivity()) {
        auto *slot = new ViewModeSwitch(this);
        m_layout->addWidget(slot, 0, Qt::AlignVCenter);
    }

    // The divider, the add button and the toolbox button stand here only while the main toolbox is
    // closed.
    if (!toolboxOpen) {
        auto *divider = new TopRowDivider(this);
        m_layout->addWidget(divider, 0, Qt::AlignVCenter);

        auto *tools = new TopRowCluster(true, this);
        const AddMenu::Host host = addMenuHost(m_app);
        // A menu with nothing to choose would lead nowhere.
        const bool offers = ready && AddMenu::offersAny(host);
        auto *add = new AddMenuButton(host, tools);
        add->setToolButtonStyle(Qt::ToolButtonIconOnly);
        add->setMinimumSize(toprow::buttonMinWidth, toprow::buttonMinHeight);
        add->setFocusPolicy(Qt::TabFocus);
        add->setEnabled(offers);
        if (KeymapSettings *keymap = m_keymap)
            add->setKeyHint(keymap->menuHint(MenuCommand::addMenu));
        // The Add… command asks for the menu by counting up.
        connect(&m_presentation, &Presentation::addMenuRequestChanged, add, [add] { add->open(); });
        tools->add(add);
        auto *toggle = new ToolboxToggleButton(m_app, tools);
        toggle->setEnabled(ready && m_toolbox.ready());
        tools->add(toggle);
        m_layout->addWidget(tools, 0, Qt::AlignVCenter);
        // Both are remembered so that a later refresh with the same shape can enable or disable
        // them in place.
        m_add = add;
        m_toggle = toggle;
    }
    // The new widgets joined the focus chain in the order they were made, so the Tab order is set
    // once all of them are in the layout.
    threadTabOrder();

    if (!focusedName.isEmpty()) {
        QWidget *heir = nullptr;
        // The replaced widgets are still children of the row and can carry the same name, so each
        // match is checked against the old list, including widgets nested inside an old cluster.
        // The first one left that is enabled and takes Tab inherits the keyboard.
        for (QWidget *w : findChildren<QWidget *>(focusedName))
            if (!std::any_of(old.cbegin(), old.cend(), [w](QWidget *o) { return o == w || o->isAncestorOf(w); })
                && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
                heir = w;
                break;
            }
        if (heir)
            heir->setFocus(Qt::OtherFocusReason);
    }
    // What left the row is gone at once: neither shown nor a Tab stop until it is deleted.
    for (QWidget *w : std::as_const(old)) {
        w->hide();
        // Deletion waits for the event loop, so a widget whose own signal led to this refresh is
        // not destroyed while its handler is still running.
        w->deleteLater();
    }
}

void SessionsTopRow::threadTabOrder()
{
    // The row's buttons are made afresh after the panes under it, which Qt would have Tab reach
    // first: the row's stops, in the layout's order from the left, go where Tab enters the column it heads.
    QList<QWidget *> stops;
    for (int i = 0; i < m_layout->count(); ++i) {
        // Spacers and nested layouts have no widget and hold no stops of their own here.
        QWidget *item = m_layout->itemAt(i)->widget();
        if (!item)
            continue;
        QList<QWidget *> inside {item};
        // The item itself comes first and its descendants after it, since a stop may be the item
        // or sit inside a cluster. Drag areas and the divider drop out below, because their focus
        // policy does not include Tab.
        inside << item->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(inside))
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                stops << w;
    }
    // When no entry is found, the focus chain is left as Qt made it.
    if (QWidget *entry = ui::entryInFocusChain(parentWidget(), this))
        ui::precedeInFocusChain(entry, stops);
}

} // namespace quorvel
