/*
 * Builds the service's status and agent records from JSON objects, key by key, and tells which
 * agents are ready. Decoding nests: a Status reads its Update, which reads its Install, and an
 * Answer reads a list of AgentSetup. Both questions about a list rest on isReady() alone.
 */
#include "Protocol/SetupRecords.h"

#include <QStringList>

#include <algorithm>

namespace quorvel {

using namespace Qt::StringLiterals;
using wire::ObjectReader;

namespace CLIUpdate {

Status::Install Status::Install::decode(const ObjectReader &r)
{
    Install i;
    // Kept as plain text, so a state unknown to this code still decodes.
    i.state = r.required<QString>("state"_L1);
    i.version = r.required<QString>("version"_L1);
    i.error = r.optional<QString>("error"_L1);
    i.retryAt = r.optional<QString>("retryAt"_L1);
    i.command = r.optional<QString>("command"_L1);
    return i;
}

Status::Update Status::Update::decode(const ObjectReader &r)
{
    Update u;
    // No key of an update is required, so whoever uses one must expect each field to be empty.
    u.installed = r.optional<QString>("installed"_L1);
    u.latest = r.optional<QString>("latest"_L1);
    u.method = r.optional<QString>("method"_L1);
    u.install = plainjson::optionalRecord<Install>(r, "install"_L1);
    u.restarts = r.optional<bool>("restarts"_L1);
    return u;
}

Status Status::decode(const ObjectReader &r)
{
    Status s;
    s.version = r.required<QString>("version"_L1);
    s.update = plainjson::optionalRecord<Update>(r, "update"_L1);
    s.pairingPause = plainjson::optionalRecord<PausedPairing::Status>(r, "pairingPause"_L1);
    return s;
}

} // namespace CLIUpdate

AgentSetup AgentSetup::decode(const ObjectReader &r)
{
    AgentSetup a;
    a.kind = r.required<QString>("kind"_L1);
    a.name = r.required<QString>("name"_L1);
    a.installed = r.required<bool>("installed"_L1);
    // Stays empty when not reported; isReady() then counts an installed agent as ready.
    a.signedIn = r.optional<bool>("signedIn"_L1);
    a.install = r.required<QString>("install"_L1);
    a.signIn = r.required<QString>("signIn"_L1);
    return a;
}

bool AgentSetup::anyReady(const std::vector<AgentSetup> &list)
{
    return std::any_of(list.begin(), list.end(), [](const AgentSetup &a) { return a.isReady(); });
}

std::optional<QString> AgentSetup::readyPhrase(const std::vector<AgentSetup> &list)
{
    QStringList names;
    for (const AgentSetup &a : list)
        if (a.isReady())
            names << a.name;
    if (names.isEmpty())
        return std::nullopt;
    if (names.size() == 1)
        return names.first();
    // Taking the last name off first leaves the rest for the commas: A, B, C becomes "A, B" and
    // then "A, B and C". With two names the join yields just the first, without a comma.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

AgentSetup::Answer AgentSetup::Answer::decode(const ObjectReader &r)
{
    return {plainjson::requiredRecords<AgentSetup>(r, "agents"_L1)};
}

} // namespace quorvel
