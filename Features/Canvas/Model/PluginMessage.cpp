/*
 * Converts bridge messages to and from their JSON envelope. write() refuses a payload it could not
 * express faithfully, and read() checks the envelope step by step, returning nothing at the first
 * part that does not fit.
 */
#include "Features/Canvas/Model/PluginMessage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quorvel {

// The pointer leads into `payload`, so it holds only while the message lives and that member is
// not removed.
const JSONValue *PluginMessage::member(const QString &key) const
{
    const auto it = payload.find(key);
    return it == payload.end() ? nullptr : &it->second;
}

namespace {

// Walks nested arrays and objects, since one bad number at any depth spoils the message: JSON has
// no NaN or infinity, and Qt would write null in its place.
bool allFinite(const JSONValue &v)
{
    if (const double *d = v.numberValue())
        return std::isfinite(*d);
    if (const auto *a = v.arrayValue()) {
        for (const JSONValue &item : *a)
            if (!allFinite(item))
                return false;
    }
    if (const auto *o = v.objectValue()) {
        for (const auto &[key, item] : *o)
            if (!allFinite(item))
                return false;
    }
    return true;
}

} // namespace

namespace pluginEnvelope {

std::optional<QString> write(const PluginMessage &message)
{
    const JSONValue payload = JSONValue::fromObject(message.payload);
    if (!allFinite(payload))
        return std::nullopt;
    QJsonObject envelope;
    envelope.insert(QLatin1String("bridge"), 1);
    envelope.insert(QLatin1String("type"), message.type);
    envelope.insert(QLatin1String("payload"), payload.anyValue());
    // QJsonObject keeps its keys sorted, so the compact text is in key order.
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

std::optional<PluginMessage> read(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue bridge = o.value(QLatin1String("bridge"));
    // The type is tested as well as the value: 1 and 1.0 pass, while the string "1" and true do
    // not.
    if (!bridge.isDouble() || bridge.toDouble() != 1.0)
        return std::nullopt;
    const QJsonValue type = o.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    PluginMessage message {type.toString(), {}};
    if (const QJsonValue payload = o.value(QLatin1String("payload")); payload.isObject()) {
        const JSONValue members = JSONValue::fromAny(payload);
        if (const auto *object = members.objectValue())
            message.payload = *object;
    }
    return message;
}

} // namespace pluginEnvelope

} // namespace quorvel
