#pragma once

// LinkBudget: the one bound, in bytes, on what a link's peer leaves in this process's memory.
//
// Every store that keeps what the service's frames said (the link's sessions, screens,
// scrollbacks, activity and prompts, and each feature client's lists and texts) opens an
// account here and charges it, per key (a session id, a file, a folder), the bytes that key now
// holds; a charge replaces the key's last one. After each frame the link settles: while the
// charges and the socket's queued writes come to more than the limit, the oldest-charged keys
// are offered back to their stores, and a store drops a key only when the window does not show
// it. What is still over is then trimmed: each shown key keeps its newest entries within its
// share of what is left. One entry's text is capped (capText) so that no single frame can fill
// the budget by itself.
//
// Sizes are what a value takes in memory, counted one way: heldBytes (Link/HeldBytes.h).

#include "Protocol/WireCoding.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace quorvel {

class LinkBudget {
public:
    // Tens of MiB: many times what a busy person's sessions hold (a few hundred kilobytes of
    // screens and activity each), and a fraction of what a desktop can spare for each computer.
    static constexpr qint64 kLimitBytes = 64 * 1024 * 1024;
    // The longest text one entry keeps, in characters (256 KiB in memory): a long heredoc or plan
    // fits, and shown stores keep many such texts only within their share (Store::trim).
    static constexpr qsizetype kMaxTextChars = 128 * 1024;
    // The longest one-line text a session keeps (its name, title, last line, summary): the
    // sidebar shows one line of it, and 2,000 sessions of them stay a few MiB.
    static constexpr qsizetype kMaxLineChars = 1024;

    // What a store gives when it opens its account.
    struct Store {
        QString name;
        // Drops what the store holds for `key` unless the window shows it, and charges the key
        // again (or releases it); false when it kept the key.
        std::function<bool(const QString &key)> drop;
        // Only when dropping what no window shows was not enough: cuts what the store holds for
        // a shown key to its newest entries within `share` bytes, never fewer than what the
        // window shows first of it; false when nothing was cut. The share is what the stores
        // without a trim leave of the limit, divided among the keys of the stores with one.
        // A store whose every shown value shows whole has none.
        using Trim = std::function<bool(const QString &key, qint64 share)>;
        Trim trim = {};
    };
    using Account = int;

    LinkBudget() = default;
    LinkBudget(const LinkBudget &) = delete;
    LinkBudget &operator=(const LinkBudget &) = delete;

    Account open(Store store);
    // The key now holds `bytes` of the store's; 0 or release() forgets it.
    void charge(Account account, const QString &key, qint64 bytes);
    void release(Account account, const QString &key);
    // Everything the account's keys hold.
    void releaseAll(Account account);

    qint64 used() const { return m_used + queuedWrites(); }
    qint64 usedBy(Account account) const;
    qint64 charged(Account account, const QString &key) const;
    // Every key of the account with what it is charged now.
    std::map<QString, qint64> chargesOf(Account account) const;
    qint64 limit() const { return m_limit; }
    // Tests set a smaller limit.
    void setLimit(qint64 bytes) { m_limit = bytes; }
    // The socket's writes not yet taken by the peer count with the stores (the link attaches
    // its connection's count).
    void countQueuedWrites(std::function<qint64()> bytes) { m_queuedWrites = std::move(bytes); }
    qint64 queuedWrites() const { return m_queuedWrites ? m_queuedWrites() : 0; }

    // While over the limit, offers keys back to their stores, the least recently charged first:
    // first for what no window shows, then to trim what shows to its share; the bytes dropped.
    qint64 settle();
    // What each key of a store with a trim may keep once the stores without one are counted:
    // the limit they leave, divided among those keys.
    qint64 shownShare() const;
    // How many keys the stores dropped since the link was made.
    qint64 dropped() const { return m_dropped; }

    // The text cut to `max` characters with an ellipsis and its full length noted; true when it
    // was cut.
    static bool capText(QString &text, qsizetype max = kMaxTextChars);
    static bool capText(std::optional<QString> &text, qsizetype max = kMaxTextChars);
    // The full length noted on a text that capText cut to `max`; none for a whole text. Only a
    // cut text is longer than `max`, so a text the person wrote can never pass for a cut one.
    static std::optional<qint64> cutLength(const QString &text, qsizetype max = kMaxTextChars);
    // The text holds the marker capText ends a cut text with, anywhere in it (an edited cut text
    // keeps it wherever the typing went), noting more than `max` characters.
    static bool carriesCutMarker(const QString &text, qsizetype max = kMaxTextChars);
    // `whole` is the text that `kept` was cut from.
    static bool isCutFrom(const QString &kept, const QString &whole, qsizetype max = kMaxTextChars);

private:
    struct Charge {
        qint64 bytes = 0;
        quint64 stamp = 0;
    };
    struct Entry {
        Store store;
        std::map<QString, Charge> keys;
        qint64 bytes = 0;
    };

    std::vector<Entry> m_accounts;
    qint64 m_used = 0;
    qint64 m_limit = kLimitBytes;
    quint64 m_stamp = 0;
    qint64 m_dropped = 0;
    bool m_settling = false;
    std::function<qint64()> m_queuedWrites;
};

} // namespace quorvel
