/*
 * Draws the pieces of the sidebar's list and handles their input: session cards, group headers,
 * the empty row, the command center row and the link bar, with the menus some of them open. The
 * widgets hold little more than what they paint; a setter stores a changed value, updates what
 * depends on it and asks for a repaint. The command center row and the link bar read and act
 * through the SidebarContext. Drops share one path: dragItems() parses the payload, the row owner
 * decides, and DropScope meanwhile keeps the drop's modifier keys readable through
 * dropModifiers().
 */
#include "Features/Sidebar/Views/SidebarCards.h"

#include "Features/Feed/Views/StatusGlyph.h"

#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Session/Model/AgentText.h"
#include "Link/MacLink.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MouseDownTracker.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/Controls/OffscreenReport.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

constexpr qreal kPlaceholderOpacity = 0.38;

// At full opacity the effect is taken off instead of set to 1, so an ordinary widget paints
// directly and not through an offscreen pixmap. Qt deletes the effect that setGraphicsEffect
// replaces, so no pointer to it may be kept.
void setOpacity(QWidget *w, qreal opacity)
{
    if (opacity >= 1) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QFont semibold13()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// Reads the dragged items from either payload form. Without the format the list is empty, and an
// array element that does not read is skipped while the rest still count, so the result can be
// shorter than the payload.
std::vector<SessionDragItem> dragItems(const QMimeData *mime)
{
    std::vector<SessionDragItem> out;
    if (!mime || !mime->hasFormat(SessionDragItem::mimeType))
        return out;
    const QByteArray data = mime->data(SessionDragItem::mimeType);
    // One item as an object, or several as an array of objects.
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            if (auto item = SessionDragItem::fromJson(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)))
                out.push_back(*item);
    } else if (auto item = SessionDragItem::fromJson(data)) {
        out.push_back(*item);
    }
    return out;
}

// Looks only at the format, without parsing, so a drag may be accepted on entry and still turn out
// to hold no readable item at the drop.
bool carriesDragItems(const QMimeData *mime)
{
    return mime && mime->hasFormat(SessionDragItem::mimeType);
}

namespace {
// The modifier keys of the drop being handled, empty at other times. The function-local static
// gives DropScope and dropModifiers() the same value; it is meant for the GUI thread, where Qt
// delivers drops.
std::optional<Qt::KeyboardModifiers> &heldAtDrop()
{
    static std::optional<Qt::KeyboardModifiers> held;
    return held;
}
} // namespace

// Inside a DropScope this gives the keys the drop event carried, and elsewhere the keys held right
// now.
Qt::KeyboardModifiers dropModifiers()
{
    return heldAtDrop().value_or(QGuiApplication::queryKeyboardModifiers());
}

// The value found on entry is saved before the body overwrites it, so a scope opened inside
// another gives the outer drop its keys back when it ends.
DropScope::DropScope(Qt::KeyboardModifiers modifiers) : m_outer(heldAtDrop())
{
    heldAtDrop() = modifiers;
}

DropScope::~DropScope()
{
    heldAtDrop() = m_outer;
}

// ---- TintedIcon --------------------------------------------------------------------------------

TintedIcon::TintedIcon(Iconoir icon, qreal side, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_side(side), m_color(std::move(color))
{
    // Presses on the icon go to the widget it sits in, which then acts as one clickable surface.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void TintedIcon::setIcon(Iconoir icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

QSize TintedIcon::sizeHint() const
{
    // The widget's size is whole points while the icon keeps its exact side: 13.4 gives a 14-point
    // widget with a 13.4-point icon in its top-left corner.
    const int s = qCeil(m_side);
    return {s, s};
}

void TintedIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is asked for at each paint, so a change of theme or state needs only an update()
    // and no setter.
    icons::paint(p, m_icon, QRectF(0, 0, m_side, m_side), m_color(), icons::strokeWidthForWeight(QFont::DemiBold));
}

// ---- SidebarRowButton --------------------------------------------------------------------------

SidebarRowButton::SidebarRowButton(SidebarRowOwner *owner, const Session &session, std::optional<Prompt::Kind> asking, QWidget *parent)
    : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("SidebarRowButton"));
    // Scrolled out of the list, or under Recent Conversations grown over it, it is not on screen.
    ui::reportOffscreen(this, QAccessible::Client);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(0);
    m_row = new SidebarRow(session, asking, this);
    m_row->setMinimumHeight(SidebarRow::cardContentHeight());
    layout->addWidget(m_row);
    m_tracker = MouseDownTracker {[this] {
                    emit selected();
                }}.install(this);
    tagComponent(this, QStringLiteral("SidebarRow"), ComponentTagPlace::onEdge, Qt::LeftEdge);
    // setLook() returns early for a look equal to the default one, so the glyph has to get its
    // first backdrop here.
    m_row->statusGlyph()->setBackdrop(glyphBackdrop(m_look, m_targeted));
}

void SidebarRowButton::setLook(const Look &look)
{
    if (look == m_look)
        return;
    // Compared before m_look is overwritten. The opacity goes on the inner row only, so the
    // placeholder's fill and border, painted by this widget, keep their strength.
    const bool fade = look.isPlaceholder != m_look.isPlaceholder;
    m_look = look;
    if (fade)
        setOpacity(m_row, m_look.isPlaceholder ? kPlaceholderOpacity : 1);
    m_row->statusGlyph()->setBackdrop(glyphBackdrop(m_look, m_targeted));
    update();
}

// Tells the status glyph what colour lies behind it. Targeted comes first, as it does for the
// card's background; a placeholder gives nothing because its background is transparent.
std::optional<ThemedColor> SidebarRowButton::glyphBackdrop(const Look &look, bool targeted)
{
    // The same colours as paintFor's background.
    if (targeted)
        return Palette::goldWash;
    if (look.isPlaceholder)
        return std::nullopt;
    return look.isSelected ? Palette::line : Palette::raised;
}

// Background and border rank the states differently. The background puts targeted before
// placeholder, the border puts placeholder first: a targeted placeholder gets the gold wash, the
// 8% accent fill over it and the 1.5-point accent border at 45%. isLeaving matters only for a
// placeholder, where it turns the accent from gold to muted ink.
SidebarRowButton::Paint SidebarRowButton::paintFor(const Look &look, bool targeted)
{
    Paint out;
    if (targeted)
        out.background = Palette::goldWash.current();
    else if (look.isPlaceholder)
        out.background = Qt::transparent;
    else if (look.isSelected)
        out.background = Palette::line.current();
    else
        out.background = Palette::raised.current();
    out.fill = Qt::transparent;
    if (look.isPlaceholder) {
        const QColor accent = look.isLeaving ? Palette::inkMuted.current() : Palette::gold.color();
        QColor fill = accent;
        fill.setAlphaF(0.08);
        QColor edge = accent;
        edge.setAlphaF(0.45);
        out.fill = fill;
        out.border = edge;
        out.borderWidth = 1.5;
    } else if (targeted) {
        out.border = Palette::gold.color();
        out.borderWidth = 1.5;
    } else {
        out.border = look.isSelected ? Palette::lineBold.current() : Palette::lineStrong.current();
        out.borderWidth = 1;
    }
    return out;
}

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Paint paint = paintFor(m_look, m_targeted);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    p.fillPath(shape, paint.background);
    if (paint.fill.alpha() > 0)
        p.fillPath(shape, paint.fill);
    // Drawn inside the shape's edge.
    const qreal half = paint.borderWidth / 2;
    QPainterPath edge;
    // A pen is centred on its path, so the path is pulled in by half the pen. A 1.5-point border
    // gives an inset of 0.75 and a radius of 11.25, and the stroke's outer side follows the
    // 12-point shape.
    edge.addRoundedRect(r.adjusted(half, half, -half, -half), 12 - half, 12 - half);
    p.setPen(QPen(paint.border, paint.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
}

void SidebarRowButton::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *m = m_owner->sessionCardMenu(this, this);
    if (!m)
        return;
    // popup() returns at once, so the menu has to free itself when it closes. The owner may also
    // give no menu, and then none opens.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(event->globalPos());
}

void SidebarRowButton::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    m_row->statusGlyph()->setBackdrop(glyphBackdrop(m_look, m_targeted));
    update();
}

void SidebarRowButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesDragItems(event->mimeData()))
        return event->ignore();
    setTargeted(true);
    // Qt sends the later leave and drop events only to a widget that accepted the enter.
    event->acceptProposedAction();
}

void SidebarRowButton::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void SidebarRowButton::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here. The scope below
    // lives until the end of the method and covers the owner's whole decision.
    setTargeted(false);
    DropScope scope(event->modifiers());
    const bool taken = m_owner->takeSessionDrop(this, dragItems(event->mimeData()));
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- SidebarRowMenu ----------------------------------------------------------------------------

std::vector<SidebarRowMenu::Item> SidebarRowMenu::items(const Session &session, const std::vector<Session> &sessions,
                                                        bool onThisComputer)
{
    using Kind = Item::Kind;
    std::vector<Item> out;
    // A session that is gone is offered no moves; its menu is the single item Remove Session.
    const bool live = session.status != SessionStatus::gone;
    if (live) {
        // Set once a grouping item is added, so a live session with nowhere to go gets no divider
        // above End Session.
        bool shown = false;
        const auto groups = SessionGroup::otherGroups(session.id, sessions);
        if (!groups.empty()) {
            Item groupWith {Kind::groupWith, QStringLiteral("Group With"), {}};
            for (const SessionGroup &g : groups) {
                // A group of one is listed under its session's name; a larger one gets its own
                // name with the count, such as "api (3)".
                const QString title = g.members.size() == 1
                    ? g.lead.name
                    : g.name() + QStringLiteral(" (") + QString::number(g.members.size()) + QLatin1Char(')');
                groupWith.entries.emplace_back(title, g.id);
            }
            out.push_back(groupWith);
            shown = true;
        }
        if (SessionDrop::hasCompanion(session.id, sessions)) {
            out.push_back({Kind::ownGroup, QStringLiteral("Move to Its Own Group"), {}});
            shown = true;
        }
        if (shown)
            out.push_back({Kind::divider, {}, {}});
    }
    if (onThisComputer && session.agent == AgentKind::claude()) {
        // Linux has no Claude desktop application to hand a session to; the item is hidden.
    }
    // Both wordings share the kind end, so build() runs the same callback for them and the
    // caller's end has to handle live and gone sessions alike.
    out.push_back({Kind::end, live ? QStringLiteral("End Session") : QStringLiteral("Remove Session"), {}});
    return out;
}

QMenu *SidebarRowMenu::build(const Session &session, MacLink *link, bool onThisComputer, std::function<void()> end,
                             QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("SidebarRowMenu"));
    const QString id = session.id;
    // The menu may outlive the link, so the actions hold a guarded pointer and do nothing once the
    // link is gone. The session is held by id for a like reason: the list it came from may change
    // while the menu is open.
    QPointer<MacLink> target(link);
    for (const Item &item : items(session, link ? link->sessions() : std::vector<Session> {}, onThisComputer)) {
        switch (item.kind) {
        case Item::Kind::groupWith: {
            QMenu *sub = menu->addMenu(item.title);
            for (const auto &[title, group] : item.entries) {
                const QString g = group;
                sub->addAction(title, menu, [target, id, g] {
                    // No index asks for the end of the group, and further down no group asks for
                    // one of its own, as in SessionDrop::Move.
                    if (target)
                        target->moveSession(id, g, std::nullopt);
                });
            }
            break;
        }
        case Item::Kind::ownGroup:
            menu->addAction(item.title, menu, [target, id] {
                if (target)
                    target->moveSession(id, std::nullopt, std::nullopt);
            });
            break;
        case Item::Kind::divider:
            menu->addSeparator();
            break;
        case Item::Kind::claudeDesktop:
            break;
        case Item::Kind::end:
            menu->addAction(item.title, menu, [end] {
                if (end)
                    end();
            });
            break;
        }
    }
    return menu;
}

// ---- SidebarGroupHeader ------------------------------------------------------------------------

namespace {

// The 28-point round-cornered icon buttons of the header.
class HeaderIconButton : public QToolButton {
public:
    HeaderIconButton(Iconoir icon, QWidget *parent) : QToolButton(parent), m_icon(icon)
    {
        setFixedSize(28, 28);
        setCursor(Qt::ArrowCursor);
        setAutoRaise(true);
        // With InstantPopup a press opens the menu of a button that has one; the plus button has
        // no menu and reports a click as usual.
        setPopupMode(QToolButton::InstantPopup);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hover = underMouse();
        if (hover) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(path, Palette::line.current());
        }
        const qreal side = 17;
        const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
        icons::paint(p, m_icon, target, hover ? Palette::ink.current() : Palette::inkMuted.current(),
                     icons::strokeWidthForWeight(QFont::DemiBold));
    }
    void enterEvent(QEnterEvent *e) override
    {
        update();
        QToolButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QToolButton::leaveEvent(e);
    }

private:
    Iconoir m_icon;
};

} // namespace

SidebarGroupHeader::SidebarGroupHeader(SidebarRowOwner *owner, const SessionGroup &group, QWidget *parent)
    : QWidget(parent), m_group(group), m_owner(owner)
{
    setObjectName(QStringLiteral("SidebarGroupHeader"));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon = new TintedIcon(Iconoir::viewColumns2, icons::sideForFont(semibold13()), [this] {
        return m_targeted ? Palette::gold.color() : Palette::inkMuted.current();
    }, this);
    m_more = new HeaderIconButton(Iconoir::moreHoriz, this);
    m_more->setObjectName(QStringLiteral("groupMore"));
    ui::reportOffscreen(m_more, QAccessible::ButtonMenu);
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->addAction(QStringLiteral("Rename Group…"), this, [this] {
        emit renameAsked();
    });
    m_more->setMenu(m_moreMenu);
    m_add = new HeaderIconButton(Iconoir::plus, this);
    m_add->setObjectName(QStringLiteral("groupAdd"));
    connect(m_add, &QToolButton::clicked, this, &SidebarGroupHeader::addAsked);
    // 6 above and 4 below the name; the 28-point buttons overhang the row instead of making
    // it taller.
    const int text = qCeil(QFontMetricsF(Typography::bodyStrong.font()).height());
    setFixedHeight(std::max<int>(text, qCeil(m_icon->height())) + 10);
    m_tracker = MouseDownTracker {[this] {
                    emit selected();
                }}.install(this);
    tagComponent(this, QStringLiteral("SidebarGroupHeader"), ComponentTagPlace::inside, Qt::LeftEdge);
    setAccessibleDescription(QStringLiteral("header"));
    refresh();
}

// A group whose sessions are all gone, or that has none, counts as not live and gets no button for
// a new session.
bool SidebarGroupHeader::hasLiveMember(const SessionGroup &group)
{
    for (const Session &s : group.members)
        if (s.status != SessionStatus::gone)
            return true;
    return false;
}

void SidebarGroupHeader::setGroup(const SessionGroup &group)
{
    if (group == m_group)
        return;
    m_group = group;
    refresh();
}

void SidebarGroupHeader::setOffersAdd(bool offers)
{
    m_offersAdd = offers;
    refresh();
}

void SidebarGroupHeader::setPlaceholder(bool placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    // Fades the whole header, its buttons included, unlike a card, where only the content fades.
    setOpacity(this, placeholder ? kPlaceholderOpacity : 1);
}

void SidebarGroupHeader::setCanRename(bool canRename)
{
    if (canRename == m_canRename)
        return;
    m_canRename = canRename;
    refresh();
}

QString SidebarGroupHeader::shownName() const
{
    return m_group.name();
}

void SidebarGroupHeader::refresh()
{
    const QString name = m_group.name();
    setToolTip(ui::plainTip(name));
    // The buttons' visibility has to be set before layOut(), which gives room only to those that
    // are not hidden.
    m_more->setVisible(m_canRename);
    m_more->setToolTip(ui::plainTip(QStringLiteral("Rename ") + name));
    m_more->setAccessibleName(QStringLiteral("More for ") + name);
    m_add->setVisible(m_offersAdd && hasLiveMember(m_group));
    m_add->setToolTip(ui::plainTip(QStringLiteral("New session in ") + name));
    m_add->setAccessibleName(QStringLiteral("New session in ") + name);
    setAccessibleName(name);
    layOut();
    update();
}

void SidebarGroupHeader::layOut()
{
    // The centre of the name's band, not of the widget, because the margins above and below
    // differ. At a height of 30 it is 16, and a 28-point button runs from 2 to 30. paintEvent
    // repeats the formula, so the two must change together.
    const qreal mid = 6 + (height() - 10) / 2.0;
    m_icon->move(10, qRound(mid - m_icon->height() / 2.0));
    int right = width() - 10;
    // isHidden() tells whether the button itself was hidden, while isVisible() would also be false
    // until the window shows. Placed from the right, the two buttons of a 240-point header start
    // at 202 and 168 and the name ends at 162; a hidden one gives its 34 points to the name.
    if (!m_add->isHidden()) {
        m_add->move(right - 28, qRound(mid - 14));
        right -= 28 + 6;
    }
    if (!m_more->isHidden()) {
        m_more->move(right - 28, qRound(mid - 14));
        right -= 28 + 6;
    }
    m_nameRight = right;
}

void SidebarGroupHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SidebarGroupHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = Typography::bodyStrong.font();
    const QFontMetricsF fm(font);
    const qreal left = 10 + m_icon->width() + 6;
    p.setFont(font);
    p.setPen(Palette::ink.current());
    const qreal mid = 6 + (height() - 10) / 2.0;
    // drawText takes the baseline, so the ascent is added to the top of the centred line. A header
    // too narrow for a name passes 0, not a negative width.
    p.drawText(QPointF(left, mid - fm.height() / 2 + fm.ascent()),
               m_nameElision.elided(m_group.name(), font, std::max<qreal>(0, m_nameRight - left)));
}

void SidebarGroupHeader::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    // Only the icon's colour depends on the target state, read by the function given to it in the
    // constructor, so the header itself needs no repaint.
    m_icon->update();
}

void SidebarGroupHeader::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesDragItems(event->mimeData()))
        return event->ignore();
    setTargeted(true);
    event->acceptProposedAction();
}

void SidebarGroupHeader::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void SidebarGroupHeader::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    DropScope scope(event->modifiers());
    if (m_owner->takeGroupDrop(this, dragItems(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- SidebarEmptyRow ---------------------------------------------------------------------------

SidebarEmptyRow::SidebarEmptyRow(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("SidebarEmptyRow"));
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(ui::plainTip(toolTipFor({})));
    setAccessibleName(QStringLiteral("Start a session"));
    tagComponent(this, QStringLiteral("SidebarEmptyRow"), ComponentTagPlace::inside, Qt::LeftEdge);
}

// The hint is appended as it comes, so it has to bring its own leading space or brackets; an empty
// hint leaves the plain sentence.
QString SidebarEmptyRow::toolTipFor(const QString &hint)
{
    return QStringLiteral("Start a new group with a new session") + hint;
}

void SidebarEmptyRow::setKeyHint(const QString &hint)
{
    setToolTip(ui::plainTip(toolTipFor(hint)));
}

QSize SidebarEmptyRow::sizeHint() const
{
    const QFontMetricsF strong(Typography::bodyStrong.font());
    const QFontMetricsF caption(Typography::caption.font());
    // 10 around the row, 10 more below the button.
    return {240, qCeil(strong.height() + 2 + caption.height()) + 20 + 10};
}

bool SidebarEmptyRow::hitButton(const QPoint &pos) const
{
    // QAbstractButton asks this where a press counts as being on the button, so the 10-point gap
    // below the box does not start a session.
    return QRect(0, 0, width(), height() - 10).contains(pos);
}

void SidebarEmptyRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height() - 10);
    QPen pen(Palette::lineStrong.current(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({8, 6});
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QFontMetricsF strong(Typography::bodyStrong.font());
    const QFontMetricsF caption(Typography::caption.font());
    const qreal iconSide = icons::sideForFont(semibold13());
    const qreal textH = strong.height() + 2 + caption.height();
    const qreal top = box.top() + (box.height() - textH) / 2;
    icons::paint(p, Iconoir::plus, QRectF(10, box.center().y() - iconSide / 2, iconSide, iconSide),
                 Palette::inkMuted.current(), icons::strokeWidthForWeight(QFont::DemiBold));
    const qreal x = 10 + iconSide + 8;
    p.setFont(Typography::bodyStrong.font());
    p.setPen(Palette::ink.current());
    p.drawText(QPointF(x, top + strong.ascent()), QStringLiteral("Start a session"));
    p.setFont(Typography::caption.font());
    p.setPen(Palette::inkMuted.current());
    p.drawText(QPointF(x, top + strong.height() + 2 + caption.ascent()),
               QStringLiteral("Your sessions show here, grouped by folder."));
}

// ---- SidebarCommandCenterRow -------------------------------------------------------------------

SidebarCommandCenterRow::SidebarCommandCenterRow(SidebarContext *context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("sidebar-talk"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tracker = MouseDownTracker {[this] { toggle(); }}.install(this);
    tagComponent(this, QStringLiteral("SidebarCommandCenterRow"), ComponentTagPlace::onEdge, Qt::LeftEdge);
    refresh();
}

// Muting changes only the word for listening; the other phases read the same, muted or not.
QString SidebarCommandCenterRow::phaseWord(const VoicePhase &phase, bool muted)
{
    switch (phase.kind) {
    case VoicePhaseKind::ready: return QStringLiteral("Tap to start");
    case VoicePhaseKind::connecting: return QStringLiteral("Connecting");
    case VoicePhaseKind::listening: return muted ? QStringLiteral("Active, but muted") : QStringLiteral("Listening");
    case VoicePhaseKind::thinking: return QStringLiteral("Thinking");
    case VoicePhaseKind::speaking: return QStringLiteral("Speaking");
    case VoicePhaseKind::paused: return QStringLiteral("Paused");
    case VoicePhaseKind::failed: return failureHeading(phase);
    }
    return {};
}

QString SidebarCommandCenterRow::statusLine(const VoicePhase &phase, bool muted, bool hasLink, bool offered, bool busy,
                                            const std::vector<CommandCenterEntry> &lines)
{
    // The order sets what wins: a live phase hides everything else, then comes a missing link or a
    // command center that is not offered, then work in progress, and the last entry is read only
    // when none of these hold. A busy thread whose last entry is finished therefore shows
    // "Thinking…".
    if (phase.isLive())
        return phaseWord(phase, muted);
    if (!hasLink || !offered)
        return QStringLiteral("Ask what your sessions are doing");
    if (busy)
        return QStringLiteral("Thinking…");
    if (lines.empty())
        return QStringLiteral("Tell a session what to do");
    const CommandCenterEntry &last = lines.back();
    if (last.kind == QLatin1String("working") || last.kind == QLatin1String("needsYou")
        || last.kind == QLatin1String("finished")) {
        const QString who = last.title ? *last.title : QStringLiteral("A session");
        const QString what = last.kind == QLatin1String("working")
            ? QStringLiteral("is working on")
            : last.kind == QLatin1String("needsYou") ? QStringLiteral("needs you") : QStringLiteral("is done");
        return who + QLatin1Char(' ') + what;
    }
    if (last.kind == QLatin1String("sent"))
        return QStringLiteral("Sent to ") + (last.title ? *last.title : QStringLiteral("a session"));
    if (last.kind == QLatin1String("started"))
        return QStringLiteral("Started ") + (last.title ? *last.title : QStringLiteral("a session"));
    // The answer's first line, as its words read: the agent writes markdown, the row shows no marks.
    static const QRegularExpression newline(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}\\x0B\\x0C\\x85]"));
    // Takes the first line that still has words once its marks are gone, so blank lines at the
    // start are passed over. The pattern tries a carriage return with its line feed first, so that
    // pair counts as one break. Text with no words at all gives an empty status.
    for (const QString &line : ui::displayCut(last.text).split(newline))
        if (const QString words = AgentText::plainWords(line); !words.isEmpty())
            return words;
    return {};
}

void SidebarCommandCenterRow::refresh()
{
    const VoicePhase phase = m_context->commandCenterPhase();
    MacLink *link = m_context->shownLink();
    MacCommandCenterThread *thread = link ? link->client<MacCommandCenterThread>() : nullptr;
    // Called before the comparison below, since another thread with the same status text must
    // still be followed.
    watch(thread);
    static const std::vector<CommandCenterEntry> none;
    const QString status = statusLine(phase, m_context->isCommandCenterMuted(), link != nullptr, thread && thread->isOffered(),
                                      thread && thread->isBusy(), thread ? thread->entries() : none);
    const bool live = phase.isLive();
    const bool shown = m_context->showsCommandCenter();
    if (status == m_status && live == m_live && shown == m_shown)
        return;
    m_status = status;
    m_live = live;
    m_shown = shown;
    setAccessibleName(QStringLiteral("Command Center, ") + m_status);
    update();
}

void SidebarCommandCenterRow::watch(MacCommandCenterThread *thread)
{
    // A null thread ends here only when no connections are left; otherwise those of an earlier
    // thread are cleared even if m_watched already reads as null. Without this check, each
    // refresh() would drop and remake the connections to the same thread.
    if (thread == m_watched && (thread || m_watch.empty()))
        return;
    for (const auto &c : m_watch)
        disconnect(c);
    m_watch.clear();
    m_watched = thread;
    if (!thread)
        return;
    for (auto signal : {&MacCommandCenterThread::isBusyChanged, &MacCommandCenterThread::entriesChanged})
        m_watch.push_back(connect(thread, signal, this, &SidebarCommandCenterRow::refresh));
    m_watch.push_back(connect(thread, &MacCommandCenterThread::isOfferedChanged, this, &SidebarCommandCenterRow::refresh));
}

QMenu *SidebarCommandCenterRow::buildMenu(QWidget *parent)
{
    return CommandCenterMenuItems::build(m_context, parent);
}

void SidebarCommandCenterRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SidebarCommandCenterRow::toggle()
{
    m_context->setShowsCommandCenter(!m_context->showsCommandCenter());
    refresh();
}

QSize SidebarCommandCenterRow::sizeHint() const
{
    const QFontMetricsF strong(Typography::bodyStrong.font());
    const QFontMetricsF sub(Typography::subheadline.font());
    return {240, qCeil(strong.height() + 2 + sub.height()) + 16};
}

void SidebarCommandCenterRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_shown) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, Palette::line.current());
    }
    const QFontMetricsF strong(Typography::bodyStrong.font());
    const QFontMetricsF sub(Typography::subheadline.font());
    const qreal side = 13;
    const qreal titleH = strong.height();
    icons::paint(p, Iconoir::viewGrid, QRectF(10, 8 + (titleH - side) / 2, side, side),
                 m_live ? Palette::gold.color() : Palette::inkMuted.current(), icons::strokeWidthForWeight(QFont::DemiBold));
    p.setFont(Typography::bodyStrong.font());
    p.setPen(Palette::ink.current());
    p.drawText(QPointF(10 + 13 + 6, 8 + strong.ascent()), QStringLiteral("Command Center"));
    p.setFont(Typography::subheadline.font());
    p.setPen(Palette::inkMuted.current());
    // 19 is the 13-point icon and the 6-point gap, which lines the status up under the title. With
    // 10 at each side, a 240-point row leaves 201 for the status.
    p.drawText(QPointF(10 + 19, 8 + titleH + 2 + sub.ascent()),
               m_statusElision.elided(m_status, Typography::subheadline.font(), std::max(0, width() - 10 - 19 - 10)));
}

// ---- LinkStatusBar -----------------------------------------------------------------------------

LinkStatusBar::LinkStatusBar(SidebarContext *context, QWidget *parent) : QAbstractButton(parent), m_context(context)
{
    setObjectName(QStringLiteral("LinkStatusBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &LinkStatusBar::openMenu);
    Hairline::overEdge(this, Qt::TopEdge);
    tagComponent(this, QStringLiteral("LinkStatusBar"), ComponentTagPlace::inside, Qt::LeftEdge);
}

void LinkStatusBar::setLink(MacLink *link)
{
    if (link == m_link)
        return;
    // Cuts each connection from the old link to this bar, the destroyed handler included, so a
    // link that is no longer shown cannot refresh the bar or clear the new pointer.
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    if (m_link) {
        connect(m_link, &MacLink::connectionStateChanged, this, &LinkStatusBar::refresh);
        connect(m_link, &MacLink::routeChanged, this, &LinkStatusBar::refresh);
        // A link deleted while shown leaves no dangling pointer; from then on the bar counts as
        // not connected and its name is empty.
        connect(m_link, &QObject::destroyed, this, [this] { m_link = nullptr; });
    }
    refresh();
}

bool LinkStatusBar::isThisComputer() const
{
    MacLink *local = m_context->localLink();
    // Compared by id, so two link objects for one computer count as the same.
    return m_link && local && local->id() == m_link->id();
}

bool LinkStatusBar::isConnected() const
{
    return m_link && m_link->isConnected();
}

bool LinkStatusBar::isRelayed() const
{
    return !isThisComputer() && isConnected() && m_link->route() == ConnectionRoute::Kind::relay;
}

QString LinkStatusBar::name() const
{
    return m_link ? m_context->computerName(m_link->id()) : QString();
}

QString LinkStatusBar::title() const
{
    return isConnected() ? name() : QStringLiteral("Reconnecting to ") + name() + QStringLiteral("…");
}

std::optional<QString> LinkStatusBar::statusLine() const
{
    if (isThisComputer())
        return std::nullopt;
    // A missing link ends here as well, so the route below is read only from an existing one.
    if (!isConnected())
        return QStringLiteral("Can’t be reached");
    if (m_link->route() == ConnectionRoute::Kind::relay)
        return QStringLiteral("via relay");
    return std::nullopt;
}

// Sets only the texts that Qt keeps; the visible title and dot are worked out from the link at
// each paint, so update() is enough for them.
void LinkStatusBar::refresh()
{
    setToolTip(ui::plainTip(isThisComputer() ? QStringLiteral("Pair a phone or computer with this computer, or add a computer")
                                : name() + QStringLiteral(": add a computer, or rename this one")));
    setAccessibleName(isConnected() ? name() + QStringLiteral(", computer menu")
                                    : QStringLiteral("Reconnecting to ") + name() + QStringLiteral(", computer menu"));
    update();
}

QMenu *LinkStatusBar::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("LinkStatusMenu"));
    if (isThisComputer()) {
        menu->addAction(QStringLiteral("Pair a Phone or Computer…"), this, [this] { m_context->setPairingPhone(true); });
    } else {
        if (const auto line = statusLine()) {
            QAction *status = menu->addAction(*line);
            status->setEnabled(false);
        }
        // Fixed when the menu is built, so the request names the computer the menu was about even
        // if the bar moves to another link meanwhile.
        const QString id = m_link ? m_link->id() : QString();
        menu->addAction(QStringLiteral("Rename and Color…"), this, [this, id] { m_context->setRestylingComputer(id); });
        menu->addAction(QStringLiteral("Show This Computer"), this, [this] { m_context->showComputer(std::nullopt); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add Computer…"), this, [this] { m_context->setAddingComputer(true); });
    return menu;
}

void LinkStatusBar::openMenu()
{
    QMenu *menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's bottom edge meets the bar's top: with the bar at y 900 and a menu 120 high it
    // opens at 780. The size hint is used because the menu has not been laid out at its real size
    // before it is shown.
    menu->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}

QSize LinkStatusBar::sizeHint() const
{
    const QFontMetricsF fm(Typography::caption.font());
    // At least 17 points of content with 10 above and below: a caption 14 high gives 37, one 20
    // high gives 40.
    return {240, std::max(qCeil(fm.height()), 17) + 20};
}

void LinkStatusBar::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkStatusBar::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LinkStatusBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_hovered ? Palette::line.current() : Palette::surface.current());
    const qreal cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(isConnected() ? Palette::green.color() : Palette::gold.color());
    p.drawEllipse(QPointF(16 + 3, cy), 3, 3);
    const QFont font = Typography::caption.font();
    const QFontMetricsF fm(font);
    p.setFont(font);
    const qreal iconSide = icons::sideForFont(semibold13());
    const qreal textLeft = 16 + 6 + 8;
    const qreal textRight = width() - 16 - iconSide - 8;
    const QString main = title();
    const QString suffix = isRelayed() ? QStringLiteral(" · via relay") : QString();
    // The suffix's width is taken off before the title is shortened, so a long computer name loses
    // its end and the relay note stays whole. In a bar 240 wide with a 14-point icon, text runs
    // from 30 to 202; a suffix of 50 leaves 122 for the title.
    const QString shownMain = m_titleElision.elided(main, font, std::max<qreal>(0, textRight - textLeft - fm.horizontalAdvance(suffix)));
    const qreal baseline = cy - fm.height() / 2 + fm.ascent();
    p.setPen(m_hovered ? Palette::ink.current() : Palette::inkMuted.current());
    p.drawText(QPointF(textLeft, baseline), shownMain);
    if (!suffix.isEmpty()) {
        p.setPen(Palette::inkMuted.current());
        p.drawText(QPointF(textLeft + fm.horizontalAdvance(shownMain), baseline), suffix);
    }
    icons::paint(p, isThisComputer() ? Iconoir::qrCode : Iconoir::computer,
                 QRectF(width() - 16 - iconSide, cy - iconSide / 2, iconSide, iconSide),
                 m_hovered ? Palette::ink.current() : Palette::inkFaint.current(), icons::strokeWidthForWeight(QFont::DemiBold));
}

} // namespace quorvel
