#pragma once

#include "Protocol/WireCoding.h"

#include <QJsonValue>
#include <QString>

#include <map>
#include <variant>
#include <vector>

namespace quorvel {

// Any JSON value, for free-form payloads (page bridge messages and the like).
class JSONValue {
public:
    struct Null {
        bool operator==(const Null &) const = default;
    };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    enum class Kind { boolean, number, string, array, object, null };

    JSONValue() : m_value(Null {}) {}
    static JSONValue fromBool(bool b) { return JSONValue(Storage(b)); }
    static JSONValue fromNumber(double d) { return JSONValue(Storage(d)); }
    static JSONValue fromString(QString s) { return JSONValue(Storage(std::move(s))); }
    static JSONValue fromArray(Array a) { return JSONValue(Storage(std::move(a))); }
    static JSONValue fromObject(Object o) { return JSONValue(Storage(std::move(o))); }
    static JSONValue null() { return {}; }

    // From the plain values a JSON parser yields; never fails (what has no JSON kind is null).
    static JSONValue fromAny(const QJsonValue &any);
    // The plain value a JSON writer writes.
    QJsonValue anyValue() const;

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const bool *boolValue() const { return std::get_if<bool>(&m_value); }
    const double *numberValue() const { return std::get_if<double>(&m_value); }
    const QString *stringValue() const { return std::get_if<QString>(&m_value); }
    const Array *arrayValue() const { return std::get_if<Array>(&m_value); }
    const Object *objectValue() const { return std::get_if<Object>(&m_value); }

    // Same case with equal payloads; numbers compare numerically, so NaN equals nothing.
    bool operator==(const JSONValue &other) const;

private:
    using Storage = std::variant<bool, double, QString, Array, Object, Null>;
    explicit JSONValue(Storage s) : m_value(std::move(s)) {}
    Storage m_value;
};

namespace wire {
template <>
struct Coding<JSONValue> {
    static JSONValue decode(const QJsonValue &v, const Path &) { return JSONValue::fromAny(v); }
    static QJsonValue encode(const JSONValue &v) { return v.anyValue(); }
};
} // namespace wire

} // namespace quorvel
