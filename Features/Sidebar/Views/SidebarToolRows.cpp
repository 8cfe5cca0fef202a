/*
 * Builds, paints and drags the sidebar's tool cards, and makes the command center's menu.
 * ToolRowContent::of() turns a tab and the context's current answers into a plain value;
 * setContent() compares it with the one held and updates the row only on a difference. The row
 * leaves decisions to others: selection goes out as a signal, menus and drops go to the
 * SidebarRowOwner. A drag carries the tab as JSON mime data, which the drop handlers of the row it
 * lands on read back. The menu is first listed as data by items(), then turned into a QMenu by
 * build().
 */
#include "Features/Sidebar/Views/SidebarToolRows.h"

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Changes/Model/ChangesWords.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Protocol/SessionTexts.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/DragPicture.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/MouseDownTracker.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace quorvel {

using namespace ui;

namespace {

constexpr qreal kIconSlot = 13;
constexpr qreal kGap = 6;

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// ---- content ---------------------------------------------------------------------------------------

QString ToolRowContent::displayString(const std::optional<QUrl> &url)
{
    return browserAddress::displayString(url);
}

QString ToolRowContent::homeShortened(const QString &path, const QString &home)
{
    return quorvel::homeShortened(path, home);
}

QString ToolRowContent::terminalTitle(const std::optional<Session> &session)
{
    if (!session)
        return QStringLiteral("Terminal");
    QString cwd = session->cwd;
    // "/work/app//" becomes "/work/app" and gives "app". The size check keeps a bare "/", whose
    // last section is empty, so it ends as "Terminal" below, as do "~" and "~/".
    while (cwd.size() > 1 && cwd.endsWith(QLatin1Char('/')))
        cwd.chop(1);
    const QString last = cwd.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String("~"))
        return QStringLiteral("Terminal");
    return last;
}

ToolRowContent ToolRowContent::of(const SidebarContext &context, const QString &group, const ToolTab &tab)
{
    ToolRowContent c;
    c.tool = tab.tool;
    // Live titles, board counts and the busy state are looked up by this key, while names, links
    // and folders are asked for by group and tab.
    const QString key = toolMoves::pageKey(group, tab.id);
    switch (tab.tool) {
    case Tool::browser: {
        const QString pageTitle = trimmed(context.livePageTitle(key));
        // The live title wins for the first line; the stored address goes on the second and into
        // the tooltip. The store may be null, in which case there is no second line and the label,
        // lacking a title, says "no page".
        const std::optional<QUrl> stored = context.browsers() ? context.browsers()->url(tab.id, group) : std::nullopt;
        const QString address = displayString(stored);
        c.title = pageTitle.isEmpty() ? QStringLiteral("Browser") : pageTitle;
        if (stored)
            c.secondLine = address;
        c.help = address;
        c.accessibleLabel = QStringLiteral("Browser, ")
            + (!pageTitle.isEmpty() ? pageTitle : stored ? address : QStringLiteral("no page"));
        if (ToolboxStore *store = context.browsers()) {
            // The layout may not hold the tab, hence the check before its place is read. The mark
            // means that the tab sits outside the main window.
            const auto ref = store->state(group).layout().ref(tab);
            c.windowMark = ref && !ref->place.isMain();
        }
        break;
    }
    case Tool::canvas: {
        const QString name = context.canvasName(group, tab);
        const bool busy = context.isCanvasBusy(key);
        const auto count = context.canvasBoardCount(key);
        c.title = name;
        c.spinner = busy;
        // Writing hides the count. Otherwise 1 gives "1 board", 0 gives "0 boards", and an unknown
        // count leaves the line out, which the label reads as "no boards".
        if (busy)
            c.secondLine = QStringLiteral("A board is being written");
        else if (count)
            c.secondLine = *count == 1 ? QStringLiteral("1 board") : QString::number(*count) + QStringLiteral(" boards");
        c.published = context.publishedLink(group, tab);
        if (c.published)
            c.unreadComments = context.unreadCommentCount(group, tab);
        c.help = context.canvasFolder(group, tab).value_or(name);
        c.accessibleLabel = QStringLiteral("Canvas ") + name + QStringLiteral(", ") + c.secondLine.value_or(QStringLiteral("no boards"));
        break;
    }
    case Tool::plan: {
        const auto session = tab.id ? context.sessionNamed(*tab.id) : std::nullopt;
        const std::optional<PlanFile> file = context.planFile(tab);
        c.title = context.planTitle(tab);
        c.spinner = session && session->plan && session->plan->writing;
        // The file the computer sent, else the one the session's plan names until it arrives.
        if (file)
            c.secondLine = file->file;
        else if (session && session->plan && session->plan->file)
            c.secondLine = *session->plan->file;
        c.secondIsPath = true;
        c.published = context.publishedLink(group, tab);
        if (c.published)
            c.unreadComments = context.unreadCommentCount(group, tab);
        c.help = file ? file->path() : c.title;
        c.accessibleLabel = QStringLiteral("Plan ") + c.title;
        break;
    }
    // These two build their whole content from the session, tool included, so the value begun
    // above is not used. A tab without an id gets the same defaults as one whose session is
    // unknown.
    case Tool::terminal: return terminal(tab.id ? context.sessionNamed(*tab.id) : std::nullopt, context.homePath());
    case Tool::changes: return changes(tab.id ? context.sessionNamed(*tab.id) : std::nullopt);
    default:
        // A kind a feature registered later is named by its kind.
        if (const ToolKind *kind = toolKinds::of(tab.tool)) {
            c.title = kind->title;
            c.accessibleLabel = kind->title;
        }
        break;
    }
    return c;
}

ToolRowContent ToolRowContent::terminal(const std::optional<Session> &session, const QString &home)
{
    ToolRowContent c;
    c.tool = Tool::terminal;
    c.title = terminalTitle(session);
    c.spinner = session && session->status == SessionStatus::working;
    if (session)
        c.secondLine = homeShortened(session->cwd, home);
    c.secondIsPath = true;
    c.help = session ? session->cwd : c.title;
    c.accessibleLabel = QStringLiteral("Terminal ") + c.title;
    return c;
}

ToolRowContent ToolRowContent::changes(const std::optional<Session> &session)
{
    ToolRowContent c;
    c.tool = Tool::changes;
    c.title = !session ? QStringLiteral("Changes") : session->title ? *session->title : session->name;
    // Three things may be missing here: the session, its changes and the pushing flag. Each of
    // them counts as not pushing.
    c.spinner = session && session->changes && session->changes->pushing.value_or(false);
    if (session)
        if (const auto line = ChangesWords::line(session->changes))
            c.secondLine = line->lead;
    c.help = c.title;
    c.accessibleLabel = QStringLiteral("Changes of ") + c.title;
    return c;
}

Iconoir ToolRowContent::icon() const
{
    return toolIcon(tool);
}

ThemedColor ToolRowContent::iconColor() const
{
    switch (tool) {
    case Tool::browser: return Palette::inkMuted;
    case Tool::canvas:
    case Tool::plan: return Palette::gold;
    case Tool::terminal:
    case Tool::changes: return Palette::inkSecondary;
    }
    return Palette::inkMuted;
}

QString ToolRowContent::closeTitle() const
{
    switch (tool) {
    case Tool::browser: return QStringLiteral("Close Browser");
    case Tool::canvas: return QStringLiteral("Close Canvas");
    case Tool::plan: return QStringLiteral("Close Plan");
    case Tool::terminal: return QStringLiteral("Close Terminal");
    case Tool::changes: return QStringLiteral("Close Changes");
    }
    const ToolKind *kind = toolKinds::of(tool);
    return kind ? QStringLiteral("Close ") + kind->title : QString();
}

QString ToolRowContent::componentName() const
{
    switch (tool) {
    case Tool::browser: return QStringLiteral("SidebarBrowserRow");
    case Tool::canvas: return QStringLiteral("SidebarCanvasRow");
    case Tool::plan: return QStringLiteral("SidebarPlanRow");
    case Tool::terminal: return QStringLiteral("SidebarTerminalRow");
    case Tool::changes: return QStringLiteral("SidebarChangesRow");
    }
    return QStringLiteral("SidebarToolRow");
}

QMimeData *toolDragData(const QString &group, const ToolTab &tab)
{
    // Has no parent: the caller owns it until QDrag::setMimeData() takes it over.
    auto *mime = new QMimeData;
    mime->setData(SessionDragItem::mimeType, SessionDragItem {std::nullopt, tab.text(), group}.toJson());
    return mime;
}

// ---- the row ----------------------------------------------------------------------------------------

SidebarToolRow::SidebarToolRow(SidebarRowOwner *owner, const QString &group, const ToolTab &tab, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_group(group), m_tab(tab)
{
    setObjectName(QStringLiteral("SidebarToolRow"));
    // Scrolled out of the list, it is not on screen.
    ui::reportOffscreen(this, QAccessible::Client);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner = new MiniSpinner(10, 1, this);
    m_spinner->setObjectName(QStringLiteral("ToolRowSpinner"));
    m_spinner->hide();
    m_tracker = MouseDownTracker {[this] {
                    emit selected();
                }}.install(this);
    // The kind is set before the first setContent(), so the icon and the tag's name fit the tab
    // from the start. The tag is made only here; setContent() does not renew it.
    m_content.tool = tab.tool;
    tagComponent(this, m_content.componentName(), ComponentTagPlace::onEdge, Qt::LeftEdge);
    refreshAccessibility();
}

void SidebarToolRow::setContent(const ToolRowContent &content)
{
    // An equal value costs one comparison and no repaint, so content can be pushed on every change
    // of the context. The spinner is shown or hidden here but placed by paintEvent(), which knows
    // the width of the title.
    if (content == m_content)
        return;
    m_content = content;
    m_spinner->setVisible(m_content.spinner);
    setToolTip(ui::plainTip(m_content.help));
    refreshAccessibility();
    update();
}

void SidebarToolRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    refreshAccessibility();
    update();
}

void SidebarToolRow::clearDropSide()
{
    // m_after has three states: empty while no drag hovers, false for the upper half, true for the
    // lower.
    if (!m_after)
        return;
    m_after.reset();
    update();
}

void SidebarToolRow::refreshAccessibility()
{
    setAccessibleName(m_content.accessibleLabel);
    setAccessibleDescription(m_selected ? QStringLiteral("selected") : QString());
}

QSize SidebarToolRow::sizeHint() const
{
    // 16 is the 8 that paintEvent() leaves above the title plus as much below, around the same
    // content height as a session's card.
    return {240, SidebarRow::cardContentHeight() + 16};
}

std::pair<QColor, QColor> SidebarToolRow::cardColors(bool selected)
{
    return selected ? std::pair {Palette::line.current(), Palette::lineBold.current()}
                    : std::pair {Palette::raised.current(), Palette::lineStrong.current()};
}

void SidebarToolRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const auto [fill, border] = cardColors(m_selected);
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, fill);
    QPainterPath edge;
    // A 1 wide pen is centred on its path, so the path is pulled in by half a unit to keep the
    // border inside the widget and on whole pixels. The radius shrinks by the same half to stay
    // parallel to the fill.
    edge.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    p.setPen(QPen(border, 1));
    p.drawPath(edge);

    const QFont strongFont = Typography::bodyStrong.font();
    const QFontMetricsF strong(strongFont);
    const QFontMetricsF sub(Typography::subheadline.font());
    const qreal left = 10, top = 8, right = width() - 10.0;
    const qreal titleH = strong.height();
    icons::paint(p, m_content.icon(), QRectF(left, top + (titleH - kIconSlot) / 2, kIconSlot, kIconSlot),
                 m_content.iconColor().current(), icons::strokeWidthForWeight(QFont::DemiBold));

    // Trailing marks first, so the title knows its room.
    qreal trailing = right;
    // Emptied on each paint and set again only for a published tab, so toolTipAt() tests the place
    // where the globe was last drawn.
    m_globe = QRectF();
    // At width 240 the right edge is 230. A badge 20 wide takes 210 to 230, the globe then 196 to
    // 206, and trailing ends at 192. With titleX at 29 the title has 163, or 147 beside a spinner.
    if (m_content.published) {
        if (m_content.unreadComments > 0) {
            const QFont badgeFont = Typography::captionStrong.font();
            const QFontMetricsF bm(badgeFont);
            const QString n = QString::number(m_content.unreadComments);
            const qreal bw = bm.horizontalAdvance(n) + 12, bh = bm.height() + 2;
            const QRectF badge(trailing - bw, top + (titleH - bh) / 2, bw, bh);
            QPainterPath pill;
            pill.addRoundedRect(badge, bh / 2, bh / 2);
            p.fillPath(pill, Palette::gold.color());
            p.setFont(badgeFont);
            p.setPen(Palette::nearBlack.color());
            p.drawText(badge, Qt::AlignCenter, n);
            trailing = badge.left() - 4;
        }
        m_globe = QRectF(trailing - 10, top + (titleH - 10) / 2, 10, 10);
        icons::paint(p, Iconoir::globe, m_globe, Palette::green.color(), icons::strokeWidthForWeight(QFont::DemiBold));
        trailing -= 10 + 4;
    }
    const qreal titleX = left + kIconSlot + kGap;
    qreal room = trailing - titleX;
    // The window mark and the spinner follow the title rather than the right edge, so their room
    // has to come off before the title is elided, or a long title would push them into the
    // trailing marks.
    if (m_content.windowMark)
        room -= 10 + kGap;
    if (m_content.spinner)
        room -= 10 + kGap;
    const QString title = m_titleElision.elided(m_content.title, strongFont, std::max<qreal>(0, room));
    p.setFont(strongFont);
    p.setPen(Palette::ink.current());
    p.drawText(QPointF(titleX, top + strong.ascent()), title);
    qreal after = titleX + strong.horizontalAdvance(title) + kGap;
    if (m_content.spinner) {
        const QPoint at(int(after), int(top + (titleH - 10) / 2));
        // The spinner is a child widget, so it is moved rather than painted. A move causes
        // repaints, so it happens only when the place differs; otherwise painting could set off
        // more painting.
        if (m_spinner->pos() != at)
            m_spinner->move(at);
        after += 10 + kGap;
    }
    if (m_content.windowMark)
        icons::paint(p, Iconoir::openNewWindow, QRectF(after, top + (titleH - 10) / 2, 10, 10), Palette::inkMuted.current(),
                     icons::strokeWidthForWeight(QFont::DemiBold));

    if (m_content.secondLine) {
        p.setFont(Typography::subheadline.font());
        p.setPen(Palette::inkMuted.current());
        const qreal x = left + kIconSlot + kGap;
        p.drawText(QPointF(x, top + titleH + 2 + sub.ascent()),
                   m_content.secondIsPath ? m_secondElision.elidedPath(*m_content.secondLine, Typography::subheadline.font(), std::max<qreal>(0, right - x))
                                          : m_secondElision.elided(*m_content.secondLine, Typography::subheadline.font(), std::max<qreal>(0, right - x),
                                                                   m_content.secondElide));
    }

    // Where a dropped tab would go: a blue line across the top or bottom edge.
    if (m_after) {
        // The line is 2 thick and centred on y, so it covers 0 to 2 at the top or height - 2 to
        // height at the bottom, without being clipped.
        const qreal y = *m_after ? height() - 1.0 : 1.0;
        QPainterPath line;
        line.addRoundedRect(QRectF(0, y - 1, width(), 2), 1, 1);
        p.fillPath(line, Palette::blue.color());
    }
}

QString SidebarToolRow::toolTipAt(QPoint at) const
{
    // The globe of a published tab says what it marks; the rest of the row gives its help.
    if (m_content.published && m_globe.adjusted(-3, -3, 3, 3).contains(at))
        return QStringLiteral("Published to a secret link");
    return m_content.help;
}

bool SidebarToolRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Answered here because the tip depends on the position within the row. An empty tip hides
        // one still showing from another place, and returning true keeps QWidget from showing its
        // own.
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), ui::plainTip(tip), this);
        return true;
    }
    return QWidget::event(event);
}

void SidebarToolRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_owner)
        return;
    // The owner may give no menu. popup() returns at once, so the menu has to delete itself when
    // it closes.
    if (QMenu *m = m_owner->toolRowMenu(this, this)) {
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(event->globalPos());
    }
}

void SidebarToolRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void SidebarToolRow::mouseMoveEvent(QMouseEvent *event)
{
    // A drag needs a left press that began on this row and content that allows it; any other move
    // takes the default path.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton) || !m_content.isDraggable())
        return QWidget::mouseMoveEvent(event);
    // With a start distance of 10, a press at (20, 20) and a pointer at (26, 23) give 6 + 3 = 9,
    // which is not yet a drag; (27, 23) gives 10 and starts it.
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec(), which runs the drag to its end and may swallow the release that would
    // clear it. A leftover point could start a second drag.
    m_pressAt.reset();
    // The drag's picture: the tool's icon and the row's title on a rounded card.
    const QPixmap picture = DragPicture {m_content.title, Palette::line.current(), std::nullopt, m_content.icon()}.render(devicePixelRatioF());
    auto *drag = new QDrag(this);
    drag->setMimeData(toolDragData(m_group, m_tab));
    drag->setPixmap(picture);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void SidebarToolRow::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void SidebarToolRow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesDragItems(event->mimeData()))
        return event->ignore();
    event->acceptProposedAction();
}

void SidebarToolRow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!carriesDragItems(event->mimeData()))
        return event->ignore();
    // In a row 60 high, 30 still means before and 31 means after. An empty m_after differs from
    // both values, so the first move shows a line even in the upper half.
    const bool after = event->position().y() > height() / 2.0;
    if (m_after != after) {
        m_after = after;
        update();
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SidebarToolRow::dragLeaveEvent(QDragLeaveEvent *)
{
    clearDropSide();
}

void SidebarToolRow::dropEvent(QDropEvent *event)
{
    // Read before clearDropSide() empties it. A drop with no side recorded counts as before the
    // row.
    const bool after = m_after.value_or(false);
    clearDropSide();
    const auto items = dragItems(event->mimeData());
    if (items.empty())
        return event->ignore();
    // Taken at once; what it does follows.
    event->acceptProposedAction();
    DropScope scope(event->modifiers());
    if (m_owner)
        m_owner->takeToolDrop(this, items, after);
}

// ---- command center menu ----------------------------------------------------------------------------------

QString CommandCenterMenuItems::costLine(double dollars)
{
    // NaN, infinities and negative amounts all read "Today $0.00"; 1.239 reads "Today $1.24".
    if (!std::isfinite(dollars) || dollars < 0)
        dollars = 0;
    return QStringLiteral("Today $") + QString::number(dollars, 'f', 2);
}

std::vector<CommandCenterMenuItems::Item> CommandCenterMenuItems::items(bool showsPage, const VoicePhase &phase,
                                                                        double costToday)
{
    using K = Item::Kind;
    std::vector<Item> out {{K::cost, costLine(costToday)},
                           {K::divider, {}},
                           {K::toggle, showsPage ? QStringLiteral("Close Command Center") : QStringLiteral("Open Command Center")}};
    if (phase.isLive())
        out.push_back({K::end, QStringLiteral("End Conversation")});
    out.push_back({K::divider, {}});
    out.push_back({K::settings, QStringLiteral("Settings\u2026")});
    return out;
}

QMenu *CommandCenterMenuItems::build(SidebarContext *context, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("CommandCenterMenu"));
    // The labels and the cost are fixed when the menu is built, so showing later values takes a
    // fresh menu.
    for (const Item &item : items(context->showsCommandCenter(), context->commandCenterPhase(),
                                  context->commandCenterCostToday())) {
        switch (item.kind) {
        case Item::Kind::divider: menu->addSeparator(); break;
        case Item::Kind::cost: menu->addAction(item.title)->setEnabled(false); break;
        case Item::Kind::toggle:
            // The state is read again on the click, so the toggle acts on what is shown then, even
            // if its label has gone stale. The menu is the connection's receiver, so deleting it
            // ends the connection; context is captured as a bare pointer and has to outlive the
            // menu.
            QObject::connect(menu->addAction(item.title), &QAction::triggered, menu,
                             [context] { context->setShowsCommandCenter(!context->showsCommandCenter()); });
            break;
        case Item::Kind::end:
            QObject::connect(menu->addAction(item.title), &QAction::triggered, menu, [context] { context->endConversation(); });
            break;
        case Item::Kind::settings:
            QObject::connect(menu->addAction(item.title), &QAction::triggered, menu,
                             [context] { context->setCommandCenterSettingsOpen(true); });
            break;
        }
    }
    return menu;
}

} // namespace quorvel
