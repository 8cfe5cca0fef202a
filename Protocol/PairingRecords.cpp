/*
 * Turns pairing links and the local service's answers into typed records, and those into the
 * sentences and countdowns a person reads. PairingOffer::parse checks a link field by field and
 * stops at the first problem, which RemotePairing::Problem::of maps to a kind with its own
 * sentence. The service's times arrive as milliseconds in doubles; instantFromMilliseconds makes
 * them instants where a time of day or an end is needed, while pauseDurationText works on the raw
 * numbers. Both exception classes build their text in description() and keep it for what().
 */
#include "Protocol/PairingRecords.h"

#include "Protocol/Characters.h"

#include <QLocale>
#include <QMap>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace Qt::StringLiterals;
using wire::ObjectReader;
using wire::ObjectWriter;

// ---- PairedDaemon --------------------------------------------------------------------------

PairedDaemon PairedDaemon::decode(const ObjectReader &r)
{
    PairedDaemon d;
    d.id = r.required<QString>("id"_L1);
    d.name = r.required<QString>("name"_L1);
    d.host = r.required<QString>("host"_L1);
    d.port = r.required<qint64>("port"_L1);
    d.token = r.required<QString>("token"_L1);
    d.key = r.optional<QString>("key"_L1);
    d.relay = r.optional<RelayInfo>("relay"_L1);
    d.e2e = r.optional<bool>("e2e"_L1);
    d.os = r.optional<QString>("os"_L1);
    return d;
}

void PairedDaemon::encode(ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("host"_L1, host);
    w.put("port"_L1, port);
    w.put("token"_L1, token);
    w.put("key"_L1, key);
    w.put("relay"_L1, relay);
    w.put("e2e"_L1, e2e);
    w.put("os"_L1, os);
}

// ---- PairingOffer --------------------------------------------------------------------------

namespace {

constexpr QLatin1StringView kPairPrefix {"quorvel://pair?"};

// The value of one hex digit in either case, or -1, which percentDecoded tests for before it
// combines two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding as UTF-8; nothing for an invalid escape or bytes that are not UTF-8.
// "+" stays "+".
std::optional<QString> percentDecoded(QStringView value)
{
    // Escapes stand for bytes, and several may form one character, as "%C3%A9" does, so the work
    // is done on UTF-8 bytes and turned into text only at the end.
    const QByteArray in = value.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        // An escape needs two more bytes. In "a%4" the sign is at 1 and 1 + 2 reaches the size 3,
        // so it fails; "a%41" has size 4 and gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= in.size())
            return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        // Steps over the two digits; the loop's own increment steps over the percent sign.
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    // The decoding happens when the result is converted to a QString, so the error can be asked
    // for only after that.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isSecretCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}


} // namespace

std::variant<PairingOffer, PairingOffer::Problem> PairingOffer::parse(QStringView link)
{
    const QString trimmed = link.toString().trimmed();
    if (!trimmed.toLower().startsWith(kPairPrefix))
        return Problem::notAnOffer;
    // Only the prefix test uses the lower-cased copy. The values are cut from the text as given,
    // because the key and the secret are case-sensitive.
    const QStringView query = QStringView(trimmed).sliced(kPairPrefix.size());

    // Names are kept undecoded and case-sensitive. When a name repeats, the last value that
    // decodes wins.
    QMap<QString, QString> values;
    for (QStringView piece : query.split(u'&', Qt::SkipEmptyParts)) {
        // Splitting at the first "=" lets a value contain more of them, such as base64 padding.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        auto value = percentDecoded(piece.sliced(eq + 1));
        // A value that does not decode counts as missing: the link then fails if the field is
        // required, while hosts or a relay are simply left out.
        if (!value)
            continue;
        values.insert(piece.first(eq).toString(), *value);
    }
    auto present = [&](const char *name) -> std::optional<QString> {
        const auto it = values.constFind(QString::fromLatin1(name));
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    };
    auto nonEmpty = [&](const char *name) -> std::optional<QString> {
        auto v = present(name);
        if (!v || v->isEmpty())
            return std::nullopt;
        return v;
    };

    // Checked before the other fields, so a link of another version is reported as such even when
    // its fields differ. A missing version compares unequal too and gets the same answer.
    if (present("v") != QStringLiteral("1"))
        return Problem::unknownVersion;

    PairingOffer offer;
    const auto id = nonEmpty("id");
    if (!id)
        return Problem::badOffer;
    offer.id = *id;

    const auto name = nonEmpty("n");
    if (!name)
        return Problem::badOffer;
    offer.name = *name;

    const auto rawKey = nonEmpty("k");
    if (!rawKey)
        return Problem::badOffer;
    QString key = *rawKey;
    // Maps the base64url alphabet to the standard one; a key already in standard form is
    // unchanged. An unpadded 32-byte key has 43 characters and gets one "=" to reach 44.
    key.replace(u'-', u'+').replace(u'_', u'/');
    while (key.size() % 4 != 0)
        key.append(u'=');
    const auto keyBytes = wire::parseBase64(key);
    // The decoded bytes serve only for this length check; the offer keeps the normalized text.
    if (!keyBytes || keyBytes->size() != 32)
        return Problem::badOffer;
    offer.key = key;

    const auto secret = present("s");
    // An empty secret needs no test of its own, since the length check refuses it.
    if (!secret || secret->size() != 22 || !std::all_of(secret->begin(), secret->end(), isSecretCharacter))
        return Problem::badOffer;
    offer.secret = *secret;

    const auto portText = present("p");
    // Absent and unreadable ports both end up empty here, so one test covers them and the range 1
    // to 65535.
    const auto port = portText ? wire::parseDecimalInteger(*portText) : std::nullopt;
    if (!port || *port < 1 || *port >= 65536)
        return Problem::badOffer;
    offer.port = *port;

    if (const auto hosts = present("h")) {
        for (const QString &item : hosts->split(u',', Qt::SkipEmptyParts)) {
            // An entry with a space is dropped without failing the link or using one of the four
            // places: "a,b c,d" gives "a" and "d".
            if (item.contains(u' '))
                continue;
            if (offer.hosts.size() < 4)
                offer.hosts.append(item);
        }
    }

    const auto relayURL = nonEmpty("r");
    const auto relayID = nonEmpty("ri");
    // A relay needs both its address and its identifier; with only one of them the offer stays
    // valid, without a relay.
    if (relayURL && relayID)
        offer.relay = RelayInfo {*relayURL, *relayID};

    return offer;
}

// ---- local service times -------------------------------------------------------------------

QDateTime instantFromMilliseconds(double milliseconds)
{
    // Whole milliseconds are what QDateTime keeps; the service writes whole ones.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(milliseconds)), Qt::UTC);
}

namespace PhonePairing {

Code Code::decode(const ObjectReader &r)
{
    Code c;
    c.offer = r.required<QString>("offer"_L1);
    c.typed = r.required<QString>("typed"_L1);
    c.expiresAt = r.required<double>("expiresAt"_L1);
    return c;
}

StateAnswer StateAnswer::decode(const ObjectReader &r)
{
    StateAnswer a;
    a.state = r.required<QString>("state"_L1);
    a.phone = r.optional<QString>("phone"_L1);
    a.route = r.optional<QString>("route"_L1);
    a.pausedUntil = r.optional<double>("pausedUntil"_L1);
    return a;
}

State State::from(const StateAnswer &answer)
{
    if (answer.state == "waiting"_L1)
        return waiting();
    if (answer.state == "expired"_L1)
        return expired();
    // A missing phone name gets a general wording, and every route but "relay", including none,
    // counts as not over the relay.
    if (answer.state == "paired"_L1)
        return paired(answer.phone.value_or(QStringLiteral("your phone")), answer.route == QStringLiteral("relay"));
    if (answer.state == "paused"_L1 && answer.pausedUntil)
        return paused(instantFromMilliseconds(*answer.pausedUntil));
    return noCode();
}

QString groupedDigits(const QString &typed)
{
    const QStringList each = characters(typed);
    // Short input leaves later groups empty: "12345" gives "123", "45" and "", and the last must
    // go or the joined text would end in a space.
    QStringList groups {each.mid(0, 3).join(QString()), each.mid(3, 3).join(QString()), each.mid(6).join(QString())};
    groups.removeAll(QString());
    return groups.join(u' ');
}

QString remainingText(const QDateTime &until, const QDateTime &now)
{
    // Rounding up keeps 0:00 from showing while time remains: 61,001 ms become 62 seconds, "1:02".
    // There is no hour part, so an hour reads "60:00".
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(double(now.msecsTo(until)) / 1000.0)));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace PhonePairing

namespace PausedPairing {

Strike Strike::decode(const ObjectReader &r)
{
    Strike s;
    s.strike = r.required<qint64>("strike"_L1);
    s.at = r.required<double>("at"_L1);
    s.pausedUntil = r.required<double>("pausedUntil"_L1);
    s.route = r.required<QString>("route"_L1);
    s.tries = r.required<qint64>("tries"_L1);
    return s;
}

Status Status::decode(const ObjectReader &r)
{
    Status s;
    s.pausedUntil = r.optional<double>("pausedUntil"_L1);
    s.strikes = r.required<qint64>("strikes"_L1);
    s.lastStrike = plainjson::optionalRecord<Strike>(r, "lastStrike"_L1);
    return s;
}

Refusal Refusal::decode(const ObjectReader &r)
{
    Refusal f;
    f.error = r.required<QString>("error"_L1);
    f.pausedUntil = r.required<double>("pausedUntil"_L1);
    return f;
}

QString pauseDurationText(double from, double to)
{
    // Rounds to the nearest minute, then from 60 minutes on to the nearest hour: 89 minutes read
    // "1 hour", 90 read "2 hours". Twenty seconds round to 0 and still read "1 minute", as does an
    // end before the start.
    const qint64 minutes = std::llround((to - from) / 60000.0);
    const qint64 shown = std::max<qint64>(minutes, 1);
    if (minutes > 59) {
        const qint64 hours = std::llround(double(shown) / 60.0);
        return hours < 2 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(hours);
    }
    return minutes < 2 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

QString shortTimeText(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    // The zone is applied before the date is dropped, since the time of day depends on it.
    return locale.toString(instant.toTimeZone(zone).time(), QLocale::ShortFormat);
}

QString strikeText(const std::optional<Strike> &strike, const QTimeZone &zone, const QLocale &locale)
{
    if (!strike)
        return QStringLiteral("Too many wrong codes were typed.");
    // Every route other than "relay" is worded as the Wi-Fi. The non-breaking hyphen keeps that
    // word on one line.
    const QString route = strike->route == "relay"_L1 ? QStringLiteral("through the relay")
                                                       : QStringLiteral("on the Wi\u2011Fi");
    // All three texts go into one arg call, which fills the places in a single pass, so no
    // inserted text is searched for further places.
    return QStringLiteral("Someone typed %1 wrong codes, %2 at %3.")
        .arg(QString::number(strike->tries), route, shortTimeText(instantFromMilliseconds(strike->at), zone, locale));
}

} // namespace PausedPairing

QString pauseCountdownText(double seconds)
{
    const qint64 s = qint64(std::ceil(std::max(0.0, seconds)));
    // The hour is tested after rounding up, so 3599.2 seconds become 3600 and read "1:00:00", not
    // "60:00". 3725 seconds give 1, 125 / 60 = 2 and 5: "1:02:05".
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString pausedPairingSentence(const QString &name, const QDateTime &until, const QDateTime &now)
{
    // The name is joined on rather than passed through arg, so a "%1" inside it stays as it is.
    // Dividing by 1000.0 keeps the fraction that the countdown rounds up.
    return name + QStringLiteral(" has paused pairing after too many wrong codes. Try again in ")
        + pauseCountdownText(std::max(0.0, double(now.msecsTo(until)) / 1000.0)) + QStringLiteral(", with a new code.");
}

namespace RemotePairing {

QString Problem::description() const
{
    switch (m_kind) {
    case Kind::incomplete:
        return QStringLiteral("Type all 10 digits of the code it shows.");
    case Kind::mismatch:
        return QStringLiteral("That code does not belong to this computer. Check the digits. If they are right, "
                              "something on this network is posing as it: do not add it.");
    case Kind::olderComputer:
        return QStringLiteral("Update Quorvel on that computer first: run quorvel update there.");
    case Kind::notFound:
        return QStringLiteral("It is no longer on this Wi\u2011Fi. Check that Quorvel runs there, or use its QR code.");
    case Kind::thisMac:
        return QStringLiteral("That is this computer. Its sessions are already here.");
    case Kind::notALink:
        return QStringLiteral("That is not a Quorvel pairing link. It starts with quorvel://pair");
    case Kind::newerLink:
        return QStringLiteral("That link is from a newer Quorvel. Update this app, then try again.");
    case Kind::badLink:
        return QStringLiteral("That link could not be read. Make a new one on that computer and try again.");
    }
    return {};
}

const char *Problem::what() const noexcept
{
    // The returned pointer must outlive the call, so the text is kept in the object, built on the
    // first call. The kind has no setter, so the kept text stays right.
    if (m_what.empty())
        m_what = description().toStdString();
    return m_what.c_str();
}

Problem Problem::of(PairingOffer::Problem problem)
{
    switch (problem) {
    case PairingOffer::Problem::notAnOffer:
        return Problem(Kind::notALink);
    case PairingOffer::Problem::unknownVersion:
        return Problem(Kind::newerLink);
    case PairingOffer::Problem::badOffer:
        break;
    }
    return Problem(Kind::badLink);
}

} // namespace RemotePairing

// ---- PairingClient::Failure ----------------------------------------------------------------

namespace PairingClient {

// Private, so failures are made through the named factories: only paused() passes an end and only
// unreachable() a reason.
Failure::Failure(Kind kind, QDateTime until, QString reason)
    : m_kind(kind), m_until(std::move(until)), m_reason(std::move(reason))
{
}

QString Failure::noAnswerWithin(int seconds)
{
    // Begins in lower case and has no full stop because description() appends it after "Could not
    // reach the device: ".
    return QStringLiteral("no answer within %1 seconds").arg(seconds);
}

QString Failure::description() const
{
    switch (m_kind) {
    case Kind::paused:
        return QStringLiteral("Pairing is paused after too many wrong codes. Try again at ")
            + QLocale().toString(m_until.toLocalTime().time(), QLocale::ShortFormat)
            + QStringLiteral(", with a new code.");
    case Kind::unreachable:
        return QStringLiteral("Could not reach the device: ") + m_reason;
    case Kind::invalidCode:
        return QStringLiteral("That code is wrong or has expired. Run `quorvel pair` again.");
    case Kind::tooManyAttempts:
        return QStringLiteral("Too many tries. Run `quorvel pair` for a fresh code.");
    case Kind::badResponse:
        return QStringLiteral("The device answered something unexpected.");
    case Kind::keyMismatch:
        return QStringLiteral("The device that answered is not the one that showed the code. Nothing was paired.");
    case Kind::updateNeeded:
        return QStringLiteral("This device and this app do not speak the same version. Update Quorvel on both.");
    }
    return {};
}

const char *Failure::what() const noexcept
{
    if (m_what.empty())
        m_what = description().toStdString();
    return m_what.c_str();
}

// Compares only the detail that belongs to the kind. The kept text of what() is left out, so
// having called what() on one of two equal failures does not make them differ.
bool Failure::operator==(const Failure &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::paused:
        return m_until == other.m_until;
    case Kind::unreachable:
        return m_reason == other.m_reason;
    default:
        return true;
    }
}

} // namespace PairingClient

} // namespace quorvel
