#pragma once

// heldBytes: the one way the link counts what a value takes in memory, for its budget.
//
// A value's size is its own object (sizeof) and what it owns on the heap (heapBytes): a text's
// block (its header and its capacity in UTF-16 units, not its length), a vector's capacity, a
// map's nodes, an optional's value, a record's fields. Each heap block is counted as glibc's
// allocator hands it out: its request plus the chunk's word, rounded up to 16 bytes, 32 at
// least. A value shared with another (an implicitly shared text) is counted by each holder, so
// the count errs high, never low.
//
// A record counts its fields: the link's records have their own heapBytes (HeldBytes.cpp);
// any other wire record is counted from its encoding, as the texts and lists it writes.

#include "Protocol/WireCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

struct ActivityEntry;
struct ActivityLog;
struct Prompt;
struct Screen;
struct Scrollback;
struct PlanFile;

namespace held {

// What glibc's malloc takes for a request of `bytes` on a 64-bit system.
constexpr qint64 mallocBytes(qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    const qint64 chunk = (bytes + 8 + 15) & ~qint64(15);
    return chunk < 32 ? 32 : chunk;
}

// Records counted field by field (each has its own heapBytes); any other wire record is counted
// from its encoding.
template <class T>
inline constexpr bool kCountsFields = false;
template <>
inline constexpr bool kCountsFields<ActivityEntry> = true;
template <>
inline constexpr bool kCountsFields<ActivityLog> = true;
template <>
inline constexpr bool kCountsFields<Prompt> = true;
template <>
inline constexpr bool kCountsFields<Screen> = true;
template <>
inline constexpr bool kCountsFields<Scrollback> = true;
template <>
inline constexpr bool kCountsFields<PlanFile> = true;

// A long list of records counted from their encoding is estimated from this many of them, evenly
// spaced: encoding each of a frame's hundred thousand records would cost the main thread many
// times what decoding the frame did. The list is one frame's worth at most, which bounds the
// error; a list of records counted field by field is counted whole.
inline constexpr size_t kSampled = 64;

// Qt's array header in front of a text's or a byte array's units.
inline constexpr qint64 kArrayHeader = 16;
// A std::map or std::set node's links and colour before its value.
inline constexpr qint64 kTreeNode = 32;

} // namespace held

// ---- what a value owns on the heap, beyond its own object ----------------------------------

inline qint64 heapBytes(const QString &text)
{
    // A literal or an empty text owns no block (and has no capacity).
    if (text.capacity() == 0)
        return 0;
    return held::mallocBytes(held::kArrayHeader + 2 * (qint64(text.capacity()) + 1));
}

inline qint64 heapBytes(const QByteArray &bytes)
{
    if (bytes.capacity() == 0)
        return 0;
    return held::mallocBytes(held::kArrayHeader + qint64(bytes.capacity()) + 1);
}

// A date in UTC or local time is held in the object itself; one in a named zone keeps it.
inline qint64 heapBytes(const QDateTime &date)
{
    return date.timeSpec() == Qt::TimeZone ? held::mallocBytes(64) : 0;
}

qint64 heapBytes(const QJsonValue &value);
qint64 heapBytes(const QJsonObject &object);

template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
constexpr qint64 heapBytes(const T &)
{
    return 0;
}

template <class T>
qint64 heapBytes(const std::optional<T> &value);
template <class T, class A>
qint64 heapBytes(const std::vector<T, A> &values);
template <class K, class V, class C, class A>
qint64 heapBytes(const std::map<K, V, C, A> &values);
template <class K, class C, class A>
qint64 heapBytes(const std::set<K, C, A> &values);
template <class A, class B>
qint64 heapBytes(const std::pair<A, B> &value);
template <class... T>
qint64 heapBytes(const std::variant<T...> &value);

// The link's records, field by field.
qint64 heapBytes(const ActivityEntry &entry);
qint64 heapBytes(const ActivityLog &log);
qint64 heapBytes(const Prompt &prompt);
qint64 heapBytes(const Screen &screen);
qint64 heapBytes(const Scrollback &scrollback);
qint64 heapBytes(const PlanFile &file);

namespace held {
// A wire record without its own count: the texts, lists and objects its encoding writes, each
// as the value of that kind it stands for.
qint64 encodedHeapBytes(const QJsonValue &encoded);
} // namespace held

template <class T>
    requires wire::WireRecord<T>
qint64 heapBytes(const T &record)
{
    try {
        return held::encodedHeapBytes(wire::Coding<T>::encode(record));
    } catch (const wire::EncodeError &) {
        // A value made here rather than read off the wire (a demo session without its dates)
        // may not encode: it is counted as its object alone.
        return 0;
    }
}

template <class T>
qint64 heapBytes(const std::optional<T> &value)
{
    return value ? heapBytes(*value) : 0;
}

template <class T, class A>
qint64 heapBytes(const std::vector<T, A> &values)
{
    qint64 bytes = held::mallocBytes(qint64(values.capacity()) * qint64(sizeof(T)));
    if constexpr (wire::WireRecord<T> && !held::kCountsFields<T>) {
        if (values.size() > held::kSampled) {
            qint64 sampled = 0;
            for (size_t i = 0; i < held::kSampled; ++i)
                sampled += heapBytes(values[i * values.size() / held::kSampled]);
            return bytes + sampled * qint64(values.size()) / qint64(held::kSampled);
        }
    }
    if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>)
        for (const T &value : values)
            bytes += heapBytes(value);
    return bytes;
}

template <class K, class V, class C, class A>
qint64 heapBytes(const std::map<K, V, C, A> &values)
{
    qint64 bytes = qint64(values.size()) * held::mallocBytes(held::kTreeNode + qint64(sizeof(std::pair<const K, V>)));
    for (const auto &[key, value] : values)
        bytes += heapBytes(key) + heapBytes(value);
    return bytes;
}

template <class K, class C, class A>
qint64 heapBytes(const std::set<K, C, A> &values)
{
    qint64 bytes = qint64(values.size()) * held::mallocBytes(held::kTreeNode + qint64(sizeof(K)));
    for (const K &key : values)
        bytes += heapBytes(key);
    return bytes;
}

template <class A, class B>
qint64 heapBytes(const std::pair<A, B> &value)
{
    return heapBytes(value.first) + heapBytes(value.second);
}

template <class... T>
qint64 heapBytes(const std::variant<T...> &value)
{
    return std::visit([](const auto &held) { return heapBytes(held); }, value);
}

// ---- a whole value --------------------------------------------------------------------------

// The value's own object and what it owns.
template <class T>
qint64 heldBytes(const T &value)
{
    return qint64(sizeof(T)) + heapBytes(value);
}

// What one key's entry of a std::map takes: its node, and what its key and value own.
template <class K, class V>
qint64 heldNodeBytes(const K &key, const V &value)
{
    return held::mallocBytes(held::kTreeNode + qint64(sizeof(std::pair<const K, V>))) + heapBytes(key) + heapBytes(value);
}

} // namespace quorvel
