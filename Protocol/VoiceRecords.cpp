/*
 * Converts voice data between JSON and typed values, and maps providers and models to wire names,
 * labels and each other. VoiceJSON goes through Qt's JSON types both ways: parse() wraps and
 * parses the text and hands the value to fromJson(), while text() serializes what toJson() builds.
 * The provider and model functions are lookups without changing state, and the endpoint check
 * judges an address by its scheme and host.
 */
#include "Protocol/VoiceRecords.h"

#include "Protocol/DistinctStrings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- VoiceJSON -----------------------------------------------------------------------------

VoiceJSON VoiceJSON::object(std::initializer_list<std::pair<QString, VoiceJSON>> members)
{
    Object o;
    // Assignment is what lets the last value of a repeated key win; emplace would keep the first.
    for (const auto &[k, v] : members)
        o[k] = v;
    return VoiceJSON(std::move(o));
}

VoiceJSON VoiceJSON::fromJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return VoiceJSON(v.toBool());
    case QJsonValue::Double:
        // All numbers are held as double, so whole numbers are exact only up to 2^53.
        return VoiceJSON(v.toDouble());
    case QJsonValue::String:
        return VoiceJSON(v.toString());
    case QJsonValue::Array: {
        Array a;
        for (const QJsonValue &e : v.toArray())
            a.push_back(fromJson(e));
        return VoiceJSON(std::move(a));
    }
    case QJsonValue::Object: {
        Object o;
        // The named copy gives begin() and end() the same object; two calls of toObject() would
        // yield iterators into different temporaries.
        const QJsonObject obj = v.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.emplace(it.key(), fromJson(it.value()));
        return VoiceJSON(std::move(o));
    }
    // Null and undefined values both become a null VoiceJSON.
    default:
        return {};
    }
}

QJsonValue VoiceJSON::toJson() const
{
    // kind() casts the variant's index, so the alternatives of m_value must stay in the order of
    // the Kind enumerators. The dereferences below rely on that match.
    switch (kind()) {
    case Kind::boolean:
        return *boolValue();
    case Kind::number: {
        const double d = *numberValue();
        // Whole numbers of a size JSON integers carry exactly are written without a fraction.
        if (std::isfinite(d) && std::round(d) == d && std::fabs(d) < 1e15)
            return qint64(d);
        // Fractions, non-finite numbers and sizes from 1e15 up stay doubles: 3.0 leaves above as
        // the integer 3, 0.5 comes here.
        return d;
    }
    case Kind::string:
        return *stringValue();
    case Kind::array: {
        QJsonArray a;
        for (const VoiceJSON &e : *arrayValue())
            a.append(e.toJson());
        return a;
    }
    case Kind::object: {
        QJsonObject o;
        for (const auto &[k, v] : *objectValue())
            o.insert(k, v.toJson());
        return o;
    }
    case Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

std::optional<VoiceJSON> VoiceJSON::parse(const QString &text)
{
    // Wrapping in brackets lets the document parser take a bare scalar too; anything that is
    // not exactly one value then fails to parse or yields another count.
    const QByteArray wrapped = '[' + text.toUtf8() + ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray a = doc.array();
    // Empty text becomes "[]" with no element and "1,2" becomes an array of two, so both are
    // refused.
    if (a.size() != 1)
        return std::nullopt;
    // The text "null" succeeds with a null value, which differs from the empty optional of a
    // failed parse.
    return fromJson(a.at(0));
}

QString VoiceJSON::text() const
{
    return QString::fromUtf8(wire::serialize(toJson()));
}

const VoiceJSON &VoiceJSON::member(const QString &key) const
{
    // Static, so the returned reference stays valid after the call. A reference to a found member
    // lives only as long as this object keeps that member, so don't hold one taken from a
    // temporary.
    static const VoiceJSON none;
    if (const Object *o = objectValue()) {
        const auto it = o->find(key);
        if (it != o->end())
            return it->second;
    }
    return none;
}

bool VoiceJSON::operator==(const VoiceJSON &other) const
{
    // The variant compares the kind before the value: true and 1 differ, while 1 and 1.0 are equal
    // since both are held as double. Member order plays no part, as the map sorts its keys.
    return m_value == other.m_value;
}

// ---- providers and models ------------------------------------------------------------------

const std::vector<VoiceProvider> &VoiceProviders::allCases()
{
    // Listed by hand: a new provider has to be added here as well as to the enum and its name
    // table.
    static const std::vector<VoiceProvider> all {VoiceProvider::openAI, VoiceProvider::gemini};
    return all;
}

QString VoiceProviders::rawValue(VoiceProvider p)
{
    return wire::rawValue(p);
}

std::optional<VoiceProvider> VoiceProviders::fromRaw(const QString &raw)
{
    return wire::enumFromRaw<VoiceProvider>(raw);
}

QString VoiceProviders::label(VoiceProvider p)
{
    return p == VoiceProvider::openAI ? QStringLiteral("OpenAI") : QStringLiteral("Gemini");
}

std::vector<VoiceModel> VoiceProviders::models(VoiceProvider p)
{
    if (p == VoiceProvider::openAI)
        return {VoiceModel::full, VoiceModel::mini};
    // Must agree with VoiceModels::provider(), which maps each of these models back to its
    // provider.
    return {VoiceModel::geminiLive};
}

bool VoiceProviders::isAllowedEndpoint(const QUrl &url, const QSet<QString> &hosts)
{
    const QString scheme = url.scheme().toLower();
    // The host is compared in its ASCII-encoded form, so an international name in hosts matches
    // only if listed in that form.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return false;
    // A listed host needs wss and must match whole; a subdomain needs its own entry. A wss address
    // that is not listed still goes on to the local test below.
    if (scheme == "wss"_L1) {
        for (const QString &h : hosts)
            if (h.toLower() == host)
                return true;
    }
    if (scheme != "ws"_L1 && scheme != "wss"_L1)
        return false;
    // Just these two spellings count as this machine; the IPv6 loopback address does not.
    return host == "127.0.0.1"_L1 || host == "localhost"_L1;
}

const std::vector<VoiceModel> &VoiceModels::allCases()
{
    static const std::vector<VoiceModel> all {VoiceModel::full, VoiceModel::mini, VoiceModel::geminiLive};
    return all;
}

QString VoiceModels::rawValue(VoiceModel m)
{
    return wire::rawValue(m);
}

std::optional<VoiceModel> VoiceModels::fromRaw(const QString &raw)
{
    return wire::enumFromRaw<VoiceModel>(raw);
}

QString VoiceModels::label(VoiceModel m)
{
    switch (m) {
    case VoiceModel::full:
        return QStringLiteral("2.1");
    case VoiceModel::mini:
        return QStringLiteral("2.1 mini");
    case VoiceModel::geminiLive:
        // Leaves the switch for the return below, so that every path returns a label. Without a
        // default case, compilers can warn when a new model is not handled.
        break;
    }
    return QStringLiteral("Gemini 3.8 Live");
}

VoiceProvider VoiceModels::provider(VoiceModel m)
{
    // Any model other than geminiLive counts as OpenAI's, so a model of a further provider needs
    // its own case here.
    return m == VoiceModel::geminiLive ? VoiceProvider::gemini : VoiceProvider::openAI;
}

// ---- records from the service --------------------------------------------------------------

VoiceProviderInfo VoiceProviderInfo::decode(const wire::ObjectReader &r)
{
    VoiceProviderInfo p;
    p.id = r.required<QString>("id"_L1);
    p.name = r.required<QString>("name"_L1);
    // Each use once, at most a few: a provider has a handful.
    p.uses = wire::distinctStrings(r, "uses"_L1, 16);
    p.key = r.optional<QString>("key"_L1);
    return p;
}

void VoiceProviderInfo::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    // Written as held: the limit and the removal of repeats apply only when decoding.
    w.put("uses"_L1, uses);
    w.put("key"_L1, key);
}

VoiceToken VoiceToken::decode(const wire::ObjectReader &r)
{
    VoiceToken t;
    t.id = r.required<QString>("id"_L1);
    t.provider = r.required<QString>("provider"_L1);
    t.use = r.required<QString>("use"_L1);
    t.token = r.required<QString>("token"_L1);
    t.expiresAt = r.required<QDateTime>("expiresAt"_L1);
    // Absent stays distinct from false in the record, though isOnce() treats both as false.
    t.once = r.optional<bool>("once"_L1);
    return t;
}

void VoiceToken::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("provider"_L1, provider);
    w.put("use"_L1, use);
    w.put("token"_L1, token);
    w.put("expiresAt"_L1, expiresAt);
    w.put("once"_L1, once);
}

} // namespace quorvel
