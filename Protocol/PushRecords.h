/*
 * Declares two pairs of records, each a registration and the state that answers it, along with the
 * enums they share. An enum's wire words sit in a table beside it, and a wireNames overload hands
 * out that table.
 */
#pragma once

// Push and board registrations with a computer's service, and the service's answers.
// Read strictly: every key is required and one unknown word fails the whole record.

#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace quorvel {

enum class PushEnvironment { production, sandbox };
// The size is written out, so a new enumerator needs both a larger count and an entry. Raising the
// count alone would leave a last pair with a null name.
inline constexpr std::array<std::pair<PushEnvironment, const char *>, 2> kPushEnvironmentNames {{
    {PushEnvironment::production, "production"},
    {PushEnvironment::sandbox, "sandbox"},
}};
// The parameter is unnamed because only its type matters: it selects the overload for this enum.
constexpr auto wireNames(PushEnvironment) { return std::span(kPushEnvironmentNames); }

struct PushRegistration {
    QString provider;
    QString deviceToken;
    // The default serves records built in code; decode replaces it or fails.
    PushEnvironment environment = PushEnvironment::production;
    QString topic;
    QString key;
    // Uses the session's own enum, so a word added to WaitingFor is accepted here too. Order
    // counts in operator==: {answer, done} differs from {done, answer}.
    std::vector<WaitingFor> events;

    static PushRegistration decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PushRegistration &) const = default;
};

// Starts as unregistered with delivery off, so a state not yet filled in claims nothing.
struct PushState {
    enum class Delivery { gateway, off };

    bool registered = false;
    Delivery delivery = Delivery::off;
    std::vector<WaitingFor> events;

    static PushState decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PushState &) const = default;
};

// Stands after PushState because the nested Delivery must be declared before the table can name
// it.
inline constexpr std::array<std::pair<PushState::Delivery, const char *>, 2> kPushDeliveryNames {{
    {PushState::Delivery::gateway, "gateway"},
    {PushState::Delivery::off, "off"},
}};
constexpr auto wireNames(PushState::Delivery) { return std::span(kPushDeliveryNames); }

struct BoardRegistration {
    QString provider;
    QString pushToken;
    PushEnvironment environment = PushEnvironment::production;
    QString topic;

    static BoardRegistration decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const BoardRegistration &) const = default;
};

// Borrows Delivery from PushState, which must therefore come first. Its decode fills the members
// by position, so keep their order.
struct BoardRegistrationState {
    bool registered = false;
    PushState::Delivery delivery = PushState::Delivery::off;

    static BoardRegistrationState decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const BoardRegistrationState &) const = default;
};

} // namespace quorvel
