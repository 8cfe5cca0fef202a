// The service's voice frames: the providers it offers, the provider keys it keeps in its
// state folder (one file per provider, owner-only) and the short-lived tokens it mints for
// quorvel-voice-standin. A key beginning "bad" is refused as the provider would refuse it.

#include "StandinService.h"

#include "tools/voicestandin/VoiceTokens.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QUuid>

namespace quorvel::standin {

namespace {

// The id is what frames carry and what names the key file; the name appears in the provider list
// and in error texts.
struct VoiceProviderEntry {
    const char *id;
    const char *name;
};
constexpr VoiceProviderEntry kVoiceProviders[] = {{"openai", "OpenAI"}, {"gemini", "Google"}};

// The match is exact and case-sensitive. The result points into the constant table, so it stays
// valid for the whole run; null means the provider is not offered.
const VoiceProviderEntry *voiceProvider(const QString &id)
{
    for (const auto &p : kVoiceProviders)
        if (id == QLatin1String(p.id))
            return &p;
    return nullptr;
}

// Without a state folder keys live for the run only.
QHash<QString, QString> &keptInMemory()
{
    // One table for the whole process, made on first use and keyed by provider id, so several
    // services without a state folder would share their keys.
    static QHash<QString, QString> keys;
    return keys;
}

// For example, "openai" gives voice-openai.key. The provider goes into the file name as it is, so
// handleVoice looks it up in the table before it reads or writes a key.
QString keyPath(const QString &stateDir, const QString &provider)
{
    return QDir(stateDir).filePath(QStringLiteral("voice-%1.key").arg(provider));
}

// No value means that no key is kept, or that its file cannot be opened; callers do not tell the
// two apart.
std::optional<QString> readKey(const QString &stateDir, const QString &provider)
{
    if (stateDir.isEmpty()) {
        const auto it = keptInMemory().constFind(provider);
        return it == keptInMemory().constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QFile file(keyPath(stateDir, provider));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming takes off the newline that writeKey puts after the key.
    return QString::fromUtf8(file.readAll().trimmed());
}

// A missing key means "forget it". Forgetting one that was never kept counts as success, so false
// always means that the storage failed.
bool writeKey(const QString &stateDir, const QString &provider, const std::optional<QString> &key)
{
    if (stateDir.isEmpty()) {
        if (key)
            keptInMemory().insert(provider, *key);
        else
            keptInMemory().remove(provider);
        return true;
    }
    const QString path = keyPath(stateDir, provider);
    if (!key)
        return !QFile::exists(path) || QFile::remove(path);
    // The new text replaces the old file at commit, so a failed write leaves the earlier key in
    // place. A write error is remembered and makes commit return false, which is why write's own
    // result is not looked at.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the key is written, so that its bytes do not sit in a file with wider
    // permissions, even briefly.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key->toUtf8() + '\n');
    return file.commit();
}

// What the person sees of a kept key: its start and its last four characters.
QString keyHint(const QString &key)
{
    // For example, "sk-abcd1234" is shown as "sk-", an ellipsis and "1234".
    return key.left(3) + QChar(0x2026) + key.right(4);
}

} // namespace

// Built afresh on each call from the stored keys. The answer to "voice" and the broadcast after a
// key change both use it, so clients meet one shape of list.
QJsonObject StandinService::voiceProviders() const
{
    QJsonArray list;
    for (const auto &p : kVoiceProviders) {
        QJsonObject entry {{QStringLiteral("id"), QLatin1String(p.id)}, {QStringLiteral("name"), QLatin1String(p.name)},
            {QStringLiteral("uses"), QJsonArray {QStringLiteral("talk")}}};
        // The field is left out when no key is kept, and it holds the hint, not the key itself.
        if (const auto key = readKey(m_options.stateDir, QLatin1String(p.id)))
            entry.insert(QLatin1String("key"), keyHint(*key));
        list.append(entry);
    }
    return {{QStringLiteral("type"), QStringLiteral("voice")}, {QStringLiteral("providers"), list}};
}

// True means the frame was one of the voice types and has been dealt with, even if the answer was
// an error. For other types it returns false and sends nothing.
bool StandinService::handleVoice(Client &client, const QString &type, const QJsonObject &frame)
{
    if (type == QLatin1String("voice")) {
        send(client, voiceProviders());
        return true;
    }
    if (type == QLatin1String("voice.token")) {
        const QString id = frame.value(QLatin1String("id")).toString();
        const QString provider = frame.value(QLatin1String("provider")).toString();
        const QString use = frame.value(QLatin1String("use")).toString();
        const auto *entry = voiceProvider(provider);
        // This check comes first because the steps below rely on it: the key's file name is built
        // from the provider, and the no_key text reads the entry's name.
        if (!entry) {
            sendError(client, "unknown_provider", QStringLiteral("This computer offers no voice provider %1.").arg(provider), type, id);
            return true;
        }
        // The key only has to exist; neither its text nor a part of it goes into the token.
        if (!readKey(m_options.stateDir, provider)) {
            sendError(client, "no_key", QStringLiteral("No %1 API key is kept on this computer.").arg(QLatin1String(entry->name)), type, id);
            return true;
        }
        // Taken once, so that the expiry inside the token and the expiresAt told to the client are
        // the same instant.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(m_options.voiceTokenSeconds);
        QJsonObject answer {{QStringLiteral("type"), QStringLiteral("voice.token")}, {QStringLiteral("id"), id},
            {QStringLiteral("provider"), provider}, {QStringLiteral("use"), use},
            {QStringLiteral("token"), mintVoiceToken(m_options.voiceSecret,
                                           {provider, expires, m_options.voiceTokenOnce, QUuid::createUuid().toString()})},
            {QStringLiteral("expiresAt"), expires.toString(Qt::ISODateWithMs)}};
        if (m_options.voiceTokenOnce)
            answer.insert(QLatin1String("once"), true);
        send(client, answer);
        return true;
    }
    if (type == QLatin1String("voice.key")) {
        const QString provider = frame.value(QLatin1String("provider")).toString();
        const QJsonValue key = frame.value(QLatin1String("key"));
        const auto *entry = voiceProvider(provider);
        // A null key asks for removal, while a frame without the field holds an undefined value
        // and is refused; a forgotten field therefore cannot delete a key.
        if (!entry || !(key.isString() || key.isNull())) {
            sendError(client, "bad_frame", QStringLiteral("That is not a voice key for a provider this computer offers."), type);
            return true;
        }
        // Refused before anything is written, so the key kept earlier stays in use.
        if (key.isString() && key.toString().startsWith(QLatin1String("bad"))) {
            sendError(client, "key_refused", QStringLiteral("%1 did not accept that key.").arg(QLatin1String(entry->name)), type);
            return true;
        }
        const std::optional<QString> kept = key.isString() ? std::optional<QString>(key.toString()) : std::nullopt;
        if (!writeKey(m_options.stateDir, provider, kept)) {
            sendError(client, "storage", QStringLiteral("The key could not be stored on this computer."), type);
            return true;
        }
        // Broadcast rather than answered to the sender, since the set of kept keys belongs to the
        // service and not to one client.
        broadcast(voiceProviders());
        return true;
    }
    return false;
}

} // namespace quorvel::standin
