/*
 * Tidies a pasted API key and moves provider keys from key files to the services on paired
 * computers. The slot calls links() anew in each of its methods, lets MacVoiceKeys pick the
 * computer, and writes or deletes through setKey. The hand-over works over repeated handOver
 * calls: one call sends a key, and its file goes either when that request is answered and the
 * service lists the key, or in a later call that finds it listed.
 */
#include "Features/Voice/Model/VoiceKeyHandover.h"

#include "Features/Voice/Model/CommandCenterKeyStore.h"

#include <QCoroFuture>
#include <QFile>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace quorvel {

// For example "Bearer  abc " is trimmed, loses its first seven characters and then the remaining
// blank, giving "abc"; "ab c" gives nothing, because white space inside a key rejects it.
std::optional<QString> cleanAPIKey(const QString &text)
{
    QString key = text.trimmed();
    if (key.toLower().startsWith("bearer "_L1)) {
        key = key.mid(7);
        // Spaces and tabs only: a line break inside stays and rejects the key below.
        qsizetype from = 0;
        qsizetype to = key.size();
        const auto blank = [](QChar c) { return c.isSpace() && c != '\n'_L1 && c != '\r'_L1; };
        while (from < to && blank(key[from]))
            ++from;
        while (to > from && blank(key[to - 1]))
            --to;
        key = key.mid(from, to - from);
    }
    // The first trim has already cut "Bearer " down to "Bearer", which the prefix test above no
    // longer matches, so the bare word is refused here.
    if (key.isEmpty() || key.toLower() == "bearer"_L1)
        return std::nullopt;
    if (std::any_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    return key;
}

QString voiceKeyCompany(const QString &provider)
{
    // Every id other than "gemini" gets the OpenAI name, an unknown one included.
    return provider == "gemini"_L1 ? u"Google"_s : u"OpenAI"_s;
}

// ---- the slot --------------------------------------------------------------------------------

std::optional<QString> VoiceKeySlot::keyProblem() const
{
    const auto all = links();
    if (MacVoiceKeys::linkForKey(provider, all))
        return std::nullopt;
    // Reached only when no link can take the key: without places the person has to pair first,
    // otherwise the sentence is built from the places found.
    const auto places = MacVoiceKeys::places(provider, all);
    if (places.empty())
        return u"Pair a computer first: your API key is kept there."_s;
    return MacVoiceKeys::keyProblemText(company, places);
}

std::optional<std::pair<QString, QString>> VoiceKeySlot::keptKey() const
{
    const auto holder = MacVoiceKeys::linkKeepingKey(provider, links());
    if (!holder)
        return std::nullopt;
    const auto info = holder->keys->provider(provider);
    if (!info || !info->key)
        return std::nullopt;
    return std::pair {*info->key, holder->name};
}

QCoro::Task<std::optional<QString>> VoiceKeySlot::save(QString key) const
{
    const auto target = MacVoiceKeys::linkForKey(provider, links());
    if (!target)
        co_return keyProblem();
    QPointer<MacVoiceKeys> keys(target->keys);
    const auto result = co_await keys->setKey(key, provider);
    if (result.ok())
        co_return std::nullopt;
    co_return result.sentence();
}

QCoro::Task<std::optional<QString>> VoiceKeySlot::forget() const
{
    // The id is copied, and links() is evaluated once for the loop, so nothing after the first
    // co_await reads this slot's members.
    const QString id = provider;
    const auto holders = MacVoiceKeys::holderIds(MacVoiceKeys::places(provider, links()));
    std::optional<QString> sentence;
    for (const VoiceKeyLink &l : links()) {
        if (!holders.contains(l.id) || !l.keys)
            continue;
        const auto result = co_await l.keys->setKey(std::nullopt, id);
        // A failure does not end the loop: the other holders are still asked, and the last failing
        // sentence is the one returned.
        if (!result.ok())
            sentence = result.sentence();
    }
    co_return sentence;
}

// ---- the hand-over ---------------------------------------------------------------------------

std::vector<VoiceKeyHandover::Stored> VoiceKeyHandover::keyFiles(const QString &folder)
{
    std::vector<Stored> out;
    for (const VoiceProvider provider : {VoiceProvider::openAI, VoiceProvider::gemini}) {
        const CommandCenterKeyStore store = CommandCenterKeyStore::keyURL(provider, folder);
        // Each callback owns a copy of the store, so the entries stay usable after this call; the
        // file is read only when load() runs.
        out.push_back({VoiceProviders::rawValue(provider), [store] { return store.readKey(); }, [store] { QFile::remove(store.url); }});
    }
    return out;
}

VoiceKeyHandover::VoiceKeyHandover(std::vector<Stored> stored_, QObject *parent) : QObject(parent), stored(std::move(stored_)) {}

void VoiceKeyHandover::handOver(const std::vector<VoiceKeyLink> &links)
{
    for (const Stored &entry : stored) {
        const auto key = entry.load();
        if (!key)
            continue;
        // The file is redundant only once a connected service lists the key.
        if (MacVoiceKeys::linkKeepingKey(entry.provider, links)) {
            entry.remove();
            continue;
        }
        const auto target = MacVoiceKeys::linkForKey(entry.provider, links);
        // While providers() tests false, the provider is not marked, so a later call can still
        // send. The mark is set before sending, which keeps a second call from repeating a request
        // under way; a failed send is not repeated by this object either.
        if (target && target->keys->providers() && !tried.count(entry.provider)) {
            tried.insert(entry.provider);
            send(*target, entry, *key);
        }
    }
}

// The arguments are taken by value because handOver does not wait for this coroutine, and its loop
// variables are gone by the time the reply arrives.
QCoro::Task<> VoiceKeyHandover::send(VoiceKeyLink target, Stored entry, QString key)
{
    QPointer<VoiceKeyHandover> self(this);
    QPointer<MacVoiceKeys> keys(target.keys);
    const auto result = co_await keys->setKey(key, entry.provider);
    key.fill(QChar(0));
    // Both objects can be destroyed during the wait, which turns their QPointer null; the file
    // then stays, as it does after a failed request.
    if (!self || !keys || !result.ok())
        co_return;
    // A list that answers the request without the key deletes nothing: the file may be the
    // person's only copy.
    target.isConnected = keys->isConnected();
    // The link is a copy from before the wait, hence the refreshed connection flag; only this one
    // computer is asked.
    if (MacVoiceKeys::linkKeepingKey(entry.provider, {target}))
        entry.remove();
}

} // namespace quorvel
