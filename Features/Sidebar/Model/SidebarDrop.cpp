/*
 * Works out where a dragged session would land and what the sidebar shows meanwhile.
 * SessionDrop::move turns a pointer position and the measured layout into a Move, and preview
 * turns that Move into what to draw; moveOnto and moveIntoGroup reach a Move from a named target
 * without geometry. A Move without a group means leaving the group, and one without an index names
 * no position in it. SessionDragState holds the values of a running drag: begin resets them, track
 * fills in the positions and end clears them.
 */
#include "Features/Sidebar/Model/SidebarDrop.h"

#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Protocol/Observation.h"
#include "Protocol/WireCoding.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace Qt::StringLiterals;

// ---- payload -------------------------------------------------------------------------------

QByteArray SessionDragItem::toJson() const
{
    wire::ObjectWriter w;
    w.put("sessionId"_L1, sessionId);
    w.put("tool"_L1, tool);
    w.put("toolGroup"_L1, toolGroup);
    return wire::serialize(w.take());
}

std::optional<SessionDragItem> SessionDragItem::fromJson(const QByteArray &json)
{
    try {
        const QJsonObject o = wire::parseObject(json);
        wire::Path root;
        wire::ObjectReader r(o, root);
        SessionDragItem item;
        // Each field is read as optional, so an absent one does not reject the whole item.
        item.sessionId = r.optional<QString>("sessionId"_L1);
        item.tool = r.optional<QString>("tool"_L1);
        item.toolGroup = r.optional<QString>("toolGroup"_L1);
        return item;
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

// ---- landing places ------------------------------------------------------------------------

namespace SessionDrop {

namespace {

const Session *firstWithId(const QString &id, const std::vector<Session> &sessions)
{
    for (const Session &s : sessions)
        if (s.id == id)
            return &s;
    return nullptr;
}

Move leave(const QString &id)
{
    return Move {id, std::nullopt, std::nullopt};
}

} // namespace

const Session *liveSession(const QString &id, const std::vector<Session> &sessions)
{
    // Tests liveness inside the loop, so a gone session does not hide a live one with the same id.
    for (const Session &s : sessions)
        if (s.id == id && isLive(s))
            return &s;
    return nullptr;
}

bool hasCompanion(const QString &id, const std::vector<Session> &sessions)
{
    const Session *s = liveSession(id, sessions);
    if (!s || !s->group)
        return false;
    return groupHasOther(*s->group, id, sessions);
}

std::vector<Session> members(const QString &group, const std::vector<Session> &sessions)
{
    std::vector<Session> out;
    // Gone sessions are included, so positions in this list count them too.
    for (const Session &s : sessions)
        if (s.group && *s.group == group)
            out.push_back(s);
    sortByMemberOrder(out);
    return out;
}

bool groupHasOther(const QString &group, const QString &besides, const std::vector<Session> &sessions)
{
    return std::any_of(sessions.begin(), sessions.end(), [&](const Session &s) {
        return s.id != besides && isLive(s) && s.group && *s.group == group;
    });
}

// Tries leaving the group first, then the groups under the pointer, then the single rows. No
// result means that dropping here changes nothing.
std::optional<Move> move(const QString &dragging, const Layout &layout, const std::optional<Move> &current,
                         const std::vector<Session> &sessions, QPointF location, double startX)
{
    const Session *s = liveSession(dragging, sessions);
    if (!s || !s->group)
        return std::nullopt;
    const QString own = *s->group;
    const double x = location.x();
    const double y = location.y();

    const bool shared = hasCompanion(dragging, sessions);
    std::optional<Move> fallback;
    // Only a session that shares its group with another live one can leave it. Leaving is then
    // also the answer when the pointer is over no group or row that decides otherwise.
    if (shared) {
        if (std::abs(x - startX) > kLeaveDistance)
            return leave(dragging);
        // The zone starts 6 above its top and has no lower limit, so any point further down within
        // its width counts.
        if (const auto &zone = layout.zone; zone && zone->top() - 6 <= y && zone->left() <= x && x <= zone->right())
            return leave(dragging);
        fallback = leave(dragging);
    }

    for (const Layout::Group &entry : layout.groups) {
        // A group reaches from its top to 8 below its last card, which relies on the cards being
        // listed from top to bottom.
        if (entry.cards.empty() || y < entry.top || y > entry.cards.back().frame.bottom() + 8)
            continue;
        // Counts the cards whose centre lies above the pointer, without the dragged one. With
        // centres at 20, 60 and 100, the first card dragged and y = 70, only the card at 60 counts
        // and the index is 1.
        qint64 index = 0;
        for (const Layout::Row &card : entry.cards)
            if (card.id != dragging && card.frame.center().y() < y)
                ++index;
        if (entry.id == own) {
            const std::vector<Session> mine = members(own, sessions);
            // The session already stands at that index, so there is nothing to move.
            if (index < qint64(mine.size()) && mine[size_t(index)].id == dragging)
                return std::nullopt;
            return Move {dragging, own, index};
        }
        // A group with no other live session cannot be joined; the search goes on to the next
        // entry.
        if (groupHasOther(entry.id, dragging, sessions))
            return Move {dragging, entry.id, index};
    }

    const auto row = std::find_if(layout.singles.begin(), layout.singles.end(), [&](const Layout::Row &r) {
        return r.frame.top() <= y && y <= r.frame.bottom();
    });
    if (row == layout.singles.end())
        return fallback;
    // Over the dragged session's own row the move in force is kept, so hovering there does not
    // change the outcome.
    if (row->id == dragging)
        return current;
    if (shared)
        return fallback;
    // A single row can be joined only through a named group different from the dragged session's
    // own.
    const Session *target = firstWithId(row->id, sessions);
    if (!target || !target->group || *target->group == own)
        return std::nullopt;
    if (groupHasOther(*target->group, dragging, sessions))
        return Move {dragging, *target->group, std::nullopt};
    return std::nullopt;
}

Preview preview(const std::optional<QString> &dragging, const std::optional<Move> &move, const std::vector<Session> &sessions)
{
    if (!dragging)
        return Preview {sessions, std::nullopt, false, std::nullopt};
    if (!move)
        return Preview {sessions, dragging, false, std::nullopt};
    if (!move->group)
        return Preview {sessions, dragging, true, std::nullopt};
    const Session *s = firstWithId(*dragging, sessions);
    // Within its own group the session is shown already moved; for another group the list stays as
    // it is and only the joining position is reported.
    if (s && s->group == move->group)
        return Preview {placing(*dragging, *move->group, move->index, sessions), dragging, false, std::nullopt};
    const qint64 n = std::count_if(sessions.begin(), sessions.end(),
                                   [&](const Session &x) { return x.group && *x.group == *move->group; });
    // A missing or too large index means the end: with three members, both none and 5 give 3.
    const qint64 at = std::min(move->index.value_or(n), n);
    return Preview {sessions, dragging, false, Preview::Join {*move->group, at}};
}

std::optional<Move> moveOnto(const QString &dropped, const QString &target, const std::vector<Session> &sessions)
{
    if (dropped == target)
        return std::nullopt;
    const Session *d = firstWithId(dropped, sessions);
    const Session *t = firstWithId(target, sessions);
    if (!d || !t || !isLive(*d) || !isLive(*t) || !t->group)
        return std::nullopt;
    const std::vector<Session> group = SessionGroup::membersOf(target, sessions);
    const auto at = std::find_if(group.begin(), group.end(), [&](const Session &s) { return s.id == target; });
    if (at == group.end())
        return std::nullopt;
    // The index is the target's place among all members, gone ones and the dropped session
    // included.
    return Move {dropped, *t->group, qint64(at - group.begin())};
}

std::optional<Move> moveIntoGroup(const QString &dropped, const QString &group, const std::vector<Session> &sessions)
{
    const Session *d = firstWithId(dropped, sessions);
    if (!d || !isLive(*d))
        return std::nullopt;
    if (groupKey(*d) == group)
        return std::nullopt;
    // Compares the group itself, not groupKey, because an ungrouped session's key is just its own
    // id and names no group to join.
    const bool joinable = std::any_of(sessions.begin(), sessions.end(),
                                      [&](const Session &s) { return isLive(s) && s.group && *s.group == group; });
    if (!joinable)
        return std::nullopt;
    return Move {dropped, group, std::nullopt};
}

} // namespace SessionDrop

// ---- badge ---------------------------------------------------------------------------------

QPointF dragBadgeCenter(double badgeWidth, double finger, double cardTop, double width)
{
    // Keeps the badge 8 inside both edges, or centres it when it does not fit. A badge of 100 in a
    // width of 300 has its centre held between 58 and 242; in a width of 100 it sits at 50.
    const double half = badgeWidth * 0.5 + 8;
    const double x = 2 * half > width ? width * 0.5 : std::min(width - half, std::max(finger, half));
    return QPointF(x, cardTop - 16);
}

// ---- drag state ----------------------------------------------------------------------------

SessionDragState::SessionDragState(QObject *parent) : QObject(parent) {}

void SessionDragState::setDraggingId(std::optional<QString> id)
{
    setIfChanged(m_draggingId, std::move(id), this, &SessionDragState::draggingIdChanged);
}
void SessionDragState::setStart(std::optional<QPointF> p)
{
    setIfChanged(m_start, p, this, &SessionDragState::startChanged);
}
void SessionDragState::setLocation(std::optional<QPointF> p)
{
    setIfChanged(m_location, p, this, &SessionDragState::locationChanged);
}
void SessionDragState::setGrab(std::optional<Grab> grab)
{
    setIfChanged(m_grab, grab, this, &SessionDragState::grabChanged);
}
void SessionDragState::setMove(std::optional<SessionDrop::Move> move)
{
    setIfChanged(m_move, std::move(move), this, &SessionDragState::moveChanged);
}
void SessionDragState::setDraggingGroupId(std::optional<QString> id)
{
    setIfChanged(m_draggingGroupId, std::move(id), this, &SessionDragState::draggingGroupIdChanged);
}
void SessionDragState::setGroupSlot(std::optional<qint64> slot)
{
    setIfChanged(m_groupSlot, slot, this, &SessionDragState::groupSlotChanged);
}

// Leaves both dragged ids alone, so setting one is up to the caller. The frame must be in place
// before the first track, which measures the grab against it.
void SessionDragState::begin(const QRectF &frame)
{
    rowFrame = frame;
    setStart(std::nullopt);
    setLocation(std::nullopt);
    setGrab(std::nullopt);
    setMove(std::nullopt);
    setGroupSlot(std::nullopt);
}

void SessionDragState::track(QPointF p)
{
    // A position that arrives with nothing dragged, such as after end, is ignored.
    if (!m_draggingId && !m_draggingGroupId)
        return;
    if (!m_start) {
        setStart(p);
        // The first position is clamped to the row, so the grab offset stays within it: for a row
        // from 10 to 110, x = 130 gives 100 and x = 5 gives 0. The inner max keeps the upper bound
        // from falling below the lower, which std::clamp requires.
        const double dx = std::clamp(p.x(), rowFrame.left(), std::max(rowFrame.left(), rowFrame.right())) - rowFrame.left();
        const double dy = std::clamp(p.y(), rowFrame.top(), std::max(rowFrame.top(), rowFrame.bottom())) - rowFrame.top();
        setGrab(Grab {QSizeF(dx, dy), rowFrame.size()});
    }
    // Set last, so whoever reacts to the first location finds the start and the grab already
    // there.
    setLocation(p);
}

void SessionDragState::end()
{
    // Unlike begin, this also clears both ids, after which track ignores positions; rowFrame keeps
    // its value until the next begin.
    setDraggingId(std::nullopt);
    setDraggingGroupId(std::nullopt);
    setStart(std::nullopt);
    setLocation(std::nullopt);
    setGrab(std::nullopt);
    setMove(std::nullopt);
    setGroupSlot(std::nullopt);
}

} // namespace quorvel
