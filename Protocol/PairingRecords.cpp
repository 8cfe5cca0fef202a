#include "Protocol/PairingRecords.h"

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
    const QByteArray in = value.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= in.size())
            return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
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
    const QStringView query = QStringView(trimmed).sliced(kPairPrefix.size());

    QMap<QString, QString> values;
    for (QStringView piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            continue;
        auto value = percentDecoded(piece.sliced(eq + 1));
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
    key.replace(u'-', u'+').replace(u'_', u'/');
    while (key.size() % 4 != 0)
        key.append(u'=');
    const auto keyBytes = wire::parseBase64(key);
    if (!keyBytes || keyBytes->size() != 32)
        return Problem::badOffer;
    offer.key = key;

    const auto secret = present("s");
    if (!secret || secret->size() != 22 || !std::all_of(secret->begin(), secret->end(), isSecretCharacter))
        return Problem::badOffer;
    offer.secret = *secret;

    const auto portText = present("p");
    const auto port = portText ? wire::parseDecimalInteger(*portText) : std::nullopt;
    if (!port || *port < 1 || *port >= 65536)
        return Problem::badOffer;
    offer.port = *port;

    if (const auto hosts = present("h")) {
        for (const QString &item : hosts->split(u',', Qt::SkipEmptyParts)) {
            if (item.contains(u' '))
                continue;
            if (offer.hosts.size() < 4)
                offer.hosts.append(item);
        }
    }

    const auto relayURL = nonEmpty("r");
    const auto relayID = nonEmpty("ri");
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

} // namespace PausedPairing

// ---- PairingClient::Failure ----------------------------------------------------------------

namespace PairingClient {

Failure::Failure(Kind kind, QDateTime until, QString reason)
    : m_kind(kind), m_until(std::move(until)), m_reason(std::move(reason))
{
}

QString Failure::noAnswerWithin(int seconds)
{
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
