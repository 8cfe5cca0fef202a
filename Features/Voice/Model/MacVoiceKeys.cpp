/*
 * Requests voice tokens and hands over provider keys on one link, matching each answer to the
 * future that waits for it. Token requests run side by side under their own ids, while key
 * requests share one slot in which a newer one replaces the older. Arriving frames enter through
 * receive, and refusals through refused; both settle the waiting futures. A changed provider list
 * or a lost connection discards the kept tokens. The static functions at the end choose among
 * several links.
 */
#include "Features/Voice/Model/MacVoiceKeys.h"

#include "Features/Voice/Model/VoiceSettings.h"
#include "Protocol/Observation.h"

#include <QTimer>
#include <QUuid>

namespace quorvel {

namespace {
const QString kKeyRequest = QStringLiteral("key");
// Keeps a token from being handed out so late that it expires before it is used.
constexpr qint64 kReuseMarginSeconds = 30;
const QString kProvidersKey = QStringLiteral("providers");
} // namespace

// A token request's id is "v_" and a UUID of its own, not a count.
MacVoiceKeys::MacVoiceKeys(QObject *parent) : LinkClient(QString(), VoiceTimings::current().answer, parent)
{
    failsOnLoss(m_pendingTokens);
    failsOnLoss(m_pendingKey);
    keepsIn(m_providers);
}

// The request's answer comes back through receive as a provider list. Withdrawing the offer
// forgets the list, so its providers no longer appear available.
void MacVoiceKeys::setOffered(bool offered)
{
    writeOffered(offered);
    if (offered) {
        send(ClientFrame::Voice {});
    } else if (providers()) {
        setProviders(std::nullopt);
    }
}

// Absent both when no list has come and when the list lacks this id; callers cannot tell the two
// apart here.
std::optional<VoiceProviderInfo> MacVoiceKeys::provider(const QString &id) const
{
    if (const auto &all = providers())
        for (const auto &p : *all)
            if (p.id == id)
                return p;
    return std::nullopt;
}

const std::optional<std::vector<VoiceProviderInfo>> &MacVoiceKeys::providers() const
{
    // Gives the function something lasting to refer to when nothing is kept. The other result
    // refers into the store, so copy it if it must survive a change of the list.
    static const std::optional<std::vector<VoiceProviderInfo>> unknown;
    const auto *kept = m_providers.find(kProvidersKey);
    return kept ? *kept : unknown;
}

void MacVoiceKeys::setProviders(std::optional<std::vector<VoiceProviderInfo>> providers)
{
    // An equal list emits no signal, so repeated answers from the service cause no needless
    // updates.
    if (this->providers() == providers)
        return;
    if (providers)
        m_providers.put(kProvidersKey, std::move(providers));
    else
        m_providers.erase(kProvidersKey);
    emit providersChanged();
}

// An absent model and an empty one give the same key: provider `p` and use `u` yield `p|u|` in
// both cases.
QString MacVoiceKeys::tokenKey(const QString &provider, const QString &use, const std::optional<QString> &model)
{
    return provider + QLatin1Char('|') + use + QLatin1Char('|') + model.value_or(QString());
}

// Answers from the kept tokens when it can, otherwise records what is asked and sends a request.
// Two calls made before the first answer arrives each send their own request.
QFuture<FeatureResult<VoiceToken>> MacVoiceKeys::token(const QString &provider, const QString &use,
    const std::optional<QString> &model, const QDateTime &now)
{
    if (auto failure = readiness())
        return finishedFeatureResult<VoiceToken>(*failure);
    const QString key = tokenKey(provider, use, model);
    const auto reusable = m_reusable.find(key);
    if (reusable != m_reusable.end()) {
        // The comparison is strict: at 12:00:00 a token expiring at 12:00:30 is dropped and asked
        // for again, while one expiring at 12:00:31 is reused.
        if (reusable->second.expiresAt > now.addSecs(kReuseMarginSeconds))
            return finishedFeatureResult<VoiceToken>(reusable->second);
        m_reusable.erase(reusable);
    }
    // A request that timed out or was refused asks for nothing any more.
    std::erase_if(m_tokenRequests, [this](const auto &asked) { return !m_pendingTokens.contains(asked.first); });
    const QString id = QStringLiteral("v_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // received reads the provider, use and model from this record, and ignores a token whose id
    // has none.
    m_tokenRequests[id] = {provider, use, model};
    return waitForAnswer(m_pendingTokens, id, [&](const QString &id) {
        return ClientFrame(ClientFrame::VoiceToken {.id = id, .provider = provider, .use = use, .model = model});
    });
}

// Time-outs pass their generation; lists and refusals pass none and settle whatever request is
// current. If request 1 was replaced by request 2, the timer of 1 finds 1 against 2 and leaves the
// newer request waiting.
void MacVoiceKeys::finishKey(std::optional<Failure> failure, std::optional<quint64> generation)
{
    if (generation && *generation != m_keyGeneration)
        return;
    if (failure)
        m_pendingKey.finish(kKeyRequest, *failure);
    else
        m_pendingKey.finish(kKeyRequest, FeatureDone {});
}

QFuture<FeatureResult<FeatureDone>> MacVoiceKeys::setKey(const std::optional<QString> &key, const QString &provider)
{
    if (auto failure = readiness())
        return finishedFeatureResult<FeatureDone>(*failure);
    // Removing a key reveals nothing; a key itself never travels unencrypted to another
    // computer.
    if (key && !mayCarryKey())
        return finishedFeatureResult<FeatureDone>(Failure::refused(
            QStringLiteral("The key was not sent: the connection to ") + mac() + QStringLiteral(" is not encrypted.")));
    // The older request must be settled before the new one is added, since both use the same fixed
    // id.
    finishKey(Failure::refused(QStringLiteral("Replaced by a newer request.")));
    auto future = m_pendingKey.add(kKeyRequest);
    // Raised for each request sent, which makes the timers of earlier ones ineffective.
    const quint64 generation = ++m_keyGeneration;
    send(ClientFrame::VoiceKey {.provider = provider, .key = key});
    // Copied now, so the time-out names the computer that was asked.
    const QString name = mac();
    QTimer::singleShot(answerTimeout(), this, [this, name, generation] { finishKey(Failure::noAnswer(name), generation); });
    return future;
}

void MacVoiceKeys::received(const std::vector<VoiceProviderInfo> &providers)
{
    // Compared before the list is stored, because afterwards the two would be equal. A changed
    // list may mean a changed key, so tokens obtained under the old list are not reused.
    if (this->providers() != providers)
        m_reusable.clear();
    setProviders(providers);
    // Comes after the list is stored, so whoever waited on setKey finds the new list in place.
    // This and onChanged run even when the list is unchanged, since setting a key again may alter
    // nothing in it.
    finishKey(std::nullopt);
    if (onChanged)
        onChanged();
}

void MacVoiceKeys::received(const VoiceToken &token)
{
    const auto request = m_tokenRequests.find(token.id);
    if (request == m_tokenRequests.end())
        return;
    // A token that comes after its request timed out is not kept.
    if (!m_pendingTokens.contains(token.id)) {
        m_tokenRequests.erase(request);
        return;
    }
    // A token marked as once goes to its requester alone and is not kept for the next call.
    if (!token.isOnce())
        m_reusable[tokenKey(request->second.provider, request->second.use, request->second.model)] = token;
    m_tokenRequests.erase(request);
    // Last, so code that runs on the answer finds the token kept and its request already removed.
    m_pendingTokens.finish(token.id, token);
}

// Returns whether the refusal belongs to this client. A refused token request without an id is
// claimed too, but no future can be matched to it, so it is left to its time-out.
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
    if (*ref == QLatin1StringView("voice.key")) {
        finishKey(Failure::refused(message));
        return true;
    }
    return *ref == QLatin1StringView("voice");
}

// onChanged is called even if no list was known, while providersChanged needs one to have been
// dropped.
void MacVoiceKeys::dropConnectionState()
{
    m_tokenRequests.clear();
    m_reusable.clear();
    if (providers())
        setProviders(std::nullopt);
    if (onChanged)
        onChanged();
}

// ---- over the links --------------------------------------------------------------------------

std::vector<VoiceKeyPlace> MacVoiceKeys::places(const QString &provider, const std::vector<VoiceKeyLink> &links)
{
    std::vector<VoiceKeyPlace> out;
    for (const VoiceKeyLink &l : links) {
        const auto info = l.keys ? l.keys->provider(provider) : std::nullopt;
        out.push_back({l.id, l.name, l.isConnected, l.keys && l.keys->isOffered(), info && info->key.has_value()});
    }
    return out;
}

std::optional<VoiceKeyLink> MacVoiceKeys::linkKeepingKey(const QString &provider, const std::vector<VoiceKeyLink> &links)
{
    const auto all = places(provider, links);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].isConnected && all[i].holdsKey)
            return links[i];
    return std::nullopt;
}

// A key holder wins over an earlier link: with A connected but empty and B connected with the key,
// B is chosen; if B disconnects, A is.
std::optional<VoiceKeyLink> MacVoiceKeys::linkForKey(const QString &provider, const std::vector<VoiceKeyLink> &links)
{
    if (auto holder = linkKeepingKey(provider, links))
        return holder;
    const auto all = places(provider, links);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].isConnected && all[i].keepsKeys)
            return links[i];
    return std::nullopt;
}

QStringList MacVoiceKeys::holderIds(const std::vector<VoiceKeyPlace> &places)
{
    QStringList ids;
    for (const auto &p : places)
        if (p.isConnected && p.holdsKey)
            ids << p.id;
    return ids;
}

// Goes from the broadest cause to the narrowest: no computers, none connected, one ready for a
// key, and last, connected computers that do not offer voice. The unconnected case names the first
// place, the last case the first connected one.
QString MacVoiceKeys::keyProblemText(const QString &company, const std::vector<VoiceKeyPlace> &places)
{
    const QString addKey = QStringLiteral("Add your ") + company + QStringLiteral(" API key in settings.");
    if (places.empty())
        return addKey;
    const auto connected = std::find_if(places.begin(), places.end(), [](const auto &p) { return p.isConnected; });
    if (connected == places.end())
        return Failure::notConnected(places.front().name).sentence();
    if (std::any_of(places.begin(), places.end(), [](const auto &p) { return p.isConnected && p.keepsKeys; }))
        return addKey;
    return Failure::needsUpdate(connected->name).sentence();
}

// ---- as its link's client -------------------------------------------------------------------

bool MacVoiceKeys::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Voice>()) {
        received(f->providers);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::VoiceToken>()) {
        received(f->token);
        return true;
    }
    // Tells the caller that the frame was not one for this client.
    return false;
}

void MacVoiceKeys::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.voice));
}

void MacVoiceKeys::sessionGone(const QString &sessionId) {}

} // namespace quorvel
