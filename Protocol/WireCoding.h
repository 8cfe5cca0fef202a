#pragma once

// The one wire encoder and decoder. Every frame and every record that frames carry passes
// through here: keys sorted, compact text, slashes unescaped, dates as RFC 3339 with
// milliseconds, raw bytes as strict base64.
//
// A record type T takes part by declaring
//     static T decode(const wire::ObjectReader &r);
//     void encode(wire::ObjectWriter &w) const;
// An enumeration takes part by declaring, next to it,
//     constexpr auto wireNames(E) { return std::span(kENames); }
// where kENames is an array of {E, "raw"} pairs.
// Decoding reports failures by throwing wire::DecodeError; callers at the edges
// (the connection, tests) catch it.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::wire {

// ---- errors --------------------------------------------------------------------------------

enum class DecodeErrorKind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

class DecodeError : public std::exception {
public:
    DecodeError(DecodeErrorKind kind, QString codingPath, QString description);
    DecodeErrorKind kind() const { return m_kind; }
    // Dotted path of keys and indexes from the top value, e.g. "sessions.3.status".
    const QString &codingPath() const { return m_path; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    DecodeErrorKind m_kind;
    QString m_path;
    QString m_description;
    std::string m_what;
};

class EncodeError : public std::exception {
public:
    explicit EncodeError(QString description);
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};

// ---- coding path ---------------------------------------------------------------------------

// A chain of keys and indexes that lives on the stack while decoding; it is only turned into
// text when an error is raised, so that a successful decode pays nothing for it.
class Path {
public:
    Path() = default;
    Path(const Path *parent, QLatin1StringView key) : m_parent(parent), m_key(key) {}
    Path(const Path *parent, qsizetype index) : m_parent(parent), m_index(index) {}
    Path(const Path *parent, const QString *key) : m_parent(parent), m_ownedKey(key) {}
    QString toString() const;

    [[noreturn]] void fail(DecodeErrorKind kind, const QString &description) const;

private:
    const Path *m_parent = nullptr;
    QLatin1StringView m_key;
    const QString *m_ownedKey = nullptr;
    qsizetype m_index = -1;
};

// ---- dates and bytes -----------------------------------------------------------------------

// RFC 3339 internet date-time, with or without fractional seconds, "Z" or a numeric offset.
std::optional<QDateTime> parseDate(QStringView text);
// UTC with exactly three fractional digits: 2025-06-01T09:30:05.250Z.
QString formatDate(const QDateTime &date);
// Standard alphabet, "=" padding required, no whitespace.
std::optional<QByteArray> parseBase64(QStringView text);
std::optional<QByteArray> parseBase64(QByteArrayView text);
// The same alphabet and padding, as QByteArray::toBase64() writes them, in less than half the
// time (bench_protocol_frames): every sealed frame is written in it.
QByteArray formatBase64(QByteArrayView bytes);
// One optional sign, then ASCII digits only (no spaces, no other digits); nothing on overflow.
std::optional<qint64> parseDecimalInteger(QStringView text);

// ---- coding traits -------------------------------------------------------------------------

class ObjectReader;
class ObjectWriter;

// "a string", "a number", ... for error descriptions.
QString jsonKindName(const QJsonValue &v);

template <class T>
concept WireRecord = requires(const ObjectReader &r, const T &t, ObjectWriter &w) {
    { T::decode(r) } -> std::same_as<T>;
    t.encode(w);
};

template <class E>
concept WireEnum = std::is_enum_v<E> && requires(E e) { wireNames(e); };

template <class T>
struct Coding;

template <>
struct Coding<bool> {
    static bool decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(bool b) { return b; }
};
template <>
struct Coding<qint64> {
    static qint64 decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(qint64 n) { return n; }
};
template <>
struct Coding<int> {
    static int decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(int n) { return n; }
};
template <>
struct Coding<double> {
    static double decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(double d);
};
template <>
struct Coding<QString> {
    static QString decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(const QString &s) { return s; }
};
template <>
struct Coding<QDateTime> {
    static QDateTime decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(const QDateTime &d);
};
template <>
struct Coding<QByteArray> {
    static QByteArray decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(const QByteArray &b) { return QString::fromLatin1(formatBase64(b)); }
};
template <>
struct Coding<QJsonValue> {
    static QJsonValue decode(const QJsonValue &v, const Path &) { return v; }
    static QJsonValue encode(const QJsonValue &v) { return v; }
};
template <>
struct Coding<QJsonObject> {
    static QJsonObject decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(const QJsonObject &o) { return o; }
};

template <class T>
struct Coding<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue &v, const Path &p)
    {
        if (!v.isArray())
            p.fail(DecodeErrorKind::typeMismatch, QStringLiteral("Expected to decode an array but found ") + jsonKindName(v) + QLatin1Char('.'));
        const QJsonArray a = v.toArray();
        std::vector<T> out;
        out.reserve(size_t(a.size()));
        for (qsizetype i = 0; i < a.size(); ++i) {
            Path ip(&p, i);
            out.push_back(Coding<T>::decode(a.at(i), ip));
        }
        return out;
    }
    static QJsonValue encode(const std::vector<T> &list)
    {
        QJsonArray a;
        for (const T &e : list)
            a.append(Coding<T>::encode(e));
        return a;
    }
};

template <class T>
struct Coding<std::map<QString, T>> {
    static std::map<QString, T> decode(const QJsonValue &v, const Path &p)
    {
        if (!v.isObject())
            p.fail(DecodeErrorKind::typeMismatch, QStringLiteral("Expected to decode a dictionary."));
        const QJsonObject o = v.toObject();
        std::map<QString, T> out;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            Path kp(&p, &key);
            out.emplace(key, Coding<T>::decode(it.value(), kp));
        }
        return out;
    }
    static QJsonValue encode(const std::map<QString, T> &m)
    {
        QJsonObject o;
        for (const auto &[k, val] : m)
            o.insert(k, Coding<T>::encode(val));
        return o;
    }
};

// Enumerations: their raw strings. An unknown raw string fails as corrupted data.
template <WireEnum E>
struct Coding<E> {
    static E decode(const QJsonValue &v, const Path &p)
    {
        const QString raw = Coding<QString>::decode(v, p);
        if (auto e = fromWire(raw))
            return *e;
        p.fail(DecodeErrorKind::dataCorrupted, QStringLiteral("Cannot initialize from invalid String value ") + raw);
    }
    static QJsonValue encode(E e) { return toWire(e); }

    static std::optional<E> fromWire(QStringView raw)
    {
        for (const auto &[value, name] : wireNames(E {}))
            if (raw == QLatin1StringView(name))
                return value;
        return std::nullopt;
    }
    static QString toWire(E e)
    {
        for (const auto &[value, name] : wireNames(e))
            if (value == e)
                return QString::fromLatin1(name);
        return {};
    }
};

template <WireEnum E>
QString rawValue(E e)
{
    return Coding<E>::toWire(e);
}
template <WireEnum E>
std::optional<E> enumFromRaw(QStringView raw)
{
    return Coding<E>::fromWire(raw);
}

// ---- objects -------------------------------------------------------------------------------

// Reads the keys of one JSON object, with Swift-Codable-like semantics:
// required: missing key fails (keyNotFound), null fails (valueNotFound), wrong kind fails;
// optional: missing or null gives nothing, a wrong kind still fails;
// lenient:  anything that does not read gives nothing.
class ObjectReader {
public:
    ObjectReader(const QJsonObject &object, const Path &path) : m_object(object), m_path(path) {}

    const QJsonObject &object() const { return m_object; }
    const Path &path() const { return m_path; }

    bool contains(QLatin1StringView key) const { return m_object.contains(key); }
    // Present and not null.
    bool has(QLatin1StringView key) const
    {
        const auto it = m_object.constFind(key);
        return it != m_object.constEnd() && !it->isNull();
    }
    QJsonValue raw(QLatin1StringView key) const { return m_object.value(key); }

    template <class T>
    T required(QLatin1StringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            m_path.fail(DecodeErrorKind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key));
        Path kp(&m_path, key);
        if (it->isNull())
            kp.fail(DecodeErrorKind::valueNotFound, QStringLiteral("Expected a value but found null instead."));
        return decodeValue<T>(*it, kp);
    }

    template <class T>
    std::optional<T> optional(QLatin1StringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it->isNull())
            return std::nullopt;
        Path kp(&m_path, key);
        return decodeValue<T>(*it, kp);
    }

    template <class T>
    T optional(QLatin1StringView key, T fallback) const
    {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    template <class T>
    std::optional<T> lenient(QLatin1StringView key) const
    {
        try {
            return optional<T>(key);
        } catch (const DecodeError &) {
            return std::nullopt;
        }
    }

    // A list in which an element that does not read is dropped and the others kept.
    // A key that is missing, null or not a list gives an empty list.
    template <class T>
    std::vector<T> lenientList(QLatin1StringView key) const
    {
        std::vector<T> out;
        const QJsonValue v = m_object.value(key);
        if (!v.isArray())
            return out;
        const QJsonArray a = v.toArray();
        out.reserve(size_t(a.size()));
        Path kp(&m_path, key);
        for (qsizetype i = 0; i < a.size(); ++i) {
            Path ip(&kp, i);
            try {
                out.push_back(decodeValue<T>(a.at(i), ip));
            } catch (const DecodeError &) {
            }
        }
        return out;
    }

    template <class T>
    static T decodeValue(const QJsonValue &v, const Path &p)
    {
        if constexpr (WireRecord<T>) {
            if (!v.isObject())
                p.fail(DecodeErrorKind::typeMismatch, QStringLiteral("Expected to decode a dictionary but found ") + jsonKindName(v) + QLatin1Char('.'));
            const QJsonObject o = v.toObject();
            ObjectReader r(o, p);
            return T::decode(r);
        } else {
            return Coding<T>::decode(v, p);
        }
    }

private:
    const QJsonObject &m_object;
    const Path &m_path;
};

// Writes the keys of one JSON object. An absent optional is left out unless written with
// putOrNull, which writes JSON null.
class ObjectWriter {
public:
    ObjectWriter() = default;
    explicit ObjectWriter(QJsonObject start) : m_object(std::move(start)) {}

    template <class T>
    void put(QLatin1StringView key, const T &value)
    {
        m_object.insert(key, encodeValue(value));
    }
    template <class T>
    void put(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            m_object.insert(key, encodeValue(*value));
    }
    template <class T>
    void putOrNull(QLatin1StringView key, const std::optional<T> &value)
    {
        m_object.insert(key, value ? encodeValue(*value) : QJsonValue(QJsonValue::Null));
    }
    void put(QLatin1StringView key, const char *text) { m_object.insert(key, QString::fromUtf8(text)); }
    void putNull(QLatin1StringView key) { m_object.insert(key, QJsonValue::Null); }
    void putRaw(QLatin1StringView key, const QJsonValue &v) { m_object.insert(key, v); }

    // Writes a record's keys into this object (flat payloads beside "type").
    template <WireRecord T>
    void merge(const T &record)
    {
        record.encode(*this);
    }

    const QJsonObject &object() const { return m_object; }
    QJsonObject take() { return std::move(m_object); }

    template <class T>
    static QJsonValue encodeValue(const T &value)
    {
        if constexpr (WireRecord<T>) {
            ObjectWriter w;
            value.encode(w);
            return w.take();
        } else {
            return Coding<T>::encode(value);
        }
    }

private:
    QJsonObject m_object;
};

template <WireRecord T>
struct Coding<T> {
    static T decode(const QJsonValue &v, const Path &p) { return ObjectReader::decodeValue<T>(v, p); }
    static QJsonValue encode(const T &t) { return ObjectWriter::encodeValue(t); }
};

template <class T>
struct Coding<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue &v, const Path &p)
    {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return Coding<T>::decode(v, p);
    }
    static QJsonValue encode(const std::optional<T> &v) { return v ? Coding<T>::encode(*v) : QJsonValue(QJsonValue::Null); }
};

// ---- the coders ----------------------------------------------------------------------------

// Parses UTF-8 bytes as one JSON object; fails as corrupted data otherwise.
QJsonObject parseObject(QByteArrayView bytes);
// Compact JSON text with sorted keys and unescaped slashes.
QByteArray serialize(const QJsonObject &object);
QByteArray serialize(const QJsonValue &value);

struct WireEncoder {
    template <class T>
    QByteArray encode(const T &value) const
    {
        return serialize(ObjectWriter::encodeValue(value));
    }
};

struct WireDecoder {
    template <class T>
    T decode(QByteArrayView bytes) const
    {
        const QJsonObject o = parseObject(bytes);
        Path root;
        ObjectReader r(o, root);
        return T::decode(r);
    }
    template <class T>
    T decode(const QJsonValue &value) const
    {
        Path root;
        return ObjectReader::decodeValue<T>(value, root);
    }
};

inline constexpr WireEncoder wireEncoder {};
inline constexpr WireDecoder wireDecoder {};

} // namespace quorvel::wire
