/*
 * Reads and writes the registrations for pushes and boards and the states that answer them. All
 * fields go through required(), so a decode either fills the whole record or fails, and a caller
 * never sees one half read. Enum fields travel as the words in their name tables.
 */
#include "Protocol/PushRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

PushRegistration PushRegistration::decode(const wire::ObjectReader &r)
{
    PushRegistration p;
    p.provider = r.required<QString>("provider"_L1);
    p.deviceToken = r.required<QString>("deviceToken"_L1);
    p.environment = r.required<PushEnvironment>("environment"_L1);
    p.topic = r.required<QString>("topic"_L1);
    p.key = r.required<QString>("key"_L1);
    // The words are those of WaitingFor: ["answer", "done"] reads, while ["answer", "later"] fails
    // the registration.
    p.events = r.required<std::vector<WaitingFor>>("events"_L1);
    return p;
}

void PushRegistration::encode(wire::ObjectWriter &w) const
{
    w.put("provider"_L1, provider);
    w.put("deviceToken"_L1, deviceToken);
    w.put("environment"_L1, environment);
    w.put("topic"_L1, topic);
    w.put("key"_L1, key);
    w.put("events"_L1, events);
}

PushState PushState::decode(const wire::ObjectReader &r)
{
    PushState s;
    s.registered = r.required<bool>("registered"_L1);
    s.delivery = r.required<Delivery>("delivery"_L1);
    s.events = r.required<std::vector<WaitingFor>>("events"_L1);
    return s;
}

void PushState::encode(wire::ObjectWriter &w) const
{
    w.put("registered"_L1, registered);
    w.put("delivery"_L1, delivery);
    w.put("events"_L1, events);
}

// Differs from PushRegistration in its keys: the token is under "pushToken", not "deviceToken",
// and there is no key or event list.
BoardRegistration BoardRegistration::decode(const wire::ObjectReader &r)
{
    BoardRegistration b;
    b.provider = r.required<QString>("provider"_L1);
    b.pushToken = r.required<QString>("pushToken"_L1);
    b.environment = r.required<PushEnvironment>("environment"_L1);
    b.topic = r.required<QString>("topic"_L1);
    return b;
}

void BoardRegistration::encode(wire::ObjectWriter &w) const
{
    w.put("provider"_L1, provider);
    w.put("pushToken"_L1, pushToken);
    w.put("environment"_L1, environment);
    w.put("topic"_L1, topic);
}

BoardRegistrationState BoardRegistrationState::decode(const wire::ObjectReader &r)
{
    // Filled by position, so the order must follow the struct's members. Braces evaluate left to
    // right, so "registered" is read first and its failure is the one reported when both are bad.
    return {r.required<bool>("registered"_L1), r.required<PushState::Delivery>("delivery"_L1)};
}

void BoardRegistrationState::encode(wire::ObjectWriter &w) const
{
    w.put("registered"_L1, registered);
    w.put("delivery"_L1, delivery);
}

} // namespace quorvel
