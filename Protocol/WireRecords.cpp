#include "Protocol/WireRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

Presence Presence::decode(const wire::ObjectReader &r)
{
    Presence p;
    p.id = r.required<QString>("id"_L1);
    p.name = r.required<QString>("name"_L1);
    p.version = r.required<QString>("version"_L1);
    p.online = r.required<bool>("online"_L1);
    p.since = r.optional<QDateTime>("since"_L1);
    p.lastSeen = r.required<QDateTime>("lastSeen"_L1);
    p.publicIp = r.optional<QString>("publicIp"_L1);
    p.localIps = r.required<std::vector<QString>>("localIps"_L1);
    return p;
}

void Presence::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("version"_L1, version);
    w.put("online"_L1, online);
    w.put("since"_L1, since);
    w.put("lastSeen"_L1, lastSeen);
    w.put("publicIp"_L1, publicIp);
    w.put("localIps"_L1, localIps);
}

E2EHello E2EHello::decode(const wire::ObjectReader &r)
{
    E2EHello h;
    h.e2e = r.required<qint64>("e2e"_L1);
    h.e = r.required<QString>("e"_L1);
    return h;
}

void E2EHello::encode(wire::ObjectWriter &w) const
{
    w.put("e2e"_L1, e2e);
    w.put("e"_L1, e);
}

PairResponse PairResponse::decode(const wire::ObjectReader &r)
{
    PairResponse p;
    p.token = r.required<QString>("token"_L1);
    p.daemon = r.required<DaemonInfo>("daemon"_L1);
    return p;
}

void PairResponse::encode(wire::ObjectWriter &w) const
{
    w.put("token"_L1, token);
    w.put("daemon"_L1, daemon);
}

QString BrowserCommand::unknownActionMessage(const QString &action)
{
    return QStringLiteral("This app does not know the browser command ") + action + u'.';
}

BrowserCommand BrowserCommand::decode(const wire::ObjectReader &r)
{
    BrowserCommand c;
    c.id = r.required<QString>("id"_L1);
    c.sessionId = r.required<QString>("sessionId"_L1);
    c.action = r.required<QString>("action"_L1);
    c.url = r.optional<QString>("url"_L1);
    c.script = r.optional<QString>("script"_L1);
    return c;
}

void BrowserCommand::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("sessionId"_L1, sessionId);
    w.put("action"_L1, action);
    w.put("url"_L1, url);
    w.put("script"_L1, script);
}

BrowserResult BrowserResult::decode(const wire::ObjectReader &r)
{
    BrowserResult b;
    b.id = r.required<QString>("id"_L1);
    b.ok = r.required<bool>("ok"_L1);
    b.message = r.optional<QString>("message"_L1);
    b.url = r.optional<QString>("url"_L1);
    b.title = r.optional<QString>("title"_L1);
    b.value = r.optional<QString>("value"_L1);
    b.image = r.optional<QString>("image"_L1);
    b.mime = r.optional<QString>("mime"_L1);
    return b;
}

void BrowserResult::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("ok"_L1, ok);
    w.put("message"_L1, message);
    w.put("url"_L1, url);
    w.put("title"_L1, title);
    w.put("value"_L1, value);
    w.put("image"_L1, image);
    w.put("mime"_L1, mime);
}

AttachmentSaved AttachmentSaved::decode(const wire::ObjectReader &r)
{
    AttachmentSaved a;
    a.id = r.required<QString>("id"_L1);
    a.sessionId = r.required<QString>("sessionId"_L1);
    a.path = r.required<QString>("path"_L1);
    a.bytes = r.required<qint64>("bytes"_L1);
    return a;
}

void AttachmentSaved::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("sessionId"_L1, sessionId);
    w.put("path"_L1, path);
    w.put("bytes"_L1, bytes);
}

ErrorCode lenientErrorCode(const wire::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue v = r.raw(key);
    if (!v.isString())
        return ErrorCode::internalError;
    return wire::enumFromRaw<ErrorCode>(v.toString()).value_or(ErrorCode::internalError);
}

} // namespace quorvel
