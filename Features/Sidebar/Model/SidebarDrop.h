#pragma once

// Dragging sessions in the sidebar: the payload that travels between rows, headers and panes,
// the live state of a drag, and the rules that turn the pointer's place, or a drop on a row or
// a group header, into a move that the computer's link carries out. Points and frames are in
// the window's coordinates.

#include "Features/Sidebar/Model/SessionGroups.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// A dragged session carries sessionId; a dragged tool tab carries tool (the tab in its own
// text form: the tool's name, or the name, a colon and the tab's id) and toolGroup.
struct SessionDragItem {
    static inline const QString mimeType = QStringLiteral("com.tarnwickley.quorvel.session");

    std::optional<QString> sessionId;
    std::optional<QString> tool;
    std::optional<QString> toolGroup;

    bool operator==(const SessionDragItem &) const = default;

    // One JSON object; absent values are left out.
    QByteArray toJson() const;
    // Each key may be absent or null; anything else that does not read gives nothing.
    static std::optional<SessionDragItem> fromJson(const QByteArray &json);
};

namespace SessionDrop {

// Into group at position index among its sessions; no group: a group of its own; no index: at
// the end.
struct Move {
    QString sessionId;
    std::optional<QString> group;
    std::optional<qint64> index;
    bool operator==(const Move &) const = default;
};

struct Layout {
    struct Row {
        QString id;
        QRectF frame;
        bool operator==(const Row &) const = default;
    };
    struct Group {
        QString id;
        double top = 0; // the header's top edge
        std::vector<Row> cards; // in display order
        bool operator==(const Group &) const = default;
    };
    std::vector<Group> groups; // in display order
    std::vector<Row> singles; // sessions shown alone
    std::optional<QRectF> zone; // the area that takes a session out of its group
    bool operator==(const Layout &) const = default;
};

struct Preview {
    struct Join {
        QString group;
        qint64 index = 0;
        bool operator==(const Join &) const = default;
    };
    std::vector<Session> sessions;
    std::optional<QString> placeholder;
    bool leaving = false;
    std::optional<Join> joining;
    bool operator==(const Preview &) const = default;
};

// How far sideways a session is pulled before it leaves its group.
inline constexpr double kLeaveDistance = 90;

const Session *liveSession(const QString &id, const std::vector<Session> &sessions);
bool hasCompanion(const QString &id, const std::vector<Session> &sessions);
std::vector<Session> members(const QString &group, const std::vector<Session> &sessions);
bool groupHasOther(const QString &group, const QString &besides, const std::vector<Session> &sessions);

// Where the dragged session would land with the pointer at location.
std::optional<Move> move(const QString &dragging, const Layout &layout, const std::optional<Move> &current,
                         const std::vector<Session> &sessions, QPointF location, double startX);

// What the sidebar shows while a session is dragged.
Preview preview(const std::optional<QString> &dragging, const std::optional<Move> &move, const std::vector<Session> &sessions);

// Dropped on a session's row or pane: the session takes that session's place in its group.
std::optional<Move> moveOnto(const QString &dropped, const QString &target, const std::vector<Session> &sessions);
// Dropped on a group's header: at the end of that group.
std::optional<Move> moveIntoGroup(const QString &dropped, const QString &group, const std::vector<Session> &sessions);

} // namespace SessionDrop

namespace GroupDrop {
struct Entry {
    QString id;
    QRectF frame;
    bool operator==(const Entry &) const = default;
};
} // namespace GroupDrop

// Where the badge above a dragged card is centred: it follows the pointer sideways, keeps 8
// points from both edges, is centred when it does not fit, and sits 16 points above the card.
QPointF dragBadgeCenter(double badgeWidth, double finger, double cardTop, double width);

// The live state of a drag in the sidebar. Equal writes notify nobody.
class SessionDragState : public QObject {
    Q_OBJECT

public:
    struct Grab {
        QSizeF offset; // from the row's top-left corner
        QSizeF size; // the row's
        bool operator==(const Grab &) const = default;
    };

    explicit SessionDragState(QObject *parent = nullptr);

    const std::optional<QString> &draggingId() const { return m_draggingId; }
    void setDraggingId(std::optional<QString> id);
    const std::optional<QPointF> &start() const { return m_start; }
    void setStart(std::optional<QPointF> p);
    const std::optional<QPointF> &location() const { return m_location; }
    void setLocation(std::optional<QPointF> p);
    const std::optional<Grab> &grab() const { return m_grab; }
    void setGrab(std::optional<Grab> grab);
    const std::optional<SessionDrop::Move> &move() const { return m_move; }
    void setMove(std::optional<SessionDrop::Move> move);
    const std::optional<QString> &draggingGroupId() const { return m_draggingGroupId; }
    void setDraggingGroupId(std::optional<QString> id);
    const std::optional<qint64> &groupSlot() const { return m_groupSlot; }
    void setGroupSlot(std::optional<qint64> slot);

    // Not observed: the sidebar's latest row and header frames, under its own keys.
    std::map<QString, QRectF> frames;
    // Not observed: the frame of the row or header being dragged.
    QRectF rowFrame;

    void begin(const QRectF &rowFrame);
    void track(QPointF point);
    void end();

signals:
    void draggingIdChanged();
    void startChanged();
    void locationChanged();
    void grabChanged();
    void moveChanged();
    void draggingGroupIdChanged();
    void groupSlotChanged();

private:
    std::optional<QString> m_draggingId;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_location;
    std::optional<Grab> m_grab;
    std::optional<SessionDrop::Move> m_move;
    std::optional<QString> m_draggingGroupId;
    std::optional<qint64> m_groupSlot;
};

} // namespace quorvel
