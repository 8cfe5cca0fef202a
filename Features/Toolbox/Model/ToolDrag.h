#pragma once

// The tool tab (or a browser page's address) being dragged by hand, and where a release now
// would put it. The application state keeps one while the button is down and recomputes its
// target on every pointer move; strips and pages draw their marks from the three queries.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// What is dragged: a tool tab of the drag's group, or the address of a page a browser shows.
struct ToolDragPayload {
    enum class Kind { tab, address };
    Kind kind = Kind::tab;
    ToolTab tab;
    QUrl url;

    static ToolDragPayload ofTab(ToolTab tab) { return {Kind::tab, std::move(tab), {}}; }
    static ToolDragPayload ofAddress(QUrl url) { return {Kind::address, {}, std::move(url)}; }
    bool isTab() const { return kind == Kind::tab; }
    // Only the payload of the case counts.
    bool operator==(const ToolDragPayload &other) const;
};

struct ToolDrag {
    QString group;
    ToolDragPayload payload;
    // The box holding the dragged tab (for an address: the browser tab showing it).
    BoxRef from;
    // What the ghost shows.
    QString title;
    Tool tool = Tool::browser;
    // Where a release now would put it; none when a release would do nothing.
    std::optional<ToolDropTarget> target;
    std::optional<QString> targetGroup;
    // Why a release now would be refused; none when it would be accepted.
    std::optional<QString> refused;
    // The group whose sidebar block is under the pointer.
    std::optional<QString> overGroup;
    bool operator==(const ToolDrag &) const = default;

    // Where this box's strip draws its insertion mark; none unless the drag would go into it
    // and is neither refused nor over a sidebar group.
    std::optional<qsizetype> stripIndex(const BoxRef &box, const QString &group) const;
    // The axis along which this box's page draws its split highlight.
    std::optional<BoxAxis> splitAxis(const BoxRef &box, const QString &group) const;
    // The drag would go into this box's strip or beside it, and is refused.
    bool isRefused(const BoxRef &box, const QString &group) const;
};

} // namespace quorvel
