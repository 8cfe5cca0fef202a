/*
 * Takes feature tests from short JSON text to a record and back in one call, through the same
 * wireDecoder and wireEncoder, and turns a refused decode into a value to check.
 */
#pragma once

// Decoding and encoding shortcuts for the feature record tests.

#include "Protocol/WireCoding.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvel::test {

template <class T>
T decodeJson(const char *json)
{
    return wire::wireDecoder.decode<T>(jq(json));
}

// The error a decode raises, or nothing when it reads.
template <class T>
std::optional<wire::DecodeError> decodeError(const char *json)
{
    try {
        (void)wire::wireDecoder.decode<T>(jq(json));
    } catch (const wire::DecodeError &e) {
        // Other exception types aren't caught and end the calling test.
        return e;
    }
    return std::nullopt;
}

template <class T>
bool decodes(const char *json)
{
    return !decodeError<T>(json).has_value();
}

template <class T>
QJsonObject encodeObject(const T &value)
{
    // Reparses the bytes actually written. Output that isn't a JSON object would show up as an
    // empty one.
    return QJsonDocument::fromJson(wire::wireEncoder.encode(value)).object();
}

template <class T>
QByteArray encodeText(const T &value)
{
    return wire::wireEncoder.encode(value);
}

template <class T>
T roundTrip(const T &value)
{
    return wire::wireDecoder.decode<T>(wire::wireEncoder.encode(value));
}

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace quorvel::test
