#pragma once

// Records of pairing with a service: the stored record of a paired service, a parsed pairing
// link, the local service's pairing code and wrong-code pause, and the failures of a pairing
// attempt with the sentence the person reads for each.

#include "Protocol/DaemonInfo.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// The local service's answers are only ever read, so their nested records have no encoding
// and are read through these rather than through the wire coding's record traits.
namespace plainjson {

template <class T>
std::optional<T> optionalRecord(const wire::ObjectReader &r, QLatin1StringView key)
{
    const auto object = r.optional<QJsonObject>(key);
    if (!object)
        return std::nullopt;
    const wire::Path path(&r.path(), key);
    const wire::ObjectReader inner(*object, path);
    return T::decode(inner);
}

template <class T>
std::vector<T> requiredRecords(const wire::ObjectReader &r, QLatin1StringView key)
{
    const auto objects = r.required<std::vector<QJsonObject>>(key);
    const wire::Path path(&r.path(), key);
    std::vector<T> out;
    out.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const wire::Path itemPath(&path, qsizetype(i));
        const wire::ObjectReader inner(objects[i], itemPath);
        out.push_back(T::decode(inner));
    }
    return out;
}

} // namespace plainjson

// One paired service: everything needed to reach it again and to prove the pairing.
struct PairedDaemon {
    QString id;
    QString name;
    QString host;
    qint64 port = 0;
    QString token;
    // The service's static X25519 public key, base64.
    std::optional<QString> key;
    std::optional<RelayInfo> relay;
    // True: the service takes only sealed channels, so no plain route is tried.
    std::optional<bool> e2e;
    std::optional<QString> os;

    // Required: id, name, host, port (a whole number), token; null optionals read as absent.
    static PairedDaemon decode(const wire::ObjectReader &r);
    // Present fields only, never null.
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PairedDaemon &) const = default;
};

// A pairing link as a service mints it: "quorvel://pair?" and its query.
struct PairingOffer {
    enum class Problem {
        notAnOffer, // not a pairing link at all
        unknownVersion, // a pairing link of a version this application does not know
        badOffer, // a known version with a missing or malformed field
    };

    QString id;
    QString name;
    // Standard base64 with padding of the 32-byte key, whatever form the link used.
    QString key;
    // 22 characters of the base64url alphabet.
    QString secret;
    // At most four, in link order; may be empty.
    QStringList hosts;
    qint64 port = 0;
    std::optional<RelayInfo> relay;

    // The offer, or the first problem found. Pure.
    static std::variant<PairingOffer, Problem> parse(QStringView link);
    bool operator==(const PairingOffer &) const = default;
};

// Milliseconds since 1970 (as the local service writes its times) to an instant.
QDateTime instantFromMilliseconds(double milliseconds);

namespace PhonePairing {

// A pairing code minted by the local service (200 answer of POST /pair-code).
struct Code {
    QString offer;
    // Ten digits to type by hand.
    QString typed;
    // Milliseconds since 1970.
    double expiresAt = 0;

    static Code decode(const wire::ObjectReader &r);
    bool operator==(const Code &) const = default;
};

// What the local service says about the current code (answer of GET /pair-code).
struct StateAnswer {
    QString state;
    std::optional<QString> phone;
    std::optional<QString> route;
    // Milliseconds since 1970.
    std::optional<double> pausedUntil;

    static StateAnswer decode(const wire::ObjectReader &r);
    bool operator==(const StateAnswer &) const = default;
};

// What the application makes of a StateAnswer.
struct State {
    enum class Kind { paired, paused, waiting, expired, noCode };
    Kind kind = Kind::noCode;
    QString phone; // paired
    bool overRelay = false; // paired
    QDateTime until; // paused

    static State paired(QString phone, bool overRelay) { return {Kind::paired, std::move(phone), overRelay, {}}; }
    static State paused(QDateTime until) { return {Kind::paused, {}, false, std::move(until)}; }
    static State waiting() { return {Kind::waiting, {}, false, {}}; }
    static State expired() { return {Kind::expired, {}, false, {}}; }
    static State noCode() { return {Kind::noCode, {}, false, {}}; }
    // Exact, case-sensitive words; a pause without its end reads as no code. Never fails.
    static State from(const StateAnswer &answer);
    bool operator==(const State &) const = default;
};

// "123 456 7890": groups of three, three and the rest, empty groups dropped.
QString groupedDigits(const QString &typed);
// Time left as minutes, ":" and two digits of seconds, rounded up; 0:00 once passed.
QString remainingText(const QDateTime &until, const QDateTime &now);

} // namespace PhonePairing

namespace PausedPairing {

// One run of wrong codes that led to a pause.
struct Strike {
    qint64 strike = 0;
    double at = 0;
    double pausedUntil = 0;
    QString route;
    qint64 tries = 0;

    static Strike decode(const wire::ObjectReader &r);
    bool operator==(const Strike &) const = default;
};

// The wrong-code pause as the local service reports it in its status.
struct Status {
    std::optional<double> pausedUntil;
    qint64 strikes = 0;
    std::optional<Strike> lastStrike;

    static Status decode(const wire::ObjectReader &r);
    bool operator==(const Status &) const = default;
};

// The body of a refused pairing-code request (409).
struct Refusal {
    QString error;
    double pausedUntil = 0;

    static Refusal decode(const wire::ObjectReader &r);
    bool operator==(const Refusal &) const = default;
};

// The length of a pause from its start to its end (milliseconds): "1 minute", "59 minutes",
// "1 hour", "24 hours".
QString pauseDurationText(double from, double to);
// One sentence about who typed how many wrong codes, by which route and when.
QString strikeText(const std::optional<Strike> &strike, const QTimeZone &zone, const QLocale &locale);
// The time of day in the locale's short style, without the date.
QString shortTimeText(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale);

} // namespace PausedPairing

// The countdown of a pause: seconds rounded up, "m:ss" under an hour, "h:mm:ss" from an hour on.
QString pauseCountdownText(double seconds);
// "<name> has paused pairing after too many wrong codes. Try again in <countdown>, with a new code."
QString pausedPairingSentence(const QString &name, const QDateTime &until, const QDateTime &now);

namespace RemotePairing {

// What is wrong with the person's pairing input, before or around a pairing.
class Problem : public std::exception {
public:
    enum class Kind { incomplete, mismatch, olderComputer, notFound, thisMac, notALink, newerLink, badLink };
    explicit Problem(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const;
    const char *what() const noexcept override;
    bool operator==(const Problem &other) const { return m_kind == other.m_kind; }
    // The problem a link's parse problem is reported with.
    static Problem of(PairingOffer::Problem problem);

private:
    Kind m_kind;
    mutable std::string m_what;
};

} // namespace RemotePairing

namespace PairingClient {

// How a pairing attempt with a service failed.
class Failure : public std::exception {
public:
    enum class Kind { paused, unreachable, invalidCode, tooManyAttempts, badResponse, keyMismatch, updateNeeded };

    static Failure paused(QDateTime until) { return Failure(Kind::paused, std::move(until), {}); }
    static Failure unreachable(QString reason) { return Failure(Kind::unreachable, {}, std::move(reason)); }
    static Failure invalidCode() { return Failure(Kind::invalidCode); }
    static Failure tooManyAttempts() { return Failure(Kind::tooManyAttempts); }
    static Failure badResponse() { return Failure(Kind::badResponse); }
    static Failure keyMismatch() { return Failure(Kind::keyMismatch); }
    static Failure updateNeeded() { return Failure(Kind::updateNeeded); }

    Kind kind() const { return m_kind; }
    // The end of the pause (paused only).
    const QDateTime &until() const { return m_until; }
    // Why the device could not be reached (unreachable only).
    const QString &reason() const { return m_reason; }

    // The sentence the person reads; the pause's time of day in the person's locale.
    QString description() const;
    const char *what() const noexcept override;

    bool operator==(const Failure &other) const;

    // The reason given when no answer comes within the exchange's limit.
    static QString noAnswerWithin(int seconds);

private:
    explicit Failure(Kind kind, QDateTime until = {}, QString reason = {});

    Kind m_kind;
    QDateTime m_until;
    QString m_reason;
    mutable std::string m_what;
};

} // namespace PairingClient

} // namespace quorvel
