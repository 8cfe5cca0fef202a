/*
 * Writes conversation entries, routing records and whole days as JSON and reads them back. A day
 * holds the other two: VoiceDay::encoded() goes through each part's toJson(), and decoded() goes
 * back through each fromJson(). The Reader checks the members and notes a failure in a flag, which
 * each fromJson() has to test before it returns a value. Reading is all or nothing, so one bad
 * entry makes the whole day unreadable.
 */
#include "Features/Voice/Model/VoiceEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <array>
#include <cmath>

namespace quorvel {

namespace {

// Indexed by the enum's value, so the names must stand in the order of VoiceEntry::Kind, and a new
// kind needs its name here. The names are what is stored: changing one makes entries written with
// it unreadable.
constexpr std::array<const char *, 8> kKindNames {"you", "it", "receipt", "needsYou", "finished", "started", "askedWhich", "listening"};
// Tied to the order of VoiceEntry::Delivery in the same way.
constexpr std::array<const char *, 3> kDeliveryNames {"sent", "queued", "failed"};

// Compares exactly, including case; the position found is the enum's value.
template <size_t N>
std::optional<size_t> indexOf(const std::array<const char *, N> &names, const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return i;
    return std::nullopt;
}

// JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53, about 9.007e15;
// date() accepts at most 8.64e15.
QJsonValue millis(const QDateTime &at)
{
    return double(at.toMSecsSinceEpoch());
}

// Reading is strict: a required member must be there with its kind; an optional one may be
// missing or null, and otherwise must have its kind too.
struct Reader {
    // Only a reference: the object read must outlive the Reader.
    const QJsonObject &o;
    // Once false it stays false. The getters return a default value on failure, so one test after
    // several reads covers them all, but no value may be relied on before it.
    bool ok = true;

    QJsonValue required(const char *key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // A member that is null counts as missing.
        if (v.isUndefined() || v.isNull())
            ok = false;
        return v;
    }
    QString string(const char *key)
    {
        const QJsonValue v = required(key);
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    double number(const char *key)
    {
        const QJsonValue v = required(key);
        if (!v.isDouble())
            ok = false;
        return v.toDouble();
    }
    QDateTime date(const char *key)
    {
        const double ms = number(key);
        // Tested before rounding, because llround has no defined result for a value that is not
        // finite or does not fit its type.
        if (!std::isfinite(ms) || std::abs(ms) > 8.64e15) {
            ok = false;
            return {};
        }
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
    }
    std::optional<QJsonValue> optional(const char *key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v;
    }
    // A member of the wrong kind still returns a present, empty string; only ok tells it from a
    // real one.
    std::optional<QString> optString(const char *key)
    {
        const auto v = optional(key);
        if (!v)
            return std::nullopt;
        if (!v->isString())
            ok = false;
        return v->toString();
    }
    // Likewise, a wrong kind returns a present 0 and clears ok.
    std::optional<double> optNumber(const char *key)
    {
        const auto v = optional(key);
        if (!v)
            return std::nullopt;
        if (!v->isDouble())
            ok = false;
        return v->toDouble();
    }
};

} // namespace

// Halves round away from zero: 0.876 becomes 0.88, and 0.125 becomes 0.13.
double roundedToHundredths(double value)
{
    return std::round(value * 100.0) / 100.0;
}

QString VoiceEntry::kindName(Kind kind)
{
    return QString::fromLatin1(kKindNames[size_t(kind)]);
}

// A name not in the list gives nothing, which makes fromJson() refuse the entry.
std::optional<VoiceEntry::Kind> VoiceEntry::kindFromName(const QString &name)
{
    const auto i = indexOf(kKindNames, name);
    return i ? std::optional(Kind(*i)) : std::nullopt;
}

QString VoiceEntry::deliveryName(Delivery delivery)
{
    return QString::fromLatin1(kDeliveryNames[size_t(delivery)]);
}

std::optional<VoiceEntry::Delivery> VoiceEntry::deliveryFromName(const QString &name)
{
    const auto i = indexOf(kDeliveryNames, name);
    return i ? std::optional(Delivery(*i)) : std::nullopt;
}

// The type is what follows the last dot, in capitals: "archive.tar.gz" with 2000000 bytes gives
// "GZ", then the size, 2 MB in an English locale. A name without a dot shows "File".
QString VoiceEntry::Attachment::detail() const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString kind = dot < 0 ? QStringLiteral("File") : name.mid(dot + 1).toUpper();
    return kind + QStringLiteral(" · ") + QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
}

QJsonObject VoiceEntry::toJson() const
{
    QJsonObject o {{QStringLiteral("id"), id}, {QStringLiteral("kind"), kindName(kind)}, {QStringLiteral("at"), millis(at)},
        {QStringLiteral("text"), text}};
    // Tests presence, not content: an empty string or a 0 that is set is written, while an unset
    // member is left out and reads back as unset.
    auto put = [&](const char *key, const auto &value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("heard", heard);
    put("title", title);
    put("macId", macId);
    put("sessionId", sessionId);
    if (delivery)
        o.insert(QLatin1String("delivery"), deliveryName(*delivery));
    put("project", project);
    put("creator", creator);
    put("prompt", prompt);
    put("note", note);
    put("confidence", confidence);
    if (attachments) {
        QJsonArray list;
        for (const Attachment &a : *attachments) {
            QJsonObject ao {{QStringLiteral("name"), a.name}, {QStringLiteral("bytes"), double(a.bytes)}, {QStringLiteral("isImage"), a.isImage}};
            if (a.thumbnail)
                ao.insert(QLatin1String("thumbnail"), QString::fromLatin1(a.thumbnail->toBase64()));
            list.append(ao);
        }
        o.insert(QLatin1String("attachments"), list);
    }
    return o;
}

std::optional<VoiceEntry> VoiceEntry::fromJson(const QJsonObject &object)
{
    Reader r {object};
    VoiceEntry e;
    e.id = r.string("id");
    const auto kind = kindFromName(r.string("kind"));
    e.at = r.date("at");
    e.text = r.string("text");
    // The required members are settled first, since kind cannot be used when its name is unknown.
    // The optional ones below clear the same flag, which is tested again at the end.
    if (!kind || !r.ok)
        return std::nullopt;
    e.kind = *kind;
    e.heard = r.optNumber("heard");
    e.title = r.optString("title");
    e.macId = r.optString("macId");
    e.sessionId = r.optString("sessionId");
    // An unknown delivery refuses the entry instead of leaving it unset. A value that is no string
    // arrives here as an empty name and fails the same way.
    if (const auto d = r.optString("delivery")) {
        e.delivery = deliveryFromName(*d);
        if (!e.delivery)
            return std::nullopt;
    }
    e.project = r.optString("project");
    e.creator = r.optString("creator");
    e.prompt = r.optString("prompt");
    e.note = r.optString("note");
    e.confidence = r.optNumber("confidence");
    if (const auto list = r.optional("attachments")) {
        if (!list->isArray())
            return std::nullopt;
        std::vector<Attachment> out;
        for (const QJsonValue &v : list->toArray()) {
            if (!v.isObject())
                return std::nullopt;
            const QJsonObject ao = v.toObject();
            // Each attachment has its own Reader, and r knows nothing of its failures, so ar.ok
            // has to be tested before the attachment is kept.
            Reader ar {ao};
            Attachment a;
            a.name = ar.string("name");
            const double bytes = ar.number("bytes");
            const QJsonValue image = ar.required("isImage");
            // Reader has no getter for a bool, so the kind is tested here. The size must be whole
            // (1.5 is refused) and below 2^53, where a double still holds each whole number
            // exactly.
            if (!image.isBool() || bytes != std::floor(bytes) || std::abs(bytes) > 9.0e15)
                return std::nullopt;
            a.bytes = qint64(bytes);
            a.isImage = image.toBool();
            if (const auto t = ar.optString("thumbnail")) {
                // With this option a bad character fails the decoding; by default it would be
                // skipped and give a damaged picture.
                const auto decoded = QByteArray::fromBase64Encoding(t->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    return std::nullopt;
                a.thumbnail = *decoded;
            }
            if (!ar.ok)
                return std::nullopt;
            out.push_back(std::move(a));
        }
        e.attachments = std::move(out);
    }
    if (!r.ok)
        return std::nullopt;
    return e;
}

QJsonObject VoiceRouteRecord::toJson() const
{
    QJsonArray list;
    for (const Score &s : candidates)
        list.append(QJsonObject {{QStringLiteral("title"), s.title}, {QStringLiteral("score"), s.score}});
    QJsonObject o {{QStringLiteral("at"), millis(at)}, {QStringLiteral("intent"), intent}, {QStringLiteral("action"), action},
        {QStringLiteral("candidates"), list}, {QStringLiteral("confidence"), confidence}, {QStringLiteral("decision"), decision},
        {QStringLiteral("detail"), detail}};
    if (explicitTitle)
        o.insert(QLatin1String("explicitTitle"), *explicitTitle);
    return o;
}

// Reads a record back, refusing it if a member is missing or one candidate is bad. Only
// explicitTitle may be absent.
std::optional<VoiceRouteRecord> VoiceRouteRecord::fromJson(const QJsonObject &object)
{
    Reader r {object};
    VoiceRouteRecord rec;
    rec.at = r.date("at");
    rec.intent = r.string("intent");
    rec.explicitTitle = r.optString("explicitTitle");
    rec.action = r.string("action");
    const QJsonValue list = r.required("candidates");
    // required() tests only that the member is there, and toArray() on another kind would give an
    // empty list that looks like no candidates.
    if (!list.isArray())
        return std::nullopt;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject so = v.toObject();
        Reader sr {so};
        // Braces evaluate from left to right and both reads report to sr.ok, so one test covers
        // the pair.
        Score s {sr.string("title"), sr.number("score")};
        if (!sr.ok)
            return std::nullopt;
        rec.candidates.push_back(std::move(s));
    }
    rec.confidence = r.number("confidence");
    rec.decision = r.string("decision");
    rec.detail = r.string("detail");
    if (!r.ok)
        return std::nullopt;
    return rec;
}

QJsonObject VoiceDay::toJson() const
{
    QJsonArray list;
    for (const VoiceEntry &e : entries)
        list.append(e.toJson());
    QJsonObject o {{QStringLiteral("day"), day}, {QStringLiteral("entries"), list}, {QStringLiteral("dollars"), dollars}};
    // An unset list is left out, while an empty one is written as []; reading keeps the two apart.
    if (routes) {
        QJsonArray rl;
        for (const VoiceRouteRecord &r : *routes)
            rl.append(r.toJson());
        o.insert(QLatin1String("routes"), rl);
    }
    return o;
}

std::optional<VoiceDay> VoiceDay::fromJson(const QJsonObject &object)
{
    Reader r {object};
    VoiceDay d;
    d.day = r.string("day");
    const QJsonValue list = r.required("entries");
    d.dollars = r.number("dollars");
    // Tested before the entries, so a day without its name or cost is refused without reading
    // them.
    if (!r.ok || !list.isArray())
        return std::nullopt;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        auto e = VoiceEntry::fromJson(v.toObject());
        if (!e)
            return std::nullopt;
        d.entries.push_back(std::move(*e));
    }
    if (const auto routes = r.optional("routes")) {
        if (!routes->isArray())
            return std::nullopt;
        std::vector<VoiceRouteRecord> out;
        for (const QJsonValue &v : routes->toArray()) {
            if (!v.isObject())
                return std::nullopt;
            auto rec = VoiceRouteRecord::fromJson(v.toObject());
            if (!rec)
                return std::nullopt;
            out.push_back(std::move(*rec));
        }
        d.routes = std::move(out);
    }
    return d;
}

QByteArray VoiceDay::encoded() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

// Refuses bytes that do not parse, empty input included, and valid JSON whose top level is not an
// object, such as a list.
std::optional<VoiceDay> VoiceDay::decoded(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

} // namespace quorvel
