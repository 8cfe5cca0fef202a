// The in-list drag of session cards and group headers: the press that becomes a drag, the
// frames the drop is worked out from, the floating copy with its badge, and the drop itself.

#include "Features/Sidebar/Views/SidebarView.h"

#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Views/SidebarViewParts.h"
#include "Link/MacLink.h"
#include "UI/Captions.h"
#include "UI/Controls/FrameReporting.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace ui;

// Turns a press on a card or group header into a drag, and its release into at most one change of
// order or group. startPress records the press and puts an event filter on the whole application.
// From then on eventFilter hands moves to sessionDragChanged or groupDragChanged, and finishPress
// commits or cancels. These methods share m_drag, which holds the measured frames, the pointer and
// the pending drop. The floating copy painted here reads the same state, so the drag methods have
// to update it before they ask for a repaint.
void SidebarView::Overlay::paintEvent(QPaintEvent *)
{
    SessionDragState *drag = m_view->drag();
    const auto screen = drag->frames.find(QStringLiteral("screen"));
    // Any missing piece means there is nothing to draw, for instance before the drag has a
    // location or once the picture has been cleared.
    if (picture.isNull() || !drag->location() || !drag->grab() || screen == drag->frames.end())
        return;
    const QRectF s = screen->second;
    const auto &grab = *drag->grab();
    const QPointF loc = *drag->location();
    // Keeps the grabbed point under the pointer, relative to the scroll area's corner. With the
    // pointer at (200, 300), a grab offset of 40 by 10, a size of 220 by 60 and a corner at (0,
    // 100), the center is (270, 220).
    const QPointF center(loc.x() - grab.offset.width() + grab.size.width() / 2 - s.left(),
                         loc.y() - grab.offset.height() + grab.size.height() / 2 - s.top());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.save();
    // With the origin at the copy's center, the tilt and the slight enlargement turn and grow it
    // around its middle instead of a corner.
    p.translate(center);
    p.rotate(tilted ? -2 : 0);
    p.scale(1.03, 1.03);
    // The pixmap counts device pixels while the painter uses logical ones: 440 by 120 at a ratio
    // of 2 is drawn as 220 by 60.
    const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QRectF target(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    // Shadow: black at 0.28, blurred by layering, 8 down.
    for (int i = 6; i >= 1; --i) {
        QPainterPath shade;
        const qreal grow = i * 3;
        shade.addRoundedRect(target.translated(0, 8).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
        // Six layers, grown by 18 down to 3, each have an alpha of 8 (255 * 0.28 / 8 = 8.925,
        // truncated). They overlap most near the picture, so the shade fades outwards.
        p.fillPath(shade, QColor(0, 0, 0, int(255 * 0.28 / 8)));
    }
    p.drawPixmap(target, picture, QRectF(picture.rect()));
    p.restore();
    // Painted after restore(), so the badge stays upright and unscaled even when the copy is
    // tilted.
    if (badge) {
        const QFont font = Typography::captionStrong.font();
        const QFontMetricsF fm(font);
        const qreal bw = fm.horizontalAdvance(*badge) + 2 * Badge::horizontalPadding;
        const qreal bh = fm.height() + 2 * Badge::verticalPadding;
        const qreal cardTop = loc.y() - grab.offset.height() - s.top();
        const QPointF c = dragBadgeCenter(bw, loc.x() - s.left(), cardTop, s.width());
        const QRectF box(c.x() - bw / 2, c.y() - bh / 2, bw, bh);
        QPainterPath path;
        path.addRoundedRect(box, bh / 2, bh / 2);
        p.fillPath(path, Palette::gold.color());
        p.setFont(font);
        p.setPen(Palette::nearBlack.color());
        p.drawText(box, Qt::AlignCenter, *badge);
    }
}

// ---- frames and the drag -------------------------------------------------------------------------------

void SidebarView::updateFrames()
{
    // Keys carry a prefix by kind: "h:" for headers, "m:" for members, "p:" for the placeholder.
    // Entries are added or overwritten here and none is removed, so an item that is now hidden
    // keeps its last measured frame.
    auto &frames = m_drag->frames;
    frames[QStringLiteral("screen")] = FrameReporter::frameOf(m_scroll);
    for (const auto &[id, block] : m_blocks)
        if (block->header->isVisible())
            frames[QStringLiteral("h:") + id] = FrameReporter::frameOf(block->header);
    for (const auto &[id, c] : m_cards)
        if (c->isVisible())
            frames[QStringLiteral("m:") + id] = FrameReporter::frameOf(c);
    // The members without a card are where their cards would be.
    for (const auto &[id, block] : m_blocks)
        for (const Block::Gap &gap : block->gaps) {
            if (!gap.filler->isVisible())
                continue;
            const QRectF area = FrameReporter::frameOf(gap.filler);
            qreal top = area.top();
            for (size_t i = 0; i < gap.ids.size(); ++i) {
                frames[QStringLiteral("m:") + gap.ids[i]] = QRectF(area.left(), top, area.width(), gap.heights[i]);
                top += gap.heights[i] + 6;
            }
        }
    if (m_placeholder->isVisible() && m_drag->draggingId())
        frames[QStringLiteral("p:") + *m_drag->draggingId()] = FrameReporter::frameOf(m_placeholder);
    // The tool drop zones are registered along with the frames, so both describe the same layout.
    registerToolZones();
}

std::optional<QRectF> SidebarView::groupFrame(const SessionGroup &group) const
{
    // Unites the header's frame with those of the members. Pieces without a frame are skipped, and
    // the result stays empty if there are none at all.
    std::optional<QRectF> out;
    auto unite = [&](const QString &key) {
        const auto it = m_drag->frames.find(key);
        if (it == m_drag->frames.end())
            return;
        out = out ? out->united(it->second) : it->second;
    };
    unite(QStringLiteral("h:") + group.id);
    for (const Session &m : group.members)
        unite(QStringLiteral("m:") + m.id);
    return out;
}

SessionDrop::Layout SidebarView::dropLayout(MacLink *link) const
{
    SessionDrop::Layout layout;
    if (!link)
        return layout;
    const auto &frames = m_drag->frames;
    const std::optional<QString> &dragging = m_drag->draggingId();
    // The preview names the group and index the dragged card would join under the move decided so
    // far, which is where the placeholder belongs.
    const SessionDrop::Preview preview = SessionDrop::preview(dragging, m_drag->move(), link->sessions());
    // The placeholder's row belongs to the layout: without it a pointer held over the
    // placeholder at a group's end falls outside that group, the move goes, the placeholder
    // with it, and the next pointer event brings both back.
    const auto placeholder = dragging ? frames.find(QStringLiteral("p:") + *dragging) : frames.end();
    for (const SessionGroup &g : groups(link)) {
        // A group without a reported header has no place in the list yet.
        const auto head = frames.find(QStringLiteral("h:") + g.id);
        if (head == frames.end())
            continue;
        SessionDrop::Layout::Group entry;
        entry.id = g.id;
        entry.top = head->second.top();
        for (const Session &m : g.members) {
            const auto f = frames.find(QStringLiteral("m:") + m.id);
            if (f != frames.end())
                entry.cards.push_back({m.id, f->second});
        }
        if (preview.joining && preview.joining->group == g.id && placeholder != frames.end()) {
            // Members without a frame were left out above, so the index can exceed the number of
            // cards. An index of 3 with two cards is cut to 2, which keeps the insertion within
            // the vector.
            const auto at = std::min<qint64>(preview.joining->index, qint64(entry.cards.size()));
            entry.cards.insert(entry.cards.begin() + at, {*dragging, placeholder->second});
        }
        layout.groups.push_back(std::move(entry));
    }
    return layout;
}

std::optional<QString> SidebarView::badgeText(const std::optional<SessionDrop::Move> &move, const std::vector<Session> &sessions)
{
    // No badge is shown without a move, or when the card only changes place inside its current
    // group. A move without a group means the session would stand alone.
    if (!move)
        return std::nullopt;
    if (!move->group)
        return QStringLiteral("Own group");
    const auto dragged = std::find_if(sessions.begin(), sessions.end(), [&](const Session &s) { return s.id == move->sessionId; });
    if (dragged != sessions.end() && dragged->group == move->group)
        return std::nullopt;
    // The dragged session and those that are gone do not count as company. A group of one live
    // session and one gone one therefore reads "Group with" and the live one's name.
    std::vector<Session> others;
    for (const Session &s : sessions)
        if (s.group == move->group && s.id != move->sessionId && s.status != SessionStatus::gone)
            others.push_back(s);
    if (others.size() == 1)
        return QStringLiteral("Group with ") + others.front().name;
    const auto grouped = SessionGroup::groups(others);
    if (grouped.empty())
        return QStringLiteral("Join group");
    return QStringLiteral("Join ") + grouped.front().name();
}

void SidebarView::sessionDragChanged(const Session &session, const QString &key, QPointF start, QPointF current, MacLink *link)
{
    if (!link)
        return;
    if (!m_drag->draggingId()) {
        if (m_drag->draggingGroupId())
            return;
        // The status is taken from the link, not from the session passed in, which may be older. A
        // gone session does not start a drag.
        if (const auto known = link->session(session.id); known && known->status == SessionStatus::gone)
            return;
        // The frames must be measured before the lookup, since the grab is based on the card's own
        // frame. Without one the drag does not begin, and eventFilter notices that.
        updateFrames();
        const auto frame = m_drag->frames.find(key);
        if (frame == m_drag->frames.end())
            return;
        m_drag->setDraggingGroupId(std::nullopt);
        m_drag->setDraggingId(session.id);
        m_drag->begin(frame->second);
        m_drag->track(start);
        // The picture is taken once, at the start. If there is no card the picture stays null and
        // the overlay paints nothing.
        if (SidebarRowButton *c = card(session.id))
            m_overlay->picture = c->grab();
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    }
    if (m_drag->draggingId() != session.id)
        return;
    m_drag->track(current);
    if (!m_drag->start())
        return;
    // Measured again on each move, because scrolling or the placeholder may have shifted the rows
    // since the last one.
    updateFrames();
    // The previous move feeds into the new one twice: directly as an argument, and through
    // dropLayout, which uses it to place the placeholder's row.
    const auto move = SessionDrop::move(session.id, dropLayout(link), m_drag->move(), link->sessions(), current,
                                        m_drag->start()->x());
    if (move != m_drag->move())
        m_drag->setMove(move);
    // The tilt marks a drop that would give the session a group of its own.
    m_overlay->tilted = m_drag->move() && !m_drag->move()->group;
    m_overlay->badge = badgeText(m_drag->move(), link->sessions());
    m_overlay->update();
}

void SidebarView::sessionDragEnded(MacLink *link)
{
    // Without a pending move or a link no session is changed, but the drag state, the copy and the
    // list are still reset.
    const auto move = m_drag->move();
    if (move && link)
        link->moveSession(move->sessionId, move->group, move->index);
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

void SidebarView::groupDragChanged(const SessionGroup &group, QPointF start, QPointF current, MacLink *link)
{
    const std::vector<SessionGroup> listed = groups(link);
    if (!m_drag->draggingGroupId()) {
        if (m_drag->draggingId())
            return;
        // The group is looked up in the current list, so one that has left it since the press
        // cannot start a drag.
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const SessionGroup &g) { return g.id == group.id; });
        if (it == listed.end())
            return;
        // Unlike a session drag, this method measures only when the drag starts. Later calls
        // compare the pointer with these same frames, so groups making room do not shift the
        // result.
        updateFrames();
        const auto frame = groupFrame(*it);
        if (!frame)
            return;
        m_drag->setDraggingGroupId(group.id);
        m_drag->begin(*frame);
        m_drag->track(start);
        // Grabs the whole stack, so the copy shows the header together with the cards under it.
        if (const auto b = m_blocks.find(group.id); b != m_blocks.end())
            m_overlay->picture = b->second->stack->grab();
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    }
    if (m_drag->draggingGroupId() != group.id)
        return;
    m_drag->track(current);
    // Frames as the groups were laid out before this drag moved any of them.
    std::optional<qint64> index;
    qint64 above = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].id == group.id) {
            index = qint64(i);
            continue;
        }
        const auto frame = groupFrame(listed[i]);
        // Counts the other groups whose middle lies above the pointer. A group without a frame is
        // not counted.
        if (frame && frame->center().y() < current.y())
            ++above;
    }
    // The slot counts positions with the dragged group left out. With centers at 100, 200 and 300
    // and the first group dragged, a pointer at 250 gives slot 1. At 150 the count is 0, equal to
    // its own index, so there is no slot and the order stays.
    const std::optional<qint64> slot = index && above == *index ? std::nullopt : std::optional<qint64>(above);
    if (slot != m_drag->groupSlot())
        m_drag->setGroupSlot(slot);
    m_overlay->tilted = false;
    m_overlay->badge.reset();
    m_overlay->update();
}

void SidebarView::groupDragEnded(MacLink *link)
{
    if (!m_drag->draggingGroupId())
        return;
    const QString g = *m_drag->draggingGroupId();
    const auto slot = m_drag->groupSlot();
    std::vector<QString> ids;
    for (const SessionGroup &group : groups(link))
        ids.push_back(group.id);
    if (slot && link) {
        // When the link has no group order, the complete new order is stored locally under the
        // link's id and saved. Otherwise the link is asked to move the group.
        if (!link->groupOrder()) {
            if (GroupOrderStore *orders = m_context->groupOrders()) {
                orders->setOrder(link->id(), GroupOrder {moved(g, *slot, ids)});
                orders->save();
            }
        } else {
            link->moveGroup(g, *slot, ids);
        }
    }
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

void SidebarView::cancelDrag()
{
    // The same cleanup as after a drop, but the pending move or slot is never passed on.
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

QPointF SidebarView::toWindow(QPointF global) const
{
    // Events arrive for different widgets, each with its own local coordinates, so points are
    // converted from global ones to this single space.
    return window()->mapFromGlobal(global);
}

void SidebarView::startPress(QObject *target, QPointF windowPoint)
{
    if (m_press)
        return;
    // The pressed object must itself be a card or a header. Anything else leaves m_press empty and
    // no filter is installed.
    for (const auto &[id, c] : m_cards) {
        if (c == target) {
            m_press = Press {Press::Kind::session, id, windowPoint};
            break;
        }
    }
    if (!m_press)
        for (const auto &[id, b] : m_blocks)
            if (b->header == target) {
                m_press = Press {Press::Kind::group, id, windowPoint};
                break;
            }
    // Filtering the whole application lets moves, the release and Escape be seen whichever widget
    // receives them. finishPress removes the filter again.
    if (m_press)
        qApp->installEventFilter(this);
}

void SidebarView::finishPress(bool commit)
{
    if (!m_press)
        return;
    // Copied and cleared before the drop is carried out, so anything that runs during it finds no
    // press in progress.
    const Press press = *m_press;
    m_press.reset();
    qApp->removeEventFilter(this);
    // The pointer never travelled far enough, so this was a plain click and there is nothing to
    // drop or cancel.
    if (!press.dragging)
        return;
    MacLink *link = m_context->shownLink();
    if (!commit)
        return cancelDrag();
    if (press.kind == Press::Kind::session)
        sessionDragEnded(link);
    else
        groupDragEnded(link);
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && watched != qApp && !m_press)
            startPress(watched, toWindow(e->globalPosition()));
        break;
    }
    case QEvent::MouseMove: {
        if (!m_press || watched == this)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPointF point = toWindow(e->globalPosition());
        if (!m_press->dragging) {
            const QPointF d = point - m_press->start;
            // Straight-line distance from the press: an offset of (3, 4) counts as 5. Below the
            // threshold the press can still end as a click.
            if (std::hypot(d.x(), d.y()) < kDragDistance)
                break;
            m_press->dragging = true;
        }
        MacLink *link = m_context->shownLink();
        if (m_press->kind == Press::Kind::session) {
            if (SidebarRowButton *c = card(m_press->id))
                sessionDragChanged(c->session(), QStringLiteral("m:") + m_press->id, m_press->start, point, link);
        } else {
            // The group is fetched afresh for each move, so the drag works with its current
            // members.
            for (const SessionGroup &g : groups(link))
                if (g.id == m_press->id) {
                    groupDragChanged(g, m_press->start, point, link);
                    break;
                }
        }
        // The calls above may decline to start, for example for a gone session or a missing frame.
        // The press then counts as not dragging, and the next move far enough away tries again.
        if (!m_drag->draggingId() && !m_drag->draggingGroupId())
            m_press->dragging = false;
        return m_press->dragging;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_press && e->button() == Qt::LeftButton) {
            // Read before finishPress clears m_press. Returning true after a drag withholds the
            // release from the widget, so no click follows, while a plain click goes through.
            const bool dragged = m_press->dragging;
            finishPress(true);
            return dragged;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        if (m_press && m_press->dragging && e->key() == Qt::Key_Escape) {
            finishPress(false);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        auto *e = static_cast<QKeyEvent *>(event);
        if (m_press && m_press->dragging && e->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
            // triggering a shortcut, and the KeyPress case relies on that to cancel the drag.
            e->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
