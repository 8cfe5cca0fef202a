#pragma once

// Asking a removed computer's service to forget this application's pairing, over one
// short-lived connection: welcome, "unpair", "unpaired", or give up when the time runs out.

#include "Connection/ConnectionTimings.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Endpoint.h"
#include "Protocol/PairingRecords.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <vector>

namespace quorvel {

// The routes and token come from the computer's pairing record, local network first. The
// result is false when the service confirmed that it no longer holds the pairing (it answered
// "unpaired", or refused the token as unauthorized), true in every other outcome. The time-out
// covers the whole call and keeps counting while the machine sleeps. Nothing outlives the call.
QCoro::Task<bool> unpairComputer(PairedDaemon daemon, ClientInfo client, std::chrono::milliseconds timeout);

// The same over given routes; the connection's waits come from timings.
QCoro::Task<bool> unpairComputer(std::vector<ConnectionRoute> routes, QString token, ClientInfo client,
                                 std::chrono::milliseconds timeout, ConnectionTimings timings = {});

} // namespace quorvel
