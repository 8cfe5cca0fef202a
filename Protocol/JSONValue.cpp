/*
 * Converts between Qt's JSON values and JSONValue, and compares JSONValues. Both conversions
 * recurse through arrays and objects and build a full copy of the tree.
 */
#include "Protocol/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quorvel {

JSONValue JSONValue::fromAny(const QJsonValue &any)
{
    switch (any.type()) {
    case QJsonValue::Bool: return fromBool(any.toBool());
    case QJsonValue::Double: return fromNumber(any.toDouble());
    case QJsonValue::String: return fromString(any.toString());
    case QJsonValue::Array: {
        const QJsonArray a = any.toArray();
        Array out;
        out.reserve(size_t(a.size()));
        for (const QJsonValue &e : a)
            out.push_back(fromAny(e));
        return fromArray(std::move(out));
    }
    case QJsonValue::Object: {
        const QJsonObject o = any.toObject();
        Object out;
        for (auto it = o.begin(); it != o.end(); ++it)
            out.emplace(it.key(), fromAny(it.value()));
        return fromObject(std::move(out));
    }
    // Undefined becomes null as well, so it comes back from anyValue as null.
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return null();
}

QJsonValue JSONValue::anyValue() const
{
    // Each accessor is dereferenced unchecked because kind() is the variant's index. That holds
    // only while Kind and Storage list their cases in the same order.
    switch (kind()) {
    case Kind::boolean: return *boolValue();
    case Kind::number: return *numberValue();
    case Kind::string: return *stringValue();
    case Kind::array: {
        QJsonArray a;
        for (const JSONValue &e : *arrayValue())
            a.append(e.anyValue());
        return a;
    }
    case Kind::object: {
        QJsonObject o;
        for (const auto &[k, v] : *objectValue())
            o.insert(k, v.anyValue());
        return o;
    }
    case Kind::null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

bool JSONValue::operator==(const JSONValue &other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::number: return *numberValue() == *other.numberValue(); // NaN != NaN
    // Compares element by element through this same operator, so an array holding NaN is not equal
    // even to itself.
    case Kind::array: return *arrayValue() == *other.arrayValue();
    case Kind::object: return *objectValue() == *other.objectValue();
    // Booleans, strings and nulls, which have no nested values, use the variant's own comparison.
    default: return m_value == other.m_value;
    }
}

} // namespace quorvel
