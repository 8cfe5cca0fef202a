#pragma once

// Decoding helpers shared by the record tests.

#include "Protocol/WireCoding.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace quorvel::test {

inline QJsonObject object(const char *singleQuoted)
{
    return QJsonDocument::fromJson(jq(singleQuoted)).object();
}

// `base` with the keys of `patch` set (a null in the patch writes null) and `remove` taken out.
inline QJsonObject patched(QJsonObject base, const QByteArray &patch, const QStringList &remove = {})
{
    const QJsonObject changes = QJsonDocument::fromJson(patch).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base.insert(it.key(), it.value());
    for (const QString &key : remove)
        base.remove(key);
    return base;
}

template <class T>
T decodeObject(const QJsonObject &o)
{
    return wire::wireDecoder.decode<T>(QJsonValue(o));
}

// The decoding error, or nothing when the value decoded.
template <class T>
std::optional<wire::DecodeError> decodeFailure(const QJsonObject &o)
{
    try {
        decodeObject<T>(o);
    } catch (const wire::DecodeError &e) {
        return e;
    }
    return std::nullopt;
}

template <class T>
QJsonObject encodeObject(const T &value)
{
    return wire::ObjectWriter::encodeValue(value).toObject();
}

template <class T>
QByteArray encodeText(const T &value)
{
    return wire::wireEncoder.encode(value);
}

inline QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace quorvel::test
