/*
 * Keeps a byte total per account and one across accounts, both updated by difference, so reading
 * them needs no walk over the keys. Each positive charge takes a rising stamp, and settle calls
 * the stores' drop and then trim callbacks in stamp order until used() fits the limit. The text
 * helpers share one marker: capText writes it and the others read it back, so its wording and the
 * pattern must change together.
 */
#include "Link/LinkBudget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace quorvel {

LinkBudget::Account LinkBudget::open(Store store)
{
    m_accounts.push_back(Entry {std::move(store), {}, 0});
    // The account is the entry's index; entries are only appended, so it stays valid as the vector
    // grows.
    return Account(m_accounts.size() - 1);
}

void LinkBudget::charge(Account account, const QString &key, qint64 bytes)
{
    if (bytes <= 0) {
        release(account, key);
        return;
    }
    Entry &entry = m_accounts.at(size_t(account));
    Charge &charge = entry.keys[key];
    // A new key starts at 0 bytes, so first and repeated charges work alike: 100 and then 40 adds
    // -60 to both totals.
    entry.bytes += bytes - charge.bytes;
    m_used += bytes - charge.bytes;
    charge.bytes = bytes;
    charge.stamp = ++m_stamp;
}

void LinkBudget::release(Account account, const QString &key)
{
    Entry &entry = m_accounts.at(size_t(account));
    const auto it = entry.keys.find(key);
    if (it == entry.keys.end())
        return;
    entry.bytes -= it->second.bytes;
    m_used -= it->second.bytes;
    entry.keys.erase(it);
}

void LinkBudget::releaseAll(Account account)
{
    Entry &entry = m_accounts.at(size_t(account));
    m_used -= entry.bytes;
    entry.bytes = 0;
    entry.keys.clear();
}

qint64 LinkBudget::usedBy(Account account) const
{
    return m_accounts.at(size_t(account)).bytes;
}

qint64 LinkBudget::charged(Account account, const QString &key) const
{
    const Entry &entry = m_accounts.at(size_t(account));
    const auto it = entry.keys.find(key);
    return it == entry.keys.end() ? 0 : it->second.bytes;
}

std::map<QString, qint64> LinkBudget::chargesOf(Account account) const
{
    std::map<QString, qint64> out;
    for (const auto &[key, charge] : m_accounts.at(size_t(account)).keys)
        out.emplace_hint(out.end(), key, charge.bytes);
    return out;
}

qint64 LinkBudget::settle()
{
    // Stores may charge and release from inside their callbacks; a settle reached from there
    // returns 0 instead of starting a nested round.
    if (m_settling || used() <= m_limit)
        return 0;
    m_settling = true;
    const qint64 before = m_used;
    // The oldest charges first, whichever store holds them.
    std::vector<std::tuple<quint64, Account, QString>> keys;
    // The rounds walk a copy of the keys, since a callback can change the maps meanwhile.
    for (size_t a = 0; a < m_accounts.size(); ++a)
        for (const auto &[key, charge] : m_accounts[a].keys)
            keys.emplace_back(charge.stamp, Account(a), key);
    std::sort(keys.begin(), keys.end(), [](const auto &x, const auto &y) { return std::get<0>(x) < std::get<0>(y); });
    for (const bool shown : {false, true}) {
        const qint64 share = shown ? shownShare() : 0;
        for (const auto &[stamp, account, key] : keys) {
            if (used() <= m_limit)
                break;
            const Entry &entry = m_accounts[size_t(account)];
            // Only the first round compares stamps; the second also trims a key that was charged
            // again since the copy was made.
            const auto it = entry.keys.find(key);
            // Gone, or charged again by an earlier drop.
            if (it == entry.keys.end() || (!shown && it->second.stamp != stamp))
                continue;
            const bool gave = shown ? entry.store.trim && entry.store.trim(key, share) : entry.store.drop && entry.store.drop(key);
            if (gave)
                ++m_dropped;
        }
    }
    m_settling = false;
    return before - m_used;
}

qint64 LinkBudget::shownShare() const
{
    qint64 trimmable = 0;
    qint64 keys = 0;
    for (const Entry &entry : m_accounts)
        if (entry.store.trim) {
            trimmable += entry.bytes;
            keys += qint64(entry.keys.size());
        }
    // With a limit of 100, 130 used and 90 of that trimmable, 40 is fixed and 60 is left, so 3
    // keys get 20 each. Queued writes count as fixed.
    const qint64 left = std::max<qint64>(0, m_limit - (used() - trimmable));
    return keys > 0 ? left / keys : left;
}

bool LinkBudget::capText(QString &text, qsizetype max)
{
    if (text.size() <= max)
        return false;
    const qsizetype full = text.size();
    qsizetype cut = max;
    // Never half a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    QLocale digits = QLocale::c();
    // The C locale leaves out group separators unless its options are reset; 131073 must read
    // 131,073 for cutMarker to match it.
    digits.setNumberOptions(QLocale::DefaultNumberOptions);
    text += QStringLiteral("\u2026 (%1 characters in all)").arg(digits.toString(qint64(full)));
    // Truncating alone can keep the long text's allocation.
    text.squeeze();
    return true;
}

bool LinkBudget::capText(std::optional<QString> &text, qsizetype max)
{
    return text && capText(*text, max);
}

namespace {

// The length capText notes in its marker, as it wrote it.
std::optional<qint64> notedLength(const QRegularExpressionMatch &found)
{
    bool ok = false;
    // Digits too large for a qint64 fail the conversion and give no length.
    const qint64 full = found.captured(1).remove(u',').toLongLong(&ok);
    return ok ? std::optional(full) : std::nullopt;
}

const QRegularExpression &cutMarker()
{
    static const QRegularExpression marker(QStringLiteral("\u2026 \\(([0-9]{1,3}(?:,[0-9]{3})*) characters in all\\)"));
    return marker;
}

} // namespace

std::optional<qint64> LinkBudget::cutLength(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return std::nullopt;
    // The longest marker a qint64 can produce is 47 characters, so the tail holds it whole without
    // searching the full text.
    const QStringView end = QStringView(text).last(std::min<qsizetype>(text.size(), 64));
    QRegularExpressionMatch found;
    for (auto all = cutMarker().globalMatch(end); all.hasNext();)
        found = all.next();
    if (!found.hasMatch() || found.capturedEnd() != end.size())
        return std::nullopt;
    return notedLength(found);
}

bool LinkBudget::carriesCutMarker(const QString &text, qsizetype max)
{
    for (auto all = cutMarker().globalMatch(text); all.hasNext();)
        if (const auto full = notedLength(all.next()); full && *full > max)
            return true;
    return false;
}

bool LinkBudget::isCutFrom(const QString &kept, const QString &whole, qsizetype max)
{
    const std::optional<qint64> full = cutLength(kept, max);
    if (!full || qint64(whole.size()) != *full)
        return false;
    QString cut = whole;
    // The same cut of the same text gives the same result, marker included; the length test above
    // spares most copies.
    capText(cut, max);
    return cut == kept;
}

} // namespace quorvel
