/*
 * Builds the address bar's list from the query and the history, with the fixed local ports first
 * and history pages after them. The query becomes lower-cased words, and matches() decides for
 * both sections. The keys of the common suggestions that were shown are remembered, so that the
 * recent section does not repeat them.
 */
#include "Features/Browser/Model/BrowserSuggestions.h"

#include "Features/Browser/Model/BrowserAddress.h"

#include <QRegularExpression>

#include <set>
#include <unordered_map>

namespace quorvel::BrowserSuggestions {

QString Suggestion::id() const
{
    return (isCommon ? QStringLiteral("common:") : QStringLiteral("recent:")) + browserAddress::historyKey(url);
}

bool matches(const std::vector<std::optional<QString>> &fields, const QStringList &words)
{
    if (words.isEmpty())
        return true;
    QStringList present;
    for (const auto &f : fields)
        if (f)
            present << f->toLower();
    const QString haystack = present.join(QLatin1Char(' '));
    for (const QString &w : words)
        if (!haystack.contains(w))
            return false;
    return true;
}

std::vector<Section> sections(const QString &query, const std::vector<BrowserHistory::Entry> &history)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(space, Qt::SkipEmptyParts);
    std::unordered_map<QString, const BrowserHistory::Entry *> byKey;
    byKey.reserve(history.size());
    // emplace keeps the first entry of a key, which is the newest in a list ordered newest first.
    // The pointers refer into history, which must stay unchanged while they are used.
    for (const BrowserHistory::Entry &e : history)
        byKey.emplace(e.id(), &e);

    std::vector<Suggestion> common;
    std::set<QString> commonKeys;
    for (int port : commonPorts) {
        const QUrl address(QStringLiteral("http://localhost:") + QString::number(port));
        const QString shown = browserAddress::displayString(address);
        const QString key = browserAddress::historyKey(address);
        std::optional<QString> title;
        if (const auto it = byKey.find(key); it != byKey.end() && it->second->title)
            title = it->second->title;
        // Typed words are not looked at here, so a local page that fails this test can still
        // appear under recent through them.
        if (matches({shown, title}, words)) {
            common.push_back({address, shown, title, true});
            commonKeys.insert(key);
        }
    }

    std::vector<Suggestion> recent;
    for (const BrowserHistory::Entry &e : history) {
        // Counts accepted pages, so entries skipped below do not use up the limit.
        if (int(recent.size()) >= recentLimit)
            break;
        if (commonKeys.count(e.id()))
            continue;
        const QString shown = browserAddress::displayString(e.url);
        if (!matches({shown, e.title, e.typed}, words))
            continue;
        const QString title = e.typed ? *e.typed : e.title ? *e.title : shown;
        // The address becomes the detail line unless it already serves as the title.
        recent.push_back({e.url, title, title == shown ? std::nullopt : std::optional(shown), false});
    }

    std::vector<Section> out;
    if (!common.empty())
        out.push_back({QStringLiteral("Common"), std::move(common)});
    if (!recent.empty())
        out.push_back({QStringLiteral("Recent"), std::move(recent)});
    return out;
}

} // namespace quorvel::BrowserSuggestions
