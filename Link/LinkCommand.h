#pragma once

// The person's session commands a link carries (answer a prompt, end a session, move a session
// or a group, rename a group). None carries an id: the service refuses one with an error whose
// ref is the command's wire type, so the link waits for a refusal of each command it sent, kind
// by kind, oldest first. A refusal of a kind no command waits for is no failure of the person's.

#include <QMetaType>
#include <QString>

#include <optional>

namespace quorvel {

enum class LinkCommand { answer, endSession, moveSession, moveGroup, renameGroup };

// The command's wire type, which its refusal names as ref.
QString wireType(LinkCommand command);
// The command a refusal's ref names, if it names one.
std::optional<LinkCommand> linkCommandOf(const QString &ref);

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::LinkCommand)
