#pragma once

// The person's session commands a link carries (answer a prompt, end a session, move a session
// or a group, rename a group). None carries an id: the service refuses one with an error whose
// ref is the command's wire type, and takes one by sending what it changed. It answers in the
// order it was asked, so each command sent waits until a frame shows it done or a refusal of
// its kind comes while it is the oldest of its kind still waiting. A refusal of a kind no
// command waits for is no failure of the person's.

#include <QMetaType>
#include <QString>

#include <optional>

namespace quorvel {

enum class LinkCommand { answer, endSession, moveSession, moveGroup, renameGroup };

// Who asked for a command: the person, whose failure is theirs to read, or the application
// itself, whose failure nobody waits to hear of.
enum class CommandAsker { person, application };

// The command's wire type, which its refusal names as ref.
QString wireType(LinkCommand command);
// The command a refusal's ref names, if it names one.
std::optional<LinkCommand> linkCommandOf(const QString &ref);

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::LinkCommand)
