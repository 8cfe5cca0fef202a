/*
 * Turns the text of a folder search and the folders already known into titled sections of choices.
 * folderSections() hands text that reads as a path to pathSections(), which completes it from a
 * listing of its parent; other text becomes words that filter the pinned, recent and nearby
 * folders. knownFolders() prepares the pinned and recent lists, and nearbyFolders() takes two such
 * lists and names the places around them. Paths are compared as plain strings, so both sides of a
 * comparison need the same form, mostly that of displayFolderPath().
 */
#include "Features/Launcher/Model/FolderChoices.h"

#include "Protocol/SessionTexts.h"

#include <QCollator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

constexpr qsizetype kMoreFolders = 20;

// Words split at space characters only; each matched case- and diacritic-insensitively.
QStringList queryWords(const QString &query)
{
    QStringList out;
    // The words are folded here once, as matches() folds only the text it searches. A blank query
    // gives an empty list, which matches everything.
    for (const QString &w : query.split(u' ', Qt::SkipEmptyParts))
        out.append(searchFolded(w));
    return out;
}

bool matches(const QString &text, const QStringList &words)
{
    if (words.isEmpty())
        return true;
    const QString folded = searchFolded(text);
    // Each word may stand anywhere and in any order: "src app" finds "~/app/src".
    return std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return folded.contains(w); });
}

// The file browser's order of names: case ignored, runs of digits by their value. (Qt's
// collator gives no numeric mode without ICU, so digit runs are compared here.)
int compareNames(const QCollator &collator, const QString &a, const QString &b)
{
    // Cuts both names into runs of digits and runs of other characters and compares them pair by
    // pair. "file2" and "file10" tie on "file", then 2 comes before 10.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        qsizetype ei = i, ej = j;
        // The first character always belongs to its own run, so each round moves on by at least
        // one and the loop ends.
        while (ei < a.size() && a[ei].isDigit() == da)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == db)
            ++ej;
        const QStringView ca = QStringView(a).mid(i, ei - i), cb = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (da && db) {
            qsizetype za = 0, zb = 0;
            // Skips leading zeros but leaves the last digit, so "000" becomes "0" and not an empty
            // run.
            while (za + 1 < ca.size() && ca[za] == u'0')
                ++za;
            while (zb + 1 < cb.size() && cb[zb] == u'0')
                ++zb;
            const QStringView na = ca.mid(za), nb = cb.mid(zb);
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // digit by digit. Nothing is converted to an integer, so a long run cannot overflow.
            // "a007" and "a7" come out equal.
            order = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            order = collator.compare(ca, cb);
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    // All shared runs were equal, so the name with characters left comes later: "src" against
    // "src2" gives 0 - 1 = -1.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

// The root already ends in a slash: "/" and "usr" give "/usr", not "//usr".
QString childPath(const QString &base, const QString &name) { return base == "/"_L1 ? u'/' + name : base + u'/' + name; }

FolderChoice choice(FolderChoice::Kind kind, const QString &path, const QString &name, std::optional<QString> context, bool pinned)
{
    return {kind, path, name, std::move(context), folderLocation(path), pinned};
}

} // namespace

QString FolderChoice::kindName(Kind kind)
{
    switch (kind) {
    case Kind::known:
        return QStringLiteral("known");
    case Kind::inside:
        return QStringLiteral("inside");
    case Kind::here:
        return QStringLiteral("here");
    case Kind::typed:
        return QStringLiteral("typed");
    }
    return {};
}

// The kind is part of the id, so "known|~/src" and "inside|~/src" stay two different choices.
QString FolderChoice::id() const { return kindName(kind) + u'|' + path; }

// Trims spaces and trailing slashes but never the last character, so "/usr//" becomes "/usr" and
// "//" becomes "/".
QString normalizedFolderPath(const QString &path)
{
    QString out = path.trimmed();
    while (out.size() >= 2 && out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QString displayFolderPath(const QString &path) { return shortPath(normalizedFolderPath(path)); }

// The last piece of the path, so "~/src/" gives "src". The root has no pieces and is returned as
// it is.
QString folderName(const QString &path)
{
    if (path == "~"_L1)
        return QStringLiteral("Home");
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.last();
}

// The parent as text: "~/src" gives "~" and "/usr" gives "/". Home, the root and a path with no
// slash have none, and the result is empty.
QString folderLocation(const QString &path)
{
    if (path == "~"_L1 || path == "/"_L1)
        return {};
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Splits into the folder to list and the start of a name in it: "~/sr" gives "~" and "sr", "/us"
// gives "/" and "us". A trailing slash leaves the second part empty, which pathSections() reads as
// the folder itself.
std::pair<QString, QString> splitTypedPath(const QString &typed)
{
    if (typed == "~"_L1)
        return {typed, {}};
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash < 0)
        return {typed, {}};
    if (slash == 0)
        return {QStringLiteral("/"), typed.mid(1)};
    return {typed.left(slash), typed.mid(slash + 1)};
}

// Keeps the first of equal paths, so callers set the priority by the order they append in. Empty
// paths are dropped.
QStringList uniqueFolders(const QStringList &paths)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &p : paths) {
        if (p.isEmpty() || seen.contains(p))
            continue;
        seen.insert(p);
        out.append(p);
    }
    return out;
}

std::map<QString, QStringList> foldersByName(const QStringList &paths)
{
    std::map<QString, QStringList> out;
    for (const QString &p : paths)
        out[folderName(p)].append(p);
    return out;
}

// Tells folders of the same name apart by their parent's name: "~/app" and "~/work/app" get "Home"
// and "work". A name that occurs once gets no entry, nor does a folder without a location.
std::map<QString, QString> folderContexts(const QStringList &paths)
{
    const auto byName = foldersByName(paths);
    std::map<QString, QString> out;
    for (const QString &p : paths) {
        if (byName.at(folderName(p)).size() < 2)
            continue;
        const QString location = folderLocation(p);
        if (location.isEmpty())
            continue;
        out[p] = folderName(location);
    }
    return out;
}

// "~name" and "src/app" are searches, not paths.
bool isTypedPath(const QString &q) { return q == "~"_L1 || q.startsWith("~/"_L1) || q.startsWith(u'/'); }

std::vector<FolderSection> pathSections(const QString &typed, const QSet<QString> &pinned, const std::optional<FolderListing> &listing)
{
    const auto [parent, leaf] = splitTypedPath(typed);
    const QString base = displayFolderPath(parent);
    std::vector<FolderChoice> rows;
    // With no name begun, the folder itself is the first choice. Either this row, a match or the
    // typed row below is added, so the section is never empty.
    if (leaf.isEmpty())
        rows.push_back(choice(FolderChoice::Kind::here, base, folderName(base), std::nullopt, pinned.contains(base)));
    // A listing of another folder is ignored. The parent is compared as typed, not in its display
    // form.
    if (listing && listing->path == parent) {
        const QString start = leaf.toLower();
        for (const QString &name : listing->folders) {
            // Completion goes by the start of the name, unlike the word search: "~/sr" offers
            // "src" and "Srv" but not "mysrc".
            if (!leaf.isEmpty() && !name.toLower().startsWith(start))
                continue;
            const QString path = childPath(base, name);
            FolderChoice c = choice(FolderChoice::Kind::inside, path, name, std::nullopt, pinned.contains(path));
            rows.push_back(std::move(c));
        }
    }
    if (!leaf.isEmpty() && rows.empty()) {
        const QString path = displayFolderPath(typed);
        rows.push_back(choice(FolderChoice::Kind::typed, path, folderName(path), std::nullopt, false));
    }
    return {FolderSection {base, std::move(rows)}};
}

// Pinned and recent paths must come in displayFolderPath() form, as knownFolders() gives them; the
// check against nearby folders compares them with paths built that way.
std::vector<FolderSection> folderSections(const QString &query, const QStringList &pinned, const QStringList &recent,
    const std::optional<FolderListing> &listing, const std::vector<const FolderListing *> &nearby)
{
    const QString q = query.trimmed();
    const QSet<QString> allPinned(pinned.cbegin(), pinned.cend());
    if (isTypedPath(q))
        return pathSections(q, allPinned, listing);

    const QStringList words = queryWords(q);
    QStringList keptPinned, keptRecent;
    QSet<QString> shown;
    for (const QString &p : pinned)
        if (matches(p, words)) {
            keptPinned.append(p);
            shown.insert(p);
        }
    for (const QString &p : recent)
        if (matches(p, words)) {
            keptRecent.append(p);
            shown.insert(p);
        }

    QStringList candidates;
    // Without words only the pinned and recent folders are listed, all of them.
    if (!words.isEmpty()) {
        for (const FolderListing *l : nearby) {
            if (l->isMissing())
                continue;
            const QString base = displayFolderPath(l->path);
            for (const QString &name : l->folders) {
                if (!matches(name, words))
                    continue;
                const QString child = childPath(base, name);
                // Leaves out a folder that already has a row above or came up in an earlier
                // listing.
                if (shown.contains(child))
                    continue;
                shown.insert(child);
                candidates.append(child);
            }
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Only the first 20 are kept: a partial sort, equal names in the order found.
        struct Named {
            QString name;
            qsizetype found;
        };
        std::vector<Named> named;
        named.reserve(candidates.size());
        for (qsizetype i = 0; i < candidates.size(); ++i)
            named.push_back({folderName(candidates[i]), i});
        const auto kept = named.begin() + std::min<qsizetype>(kMoreFolders, qsizetype(named.size()));
        // A partial sort is not stable, so the index found decides between equal names; it also
        // leads back to the full path afterwards.
        std::partial_sort(named.begin(), kept, named.end(), [&](const Named &a, const Named &b) {
            const int order = compareNames(collator, a.name, b.name);
            return order != 0 ? order < 0 : a.found < b.found;
        });
        QStringList first;
        for (auto it = named.begin(); it != kept; ++it)
            first.append(candidates[it->found]);
        candidates = first;
    }

    // Worked out over all three lists together, so a pinned "app" and a nearby "app" each show
    // their parent. It follows the cut to 20, so a folder that was dropped causes no such label.
    const auto contexts = folderContexts(keptPinned + keptRecent + candidates);
    auto rowsOf = [&](const QStringList &paths, FolderChoice::Kind kind) {
        std::vector<FolderChoice> rows;
        for (const QString &p : paths) {
            const auto it = contexts.find(p);
            rows.push_back(choice(kind, p, folderName(p), it == contexts.end() ? std::nullopt : std::optional<QString>(it->second),
                                  allPinned.contains(p)));
        }
        return rows;
    };
    std::vector<FolderSection> out;
    // The order of the sections is fixed and those without rows are left out, so a search that
    // finds nothing returns an empty list.
    for (auto &&[title, rows] : {std::pair {QStringLiteral("Pinned"), rowsOf(keptPinned, FolderChoice::Kind::known)},
                                 std::pair {QStringLiteral("Recent"), rowsOf(keptRecent, FolderChoice::Kind::known)},
                                 std::pair {QStringLiteral("More folders"), rowsOf(candidates, FolderChoice::Kind::inside)}})
        if (!rows.empty())
            out.push_back({title, rows});
    return out;
}

KnownFolders knownFolders(const QStringList &pinned, const QStringList &recent, const std::vector<Session> &sessions,
    const std::vector<Conversation> &conversations, const QSet<QString> &removed, int limit)
{
    KnownFolders out;
    for (const QString &p : pinned)
        out.pinned.append(displayFolderPath(p));
    out.pinned = uniqueFolders(out.pinned);

    std::vector<std::pair<QString, QDateTime>> activity;
    for (const Session &s : sessions)
        activity.emplace_back(s.cwd, s.createdAt);
    for (const Conversation &c : conversations)
        if (!c.isArchived())
            activity.emplace_back(c.cwd, c.updatedAt);
    // Newest first. At equal times the sort keeps the order of entry, sessions before
    // conversations.
    std::stable_sort(activity.begin(), activity.end(), [](const auto &a, const auto &b) { return a.second > b.second; });

    // Pinned folders are not repeated among the recent ones. Removed folders are kept out of the
    // recent list only; a pinned one stays pinned.
    QSet<QString> excluded(out.pinned.cbegin(), out.pinned.cend());
    for (const QString &r : removed)
        excluded.insert(displayFolderPath(r));
    QStringList candidates;
    // The recent list goes in before the activity, so uniqueFolders() keeps a folder at its place
    // there, however new its latest session is.
    for (const QString &r : recent)
        candidates.append(displayFolderPath(r));
    for (const auto &entry : activity)
        candidates.append(displayFolderPath(entry.first));
    for (const QString &p : uniqueFolders(candidates)) {
        // Only folders that are added count towards the limit; excluded ones use up no place.
        if (out.recent.size() >= limit)
            break;
        if (!excluded.contains(p))
            out.recent.append(p);
    }
    return out;
}

QStringList nearbyFolders(const QStringList &pinned, const QStringList &recent, int limit)
{
    // Home comes first and so survives the limit. Pinned "~/work/app" and "/opt" give "~" and
    // "~/work": the root is skipped, and the empty location of "~" or "/" is dropped by
    // uniqueFolders().
    QStringList places {QStringLiteral("~")};
    for (const QString &p : pinned + recent)
        if (const QString l = folderLocation(p); l != "/"_L1)
            places.append(l);
    places = uniqueFolders(places);
    return places.mid(0, limit);
}

// Both paths are brought to display form before they are compared. Of sessions created at the same
// time the first in the list wins, and a folder without sessions gets the claude kind.
AgentKind lastAgent(const QString &folder, const std::vector<Session> &sessions)
{
    const QString target = displayFolderPath(folder);
    const Session *best = nullptr;
    for (const Session &s : sessions)
        if (displayFolderPath(s.cwd) == target && (!best || s.createdAt > best->createdAt))
            best = &s;
    return best ? best->agent : AgentKind::claude();
}

} // namespace quorvel
