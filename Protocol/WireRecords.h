#pragma once

// Records of single exchanges with a service or the relay: presence, the sealed channel's
// hello, pairing, the agent browser's commands and results, uploaded files, error codes.
// No field here is lenient.

#include "Protocol/DaemonInfo.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// A paired computer's service as the relay sees it.
struct Presence {
    QString id;
    QString name;
    QString version;
    bool online = false;
    std::optional<QDateTime> since;
    QDateTime lastSeen;
    std::optional<QString> publicIp;
    std::vector<QString> localIps;

    static Presence decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Presence &) const = default;
};

// One side's first message of a sealed channel.
struct E2EHello {
    qint64 e2e = 1;
    // The sender's ephemeral X25519 public key, base64.
    QString e;

    static E2EHello decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const E2EHello &) const = default;
};

struct PairResponse {
    QString token;
    DaemonInfo daemon;

    static PairResponse decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PairResponse &) const = default;
};

// A command for the browser tab an agent session drives.
struct BrowserCommand {
    QString id;
    QString sessionId;
    // "open", "eval", "screenshot", "release", "close", or one this build does not know.
    QString action;
    std::optional<QString> url;
    std::optional<QString> script;

    // The failure message answering an action this build does not know.
    static QString unknownActionMessage(const QString &action);

    static BrowserCommand decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const BrowserCommand &) const = default;
};

struct BrowserResult {
    QString id;
    bool ok = false;
    std::optional<QString> message;
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<QString> value;
    // A picture of the tab, base64, of media type `mime`.
    std::optional<QString> image;
    std::optional<QString> mime;

    static BrowserResult decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const BrowserResult &) const = default;
};

// A service's confirmation that it stored an uploaded file.
struct AttachmentSaved {
    QString id;
    QString sessionId;
    QString path;
    qint64 bytes = 0;

    static AttachmentSaved decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const AttachmentSaved &) const = default;
};

enum class ErrorCode {
    unauthorized,
    unsupportedProtocol,
    badFrame,
    unknownSession,
    tmuxFailed,
    internalError,
    invalidCode,
    tooManyAttempts,
    providerFailed,
};
inline constexpr std::array<std::pair<ErrorCode, const char *>, 9> kErrorCodeNames {{
    {ErrorCode::unauthorized, "unauthorized"},
    {ErrorCode::unsupportedProtocol, "unsupported_protocol"},
    {ErrorCode::badFrame, "bad_frame"},
    {ErrorCode::unknownSession, "unknown_session"},
    {ErrorCode::tmuxFailed, "tmux_failed"},
    {ErrorCode::internalError, "internal"},
    {ErrorCode::invalidCode, "invalid_code"},
    {ErrorCode::tooManyAttempts, "too_many_attempts"},
    {ErrorCode::providerFailed, "provider_failed"},
}};
constexpr auto wireNames(ErrorCode) { return std::span(kErrorCodeNames); }

// The error frame's code: missing, not text, or unknown reads as internalError.
ErrorCode lenientErrorCode(const wire::ObjectReader &r, QLatin1StringView key);

} // namespace quorvel
