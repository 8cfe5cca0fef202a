/*
 * Keeps the visited pages in memory and writes the whole list to the settings store after a change
 * made by record, setTitle or remove. Pages are matched by Entry::id(), the normalised address,
 * not by the raw URL. The constructor decodes the stored value and holds on to the raw bytes if
 * part of it was unreadable; save() sets those bytes aside before it overwrites them. Listeners
 * hear of a change before it is saved.
 */
#include "Features/Browser/Model/BrowserHistory.h"

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/System/Model/SetAside.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace quorvel {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Keeps milliseconds as a fraction: 1500 ms after the reference gives 1.5, and earlier times come
// out negative.
double secondsSinceReference(const QDateTime &at)
{
    return double(referenceDate().msecsTo(at)) / 1000.0;
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString BrowserHistory::Entry::id() const
{
    return browserAddress::historyKey(url);
}

// Compares the URL itself, so two entries with the same id() can still be unequal; record then
// stores the new spelling of the address.
bool BrowserHistory::Entry::operator==(const Entry &other) const
{
    return url == other.url && title == other.title && typed == other.typed && visited == other.visited;
}

BrowserHistory::BrowserHistory(SettingsStore *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    if (!m_defaults)
        return;
    const std::optional<QByteArray> read = settings::browserHistory.stored(m_defaults);
    if (!read)
        return;
    const QByteArray &stored = *read;
    Decoded decoded = decode(stored);
    m_entries = std::move(decoded.entries);
    if (decoded.partial)
        m_unreadableValue = stored;
}

// Replaces the list as given: it does not save, drop duplicates or apply the limit.
void BrowserHistory::setEntries(const std::vector<Entry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    Q_EMIT entriesChanged();
}

void BrowserHistory::record(const QUrl &url, const std::optional<QString> &title, const std::optional<QString> &typed, const QDateTime &at)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    const QString k = browserAddress::historyKey(url);
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id() == k; });
    const Entry *e = existing == m_entries.end() ? nullptr : &*existing;
    Entry n;
    n.url = url;
    // An absent or empty title or typed text does not wipe out what an earlier visit stored; both
    // are carried over to the new entry.
    n.title = nonEmpty(title) ? title : (e ? e->title : std::nullopt);
    n.typed = nonEmpty(typed) ? typed : (e ? e->typed : std::nullopt);
    n.visited = at;
    // Nothing is announced or written when the page is already in front with the same data, the
    // visit time included. An equal entry further back still goes on, because it has to move to
    // the front.
    if (e && *e == n && m_entries.front().id() == k)
        return;
    std::vector<Entry> next;
    next.reserve(m_entries.size() + 1);
    next.push_back(n);
    // Leaves out every entry with this key, not just the one found, so the page occurs once
    // afterwards. The rest keep their order, which stays newest first if visits are recorded in
    // time order.
    for (const Entry &other : m_entries)
        if (other.id() != k)
            next.push_back(other);
    // The cut falls at the end: a new page on top of 200 others makes 201, and the last one goes.
    if (next.size() > size_t(limit))
        next.resize(limit);
    m_entries = std::move(next);
    Q_EMIT entriesChanged();
    save();
}

void BrowserHistory::setTitle(const QString &title, const QUrl &url)
{
    if (title.isEmpty())
        return;
    const QString k = browserAddress::historyKey(url);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id() == k; });
    if (it == m_entries.end() || it->title == title)
        return;
    // Changes the title in place; the entry keeps its position and visit time.
    it->title = title;
    Q_EMIT entriesChanged();
    save();
}

void BrowserHistory::remove(const QUrl &url)
{
    const QString k = browserAddress::historyKey(url);
    const auto before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id() == k; }), m_entries.end());
    if (m_entries.size() != before)
        Q_EMIT entriesChanged();
    save();
}

void BrowserHistory::save()
{
    if (!m_defaults)
        return;
    // Must run before the new value is set, which replaces the stored bytes.
    setAsideOnce(*m_defaults, settings::browserHistoryUnreadable, m_unreadableValue);
    settings::browserHistory.set(encode(m_entries), m_defaults);
}

QByteArray BrowserHistory::encode(const std::vector<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &e : entries) {
        QJsonObject o {{QStringLiteral("url"), e.url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("visited"), secondsSinceReference(e.visited)}};
        // An absent title is left out rather than written as null, since decode refuses an entry
        // whose title is present but not a string. The same goes for the typed words.
        if (e.title)
            o.insert(QLatin1String("title"), *e.title);
        if (e.typed)
            o.insert(QLatin1String("typed"), *e.typed);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

BrowserHistory::Decoded BrowserHistory::decode(const QByteArray &data)
{
    Decoded out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.partial = true;
        return out;
    }
    for (const QJsonValue &value : doc.array()) {
        // A value that is not an object gives an empty object here, so the lookups below yield
        // undefined and the check refuses the entry.
        const QJsonObject o = value.toObject();
        const QJsonValue url = o.value(QLatin1String("url")), visited = o.value(QLatin1String("visited"));
        const QJsonValue title = o.value(QLatin1String("title")), typed = o.value(QLatin1String("typed"));
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (!value.isObject() || !url.isString() || !visited.isDouble() || (!title.isUndefined() && !title.isString())
            || (!typed.isUndefined() && !typed.isString()) || !parsed.isValid()) {
            out.partial = true;
            continue;
        }
        Entry e;
        e.url = parsed;
        if (title.isString())
            e.title = title.toString();
        if (typed.isString())
            e.typed = typed.toString();
        // The cast cuts toward zero, so half a millisecond is added away from zero first to round
        // to the nearest: 1.5 becomes 1500.5 and then 1500, and -1.5 becomes -1500.5 and then
        // -1500. A plain cast could lose a millisecond to a product just under the whole number.
        e.visited = referenceDate().addMSecs(qint64(visited.toDouble() * 1000.0 + (visited.toDouble() >= 0 ? 0.5 : -0.5)));
        out.entries.push_back(std::move(e));
    }
    return out;
}

} // namespace quorvel
