#include "Features/Voice/Model/MacVoiceKeys.h"

#include "Protocol/Observation.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace quorvel {

namespace {
const QString kKeyRequest = QStringLiteral("key");
}

MacVoiceKeys::MacVoiceKeys(QObject *parent) : QObject(parent) {}

MacVoiceKeys *MacVoiceKeys::demo(QObject *parent)
{
    auto *client = new MacVoiceKeys(parent);
    client->m_demo = true;
    client->m_offered = true;
    client->m_providers = {
        VoiceProviderInfo {.id = QStringLiteral("openai"), .name = QStringLiteral("OpenAI"),
            .uses = {QStringLiteral("talk")}, .key = QStringLiteral("sk-\u2026demo")},
        VoiceProviderInfo {.id = QStringLiteral("gemini"), .name = QStringLiteral("Google"),
            .uses = {QStringLiteral("talk")}, .key = std::nullopt},
    };
    return client;
}

void MacVoiceKeys::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacVoiceKeys::isOfferedChanged);
    if (offered) {
        if (!m_demo)
            send(ClientFrame::Voice {});
    } else {
        setProviders({});
    }
}

std::optional<VoiceProviderInfo> MacVoiceKeys::provider(const QString &id) const
{
    for (const auto &p : m_providers)
        if (p.id == id)
            return p;
    return std::nullopt;
}

void MacVoiceKeys::setProviders(std::vector<VoiceProviderInfo> providers)
{
    if (setIfChanged(m_providers, std::move(providers), this, &MacVoiceKeys::providersChanged))
        onChanged();
}

QString MacVoiceKeys::tokenKey(const QString &provider, const QString &use, const std::optional<QString> &model)
{
    return provider + QLatin1Char('\n') + use + QLatin1Char('\n') + model.value_or(QString());
}

std::optional<FeatureFailure> MacVoiceKeys::unavailable() const
{
    if (!isConnected())
        return Failure::notConnected(mac());
    if (!m_offered)
        return Failure::needsUpdate(mac());
    return std::nullopt;
}

QFuture<FeatureResult<VoiceToken>> MacVoiceKeys::token(const QString &provider, const QString &use,
    const std::optional<QString> &model, const QDateTime &now)
{
    const auto reusable = m_reusable.find(tokenKey(provider, use, model));
    if (reusable != m_reusable.end()) {
        if (reusable->second.expiresAt > now)
            return finishedFeatureResult<VoiceToken>(reusable->second);
        m_reusable.erase(reusable);
    }
    // A demo client has no service to mint tokens; it answers as a computer it cannot reach.
    if (m_demo)
        return finishedFeatureResult<VoiceToken>(Failure::notConnected(mac()));
    if (auto failure = unavailable())
        return finishedFeatureResult<VoiceToken>(*failure);
    const QString id = QStringLiteral("v_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    auto future = m_pendingTokens.add(id);
    m_tokenRequests[id] = {provider, use, model};
    send(ClientFrame::VoiceToken {.id = id, .provider = provider, .use = use, .model = model});
    const QString name = mac();
    QTimer::singleShot(m_timeout, this, [this, id, name] {
        m_tokenRequests.erase(id);
        m_pendingTokens.finish(id, Failure::noAnswer(name));
    });
    return future;
}

QFuture<FeatureResult<FeatureDone>> MacVoiceKeys::setKey(const std::optional<QString> &key, const QString &provider)
{
    if (m_demo)
        return finishedFeatureResult<FeatureDone>(Failure::notConnected(mac()));
    if (auto failure = unavailable())
        return finishedFeatureResult<FeatureDone>(*failure);
    m_pendingKey.finish(kKeyRequest, Failure::refused(QStringLiteral("Replaced by a newer request.")));
    auto future = m_pendingKey.add(kKeyRequest);
    send(ClientFrame::VoiceKey {.provider = provider, .key = key});
    const QString name = mac();
    // A later key request must not be ended by this one's time-out.
    const quint64 generation = ++m_keyGeneration;
    QTimer::singleShot(m_timeout, this, [this, name, generation] {
        if (generation == m_keyGeneration)
            m_pendingKey.finish(kKeyRequest, Failure::noAnswer(name));
    });
    return future;
}

void MacVoiceKeys::received(const std::vector<VoiceProviderInfo> &providers)
{
    setProviders(providers);
    m_pendingKey.finish(kKeyRequest, FeatureDone {});
}

void MacVoiceKeys::received(const VoiceToken &token)
{
    const auto request = m_tokenRequests.find(token.id);
    if (request == m_tokenRequests.end())
        return;
    if (!token.isOnce())
        m_reusable[tokenKey(request->second.provider, request->second.use, request->second.model)] = token;
    m_tokenRequests.erase(request);
    m_pendingTokens.finish(token.id, token);
}

bool MacVoiceKeys::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    if (*ref == QLatin1StringView("voice.token")) {
        if (id) {
            m_tokenRequests.erase(*id);
            m_pendingTokens.finish(*id, Failure::refused(message));
        }
        return true;
    }
    if (*ref == QLatin1StringView("voice.key") || *ref == QLatin1StringView("voice")) {
        m_pendingKey.finish(kKeyRequest, Failure::refused(message));
        return true;
    }
    return false;
}

void MacVoiceKeys::failAll()
{
    const Failure failure = Failure::notConnected(mac());
    m_tokenRequests.clear();
    m_pendingTokens.failAll(failure);
    m_pendingKey.failAll(failure);
    m_reusable.clear();
    if (!m_providers.empty()) {
        m_providers.clear();
        emit providersChanged();
    }
    onChanged();
}

} // namespace quorvel
