/*
 * Answers, for one box at a time, which mark it should draw during a drag. Each query first
 * compares the group and then the target's kind and box, so a box that is not the target gets none
 * or false.
 */
#include "Features/Toolbox/Model/ToolDrag.h"

namespace quorvel {

bool ToolDragPayload::operator==(const ToolDragPayload &other) const
{
    if (kind != other.kind)
        return false;
    return kind == Kind::tab ? tab == other.tab : url == other.url;
}

std::optional<qsizetype> ToolDrag::stripIndex(const BoxRef &box, const QString &group) const
{
    if (targetGroup != group || refused || overGroup || !target)
        return std::nullopt;
    if (target->kind != ToolDropTarget::Kind::strip || target->ref != box)
        return std::nullopt;
    return target->index;
}

std::optional<BoxAxis> ToolDrag::splitAxis(const BoxRef &box, const QString &group) const
{
    if (targetGroup != group || refused || !target)
        return std::nullopt;
    if (target->kind != ToolDropTarget::Kind::split || target->ref != box)
        return std::nullopt;
    return target->axis;
}

bool ToolDrag::isRefused(const BoxRef &box, const QString &group) const
{
    if (targetGroup != group || !refused || overGroup || !target)
        return false;
    // A new window belongs to no existing box, so its refusal is not shown on one.
    return target->kind != ToolDropTarget::Kind::newWindow && target->ref == box;
}

} // namespace quorvel
