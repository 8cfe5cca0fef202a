/*
 * Translates link commands to their wire names and back through one table, so both directions
 * agree.
 */
#include "Link/LinkCommand.h"

#include <array>
#include <utility>

namespace quorvel {

namespace {

constexpr std::array<std::pair<LinkCommand, const char *>, 5> kWireTypes {{
    {LinkCommand::answer, "prompt.answer"},
    {LinkCommand::endSession, "session.kill"},
    {LinkCommand::moveSession, "session.group"},
    {LinkCommand::moveGroup, "group.move"},
    {LinkCommand::renameGroup, "group.rename"},
}};

} // namespace

QString wireType(LinkCommand command)
{
    for (const auto &[kind, type] : kWireTypes)
        if (kind == command)
            return QString::fromLatin1(type);
    // A command without a row gives an empty string, so a new one needs its row and a larger array
    // size.
    return {};
}

std::optional<LinkCommand> linkCommandOf(const QString &ref)
{
    // The match is exact and case-sensitive; other refs give none.
    for (const auto &[kind, type] : kWireTypes)
        if (ref == QLatin1String(type))
            return kind;
    return std::nullopt;
}

} // namespace quorvel
