#pragma once

// The voice-key client of one computer: the voice providers its service offers, the short-lived
// provider tokens it mints, and the keys it keeps. Tokens are held in memory only.

#include "Link/LinkClient.h"
#include "Protocol/VoiceRecords.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class MacVoiceKeys;

// One linked computer as the voice-key operations see it; the application builds these from
// its links, in their order.
struct VoiceKeyLink {
    QString id;
    QString name;
    bool isConnected = false;
    MacVoiceKeys *keys = nullptr;
};

// One linked computer as a place for a provider's key.
struct VoiceKeyPlace {
    QString id;
    QString name;
    bool isConnected = false;
    // Its service offers voice.
    bool keepsKeys = false;
    // Its service lists the provider with a key.
    bool holdsKey = false;
    bool operator==(const VoiceKeyPlace &) const = default;
};

class MacVoiceKeys : public LinkClient {
    Q_OBJECT

public:
    explicit MacVoiceKeys(QObject *parent = nullptr);

    std::function<void()> onChanged;
    // Whether a key may travel on the connection: a sealed channel, or this computer's own
    // service on loopback. Nothing may until the link says so.
    std::function<bool()> mayCarryKey = [] { return false; };

    // The welcome's voice flag: when offered the providers are asked for again.
    void setOffered(bool offered);

    // The last list the service sent; absent while unknown.
    const std::optional<std::vector<VoiceProviderInfo>> &providers() const;
    std::optional<VoiceProviderInfo> provider(const QString &id) const;

    // A token for the provider and use; a kept token with more than 30 s left is answered
    // again without asking.
    QFuture<FeatureResult<VoiceToken>> token(const QString &provider, const QString &use,
        const std::optional<QString> &model = std::nullopt, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Hands a key to the service (none removes it); answered by the next provider list. A key
    // goes only where mayCarryKey allows; elsewhere the request fails at once.
    QFuture<FeatureResult<FeatureDone>> setKey(const std::optional<QString> &key, const QString &provider);

    void received(const std::vector<VoiceProviderInfo> &providers);
    void received(const VoiceToken &token);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // Keys and tokens belong to the computer, not to a session.
    void sessionGone(const QString &sessionId) override;

    // ---- over the links, in their order
    static std::vector<VoiceKeyPlace> places(const QString &provider, const std::vector<VoiceKeyLink> &links);
    // The first connected link whose service holds the key.
    static std::optional<VoiceKeyLink> linkKeepingKey(const QString &provider, const std::vector<VoiceKeyLink> &links);
    // That link, else the first connected one that keeps keys.
    static std::optional<VoiceKeyLink> linkForKey(const QString &provider, const std::vector<VoiceKeyLink> &links);
    static QStringList holderIds(const std::vector<VoiceKeyPlace> &places);
    // Why no usable key can be reached; `company` is "OpenAI" or "Google".
    static QString keyProblemText(const QString &company, const std::vector<VoiceKeyPlace> &places);

signals:
    void providersChanged();

protected:
    // The providers and kept tokens were the connection's.
    void dropConnectionState() override;

private:
    struct TokenRequest {
        QString provider;
        QString use;
        std::optional<QString> model;
    };
    static QString tokenKey(const QString &provider, const QString &use, const std::optional<QString> &model);
    void setProviders(std::optional<std::vector<VoiceProviderInfo>> providers);
    void finishKey(std::optional<Failure> failure, std::optional<quint64> generation = std::nullopt);

    // The one list, under one key, while the service has sent one: the voice settings show it
    // and a conversation starts with it.
    HeldStore<QString, std::optional<std::vector<VoiceProviderInfo>>> m_providers {sharedBudget(),
        {
            .name = QStringLiteral("voice providers"),
            // A provider's id and model names are asked for again as they came.
            .cap = [](std::optional<std::vector<VoiceProviderInfo>> &) {},
            .shows = [](const QString &) { return true; },
            .gaveBack = [this](const QString &) { emit providersChanged(); },
        }};
    PendingRequests<VoiceToken> m_pendingTokens;
    // What each waiting token request asked for, by its id.
    std::map<QString, TokenRequest> m_tokenRequests;
    std::map<QString, VoiceToken> m_reusable;
    // One key request at a time, under a fixed id; the generation tells a late time-out of a
    // replaced request from its successor.
    PendingRequests<FeatureDone> m_pendingKey;
    quint64 m_keyGeneration = 0;
};

} // namespace quorvel
