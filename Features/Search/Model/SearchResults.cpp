/*
 * Turns a query and lists of sessions, conversations and commands into ranked rows, then into
 * titled sections. matches() folds the query's words, orders sessions and conversations by time,
 * derives the working folders from both, and passes the lists through filtered(). sections() then
 * cuts the matches down to what a scope shows. The sorts are stable, so rows of equal rank keep
 * the time order set before filtering. A query that begins with ">" is answered from the commands
 * alone.
 */
#include "Features/Search/Model/SearchResults.h"

#include "Protocol/SessionTexts.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace quorvel::SearchResults {

namespace {

// Both tables are indexed by int(Scope), so their entries must stay in the enum's order, and a new
// scope needs an entry in each.
constexpr const char *kScopeRaw[] = {"all", "sessions", "conversations", "folders", "actions"};
constexpr const char *kScopeTitle[] = {"All", "Sessions", "Conversations", "Folders", "Actions"};

// Strips spaces and tabs only; a line break at either end stays. A text of blanks alone ends with
// from == to and gives an empty string.
QString trimmedBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Trailing slashes go first, since the part after the last slash would otherwise be empty:
// "/work/app/" becomes "/work/app" and gives "app". The size check stops the loop at one
// character, so "/" survives.
QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    // A path without a slash is its own last component, and the root comes back as "/" instead of
    // an empty title.
    return slash < 0 || p.size() == 1 ? p : p.mid(slash + 1);
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// One text an item is found by, folded only when a word asks for it: ASCII needs no folding,
// where a case-insensitive search finds exactly what the folded one would.
class Field {
public:
    explicit Field(const QString &text) : m_text(text), m_ascii(isAscii(text)) {}
    bool holds(const QString &foldedWord, bool wordAscii) const
    {
        if (m_text.isEmpty())
            return false;
        // An ASCII text cannot contain a word that still has a non-ASCII character after folding,
        // so such a word fails here without a search.
        if (m_ascii)
            return wordAscii && m_text.contains(foldedWord, Qt::CaseInsensitive);
        // The folded text is kept after the first need, because one candidate is asked about
        // several words and again for its rank.
        if (!m_folded)
            m_folded = searchFolded(m_text);
        return m_folded->contains(foldedWord);
    }
    bool beginsWith(const QString &foldedWord, bool wordAscii) const
    {
        if (m_ascii)
            return wordAscii && m_text.startsWith(foldedWord, Qt::CaseInsensitive);
        if (!m_folded)
            m_folded = searchFolded(m_text);
        return m_folded->startsWith(foldedWord);
    }

private:
    QString m_text;
    bool m_ascii;
    mutable std::optional<QString> m_folded;
};

// The texts a candidate is found by, and its title.
std::vector<Field> fields(const Session &s)
{
    // A session without a title is found by its name through both of the first two fields, which
    // does no harm: one field holding the word is enough.
    return {Field(s.title.value_or(s.name)), Field(s.name), Field(s.cwd), Field(s.agent.displayName())};
}
Field titleField(const Session &s) { return Field(s.title.value_or(s.name)); }
std::vector<Field> fields(const Conversation &c) { return {Field(c.title), Field(c.cwd), Field(c.lastPrompt.value_or(QString()))}; }
Field titleField(const Conversation &c) { return Field(c.title); }
// Takes only folder and command items. Any other kind would reach the last line with a null
// command(); matches() filters sessions and conversations through their own overloads instead.
std::vector<Field> fields(const Item &item)
{
    if (const FolderItem *f = item.folder())
        return {Field(shortPath(f->path))};
    return {Field(item.command()->title)};
}
Field titleField(const Item &item) { return Field(item.title()); }

// Keeps the candidates holding every word in some field, then ranks them by how the first
// word meets the title; equal ranks keep their order. Nothing is copied.
template <class T>
std::vector<const T *> filtered(std::vector<const T *> candidates, const QStringList &foldedWords)
{
    // Without words there is nothing to rank by, so the incoming order is the result.
    if (foldedWords.isEmpty())
        return candidates;
    // Worked out once per word and read by the same index as foldedWords; the candidate loop would
    // otherwise repeat it for each field.
    std::vector<bool> ascii;
    for (const QString &w : foldedWords)
        ascii.push_back(isAscii(w));
    std::vector<std::pair<int, const T *>> kept;
    for (const T *candidate : candidates) {
        const std::vector<Field> found = fields(*candidate);
        bool all = true;
        // Each word may be found in a different field: with "api fix", "api" can match the folder
        // and "fix" the title. The loop stops at the first word no field holds.
        for (qsizetype i = 0; all && i < foldedWords.size(); ++i)
            all = std::any_of(found.cbegin(), found.cend(), [&](const Field &f) { return f.holds(foldedWords[i], ascii[i]); });
        if (!all)
            continue;
        const Field title = titleField(*candidate);
        // Only the first word ranks. For "fix" the title "Fix login" gets 0, "Login fix" gets 1,
        // and a candidate found only through another field, such as its folder, gets 2.
        const int rank = title.beginsWith(foldedWords.first(), ascii[0]) ? 0 : title.holds(foldedWords.first(), ascii[0]) ? 1 : 2;
        kept.emplace_back(rank, candidate);
    }
    // Must be stable: the callers hand over lists already in time or given order, and the
    // comparison looks at the rank alone.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<const T *> out;
    out.reserve(kept.size());
    for (const auto &[rank, candidate] : kept)
        out.push_back(candidate);
    return out;
}

std::vector<Item> copied(const std::vector<const Item *> &items)
{
    std::vector<Item> out;
    out.reserve(items.size());
    for (const Item *item : items)
        out.push_back(*item);
    return out;
}

// The pointers lead into the given vector, so it must outlive them and must not grow meanwhile.
// matches() fills its item vectors completely before calling this.
std::vector<const Item *> pointers(const std::vector<Item> &items)
{
    std::vector<const Item *> out;
    out.reserve(items.size());
    for (const Item &item : items)
        out.push_back(&item);
    return out;
}

// False for anything that is not a session, so the payload is read only after session() is known
// to be set.
bool isLive(const Item &item) { return item.session() && item.session()->session->status != SessionStatus::gone; }

} // namespace

QString rawValue(Scope scope) { return QString::fromLatin1(kScopeRaw[int(scope)]); }
QString title(Scope scope) { return QString::fromLatin1(kScopeTitle[int(scope)]); }

// The comparison is exact and case-sensitive: "folders" gives a scope, while "Folders" or an
// unknown text gives nullopt.
std::optional<Scope> scopeFromRaw(const QString &raw)
{
    for (Scope s : kScopes)
        if (raw == QLatin1StringView(kScopeRaw[int(s)]))
            return s;
    return std::nullopt;
}

QString Item::id() const
{
    // The prefix keeps kinds apart, so a session and a conversation with the same id still get
    // different row ids. The last return relies on the payload being one of four kinds, with a
    // command left once the other three are ruled out.
    if (const SessionItem *s = session())
        return "s:"_L1 + s->session->id;
    if (const Conversation *c = conversation())
        return "c:"_L1 + c->id;
    if (const FolderItem *f = folder())
        return "f:"_L1 + f->path;
    return "a:"_L1 + command()->id;
}

QString Item::title() const
{
    if (const SessionItem *s = session())
        return s->session->title.value_or(s->session->name);
    if (const Conversation *c = conversation())
        return c->title;
    if (const FolderItem *f = folder())
        return lastComponent(f->path);
    return command()->title;
}

QString searchText(const QString &query)
{
    // Trimming first lets a ">" after leading blanks count: "  > new tab " gives "new tab". Only
    // one ">" is removed, so ">>x" gives ">x".
    QString text = trimmedBlanks(query);
    if (text.startsWith(u'>'))
        text = trimmedBlanks(text.mid(1));
    return text;
}

bool isActionQuery(const QString &query) { return trimmedBlanks(query).startsWith(u'>'); }

QStringList words(const QString &query) { return whitespaceWords(searchText(query)); }

namespace {

// Sorts newest first and keeps the first sighting of a path, which places each folder by its
// latest use: /a at 10, /b at 20 and /a at 30 give /a, /b. The paths are pointers into the
// callers' records, which must stay in place until this returns.
QStringList datedFolders(std::vector<std::pair<qint64, const QString *>> dated)
{
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    QSet<QString> seen;
    for (const auto &[date, path] : dated) {
        if (path->isEmpty() || seen.contains(*path))
            continue;
        seen.insert(*path);
        out.append(*path);
    }
    return out;
}

// `more` is only extra capacity for the conversation entries that the callers append.
std::vector<std::pair<qint64, const QString *>> sessionFolders(const std::vector<Session> &sessions, size_t more)
{
    std::vector<std::pair<qint64, const QString *>> dated;
    dated.reserve(sessions.size() + more);
    for (const Session &s : sessions)
        dated.emplace_back(s.createdAt.toMSecsSinceEpoch(), &s.cwd);
    return dated;
}

// The conversations as the matching holds them: already filtered and ordered.
QStringList workingFolders(const std::vector<Session> &sessions, const std::vector<const Conversation *> &conversations)
{
    auto dated = sessionFolders(sessions, conversations.size());
    for (const Conversation *c : conversations)
        dated.emplace_back(c->updatedAt.toMSecsSinceEpoch(), &c->cwd);
    return datedFolders(std::move(dated));
}

} // namespace

// Uses the conversations exactly as given, archived ones included; matches() goes through the
// pointer overload, whose list has those removed.
QStringList workingFolders(const std::vector<Session> &sessions, const std::vector<Conversation> &conversations)
{
    auto dated = sessionFolders(sessions, conversations.size());
    for (const Conversation &c : conversations)
        dated.emplace_back(c.updatedAt.toMSecsSinceEpoch(), &c.cwd);
    return datedFolders(std::move(dated));
}

Matches matches(const QString &query, const std::vector<Session> &sessions, const QSet<QString> &asking,
    const std::vector<Conversation> &conversations, const std::vector<Command> &commands)
{
    return matches(query, std::make_shared<const std::vector<Session>>(sessions), asking,
        std::make_shared<const std::vector<Conversation>>(conversations), commands);
}

Matches matches(const QString &query, const SharedSessions &sharedSessions, const QSet<QString> &asking,
    const SharedConversations &sharedConversations, const std::vector<Command> &commands)
{
    // A null list is read as an empty one. The empties are static so that the references below
    // have something lasting to bind to.
    static const std::vector<Session> noSessions;
    static const std::vector<Conversation> noConversations;
    const std::vector<Session> &sessions = sharedSessions ? *sharedSessions : noSessions;
    const std::vector<Conversation> &conversations = sharedConversations ? *sharedConversations : noConversations;
    QStringList foldedWords;
    for (const QString &w : words(query))
        foldedWords.append(searchFolded(w));

    Matches out;
    std::vector<Item> commandItems;
    commandItems.reserve(commands.size());
    for (const Command &c : commands)
        commandItems.push_back({c});
    out.commands = copied(filtered(pointers(commandItems), foldedWords));
    // The commands are already filtered here, so the sessions, conversations and folders stay
    // empty for an action query. A lone ">" has no words and keeps all commands.
    if (isActionQuery(query))
        return out;

    // Ordered by keys worked out once, before anything is copied.
    struct Keyed {
        bool gone;
        qint64 at;
        qsizetype index;
    };
    // Sorting small keys with an index avoids moving whole records and converting each date again
    // on every comparison.
    std::vector<Keyed> ordered;
    ordered.reserve(sessions.size());
    for (qsizetype i = 0; i < qsizetype(sessions.size()); ++i)
        ordered.push_back({sessions[i].status == SessionStatus::gone, sessions[i].statusSince.toMSecsSinceEpoch(), i});
    std::stable_sort(ordered.begin(), ordered.end(), [](const Keyed &a, const Keyed &b) {
        // Sessions that are gone sink below all others whatever their time; within each group the
        // latest status change comes first.
        if (a.gone != b.gone)
            return b.gone;
        return a.at > b.at;
    });
    std::vector<const Session *> orderedSessions;
    orderedSessions.reserve(ordered.size());
    for (const Keyed &k : ordered)
        orderedSessions.push_back(&sessions[k.index]);

    // Archived conversations are dropped here, before the folders are gathered, so they add
    // neither a row nor a working folder.
    std::vector<Keyed> kept;
    for (qsizetype i = 0; i < qsizetype(conversations.size()); ++i)
        if (!conversations[i].isArchived())
            kept.push_back({false, conversations[i].updatedAt.toMSecsSinceEpoch(), i});
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed &a, const Keyed &b) { return a.at > b.at; });
    std::vector<const Conversation *> orderedConversations;
    orderedConversations.reserve(kept.size());
    for (const Keyed &k : kept)
        orderedConversations.push_back(&conversations[k.index]);

    // Folders come from the unfiltered sessions and conversations, so a folder can match the query
    // even when no session in it does.
    std::vector<Item> folderItems;
    for (const QString &path : workingFolders(sessions, orderedConversations))
        folderItems.push_back({FolderItem {path}});

    // Each row holds its list alive and points at its record.
    for (const Session *s : filtered(std::move(orderedSessions), foldedWords))
        out.sessions.push_back({SessionItem {std::shared_ptr<const Session>(sharedSessions, s), asking.contains(s->id)}});
    for (const Conversation *c : filtered(std::move(orderedConversations), foldedWords))
        out.conversations.push_back({ConversationItem {std::shared_ptr<const Conversation>(sharedConversations, c)}});
    out.folders = copied(filtered(pointers(folderItems), foldedWords));
    return out;
}

// Expects matches made from the same query. Empty sections are left out, so an empty result means
// there is nothing to show at all.
std::vector<Section> sections(const QString &query, Scope scope, const Matches &matches)
{
    // The mixed list gives each kind five rows; narrowing to one scope raises that to fifty.
    const qsizetype limit = scope == Scope::all ? 5 : 50;
    std::vector<Section> out;
    auto add = [&](const QString &title, std::vector<Item> items) {
        if (!items.empty())
            out.push_back({title, std::move(items)});
    };
    auto first = [](const std::vector<Item> &items, qsizetype n) {
        return std::vector<Item>(items.begin(), items.begin() + std::min<qsizetype>(n, qsizetype(items.size())));
    };

    // The start view needs an empty query in the `all` scope. A lone ">" also has an empty search
    // text, so it is excluded explicitly and lists the commands below.
    if (searchText(query).isEmpty() && !isActionQuery(query) && scope == Scope::all) {
        std::vector<Item> needsYou, recent;
        for (const Item &item : matches.sessions) {
            if (!isLive(item))
                continue;
            const SessionItem &s = *item.session();
            // Only what waits for the person's answer: a finished turn waits too, for nothing.
            std::vector<Item> &into = (s.asking || s.session->needsAnswer()) ? needsYou : recent;
            // Each group stops at five by itself, so the loop runs on: five recent sessions at the
            // front must not hide a later one that needs an answer.
            if (qsizetype(into.size()) < 5)
                into.push_back(item);
        }
        add(u"Needs you"_s, std::move(needsYou));
        add(u"Recent"_s, std::move(recent));
        add(u"Actions"_s, first(matches.commands, 3));
        return out;
    }
    // The order of this table is the order of the sections on screen.
    const std::pair<Scope, const std::vector<Item> *> pairs[] = {{Scope::sessions, &matches.sessions},
        {Scope::conversations, &matches.conversations}, {Scope::folders, &matches.folders}, {Scope::actions, &matches.commands}};
    for (const auto &[s, items] : pairs)
        if (scope == Scope::all || scope == s)
            add(title(s), first(*items, limit));
    return out;
}

} // namespace quorvel::SearchResults
