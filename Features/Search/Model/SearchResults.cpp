#include "Features/Search/Model/SearchResults.h"

#include "Protocol/SessionTexts.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace quorvel::SearchResults {

namespace {

constexpr const char *kScopeRaw[] = {"all", "sessions", "conversations", "folders", "actions"};
constexpr const char *kScopeTitle[] = {"All", "Sessions", "Conversations", "Folders", "Actions"};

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

QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 || p.size() == 1 ? p : p.mid(slash + 1);
}

// The texts an item is found by, folded.
QStringList foldedFields(const Item &item)
{
    if (const SessionItem *s = item.session())
        return {searchFolded(s->session.title.value_or(s->session.name)), searchFolded(s->session.name),
            searchFolded(s->session.cwd), searchFolded(s->session.agent.displayName())};
    if (const Conversation *c = item.conversation())
        return {searchFolded(c->title), searchFolded(c->cwd), searchFolded(c->lastPrompt.value_or(QString()))};
    if (const FolderItem *f = item.folder())
        return {searchFolded(shortPath(f->path))};
    return {searchFolded(item.command()->title)};
}

// Keeps the items holding every word in some field, then ranks them by how the first word
// meets the title; equal ranks keep their order.
std::vector<Item> filtered(std::vector<Item> items, const QStringList &foldedWords)
{
    if (foldedWords.isEmpty())
        return items;
    std::vector<std::pair<int, Item>> kept;
    for (Item &item : items) {
        const QStringList fields = foldedFields(item);
        const bool all = std::all_of(foldedWords.cbegin(), foldedWords.cend(), [&](const QString &w) {
            return std::any_of(fields.cbegin(), fields.cend(), [&](const QString &f) { return !f.isEmpty() && f.contains(w); });
        });
        if (!all)
            continue;
        const QString title = searchFolded(item.title());
        const QString &first = foldedWords.first();
        const int rank = title.startsWith(first) ? 0 : title.contains(first) ? 1 : 2;
        kept.emplace_back(rank, std::move(item));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Item> out;
    out.reserve(kept.size());
    for (auto &[rank, item] : kept)
        out.push_back(std::move(item));
    return out;
}

bool isLive(const Item &item) { return item.session() && item.session()->session.status != SessionStatus::gone; }

} // namespace

QString rawValue(Scope scope) { return QString::fromLatin1(kScopeRaw[int(scope)]); }
QString title(Scope scope) { return QString::fromLatin1(kScopeTitle[int(scope)]); }

std::optional<Scope> scopeFromRaw(const QString &raw)
{
    for (Scope s : kScopes)
        if (raw == QLatin1StringView(kScopeRaw[int(s)]))
            return s;
    return std::nullopt;
}

QString Item::id() const
{
    if (const SessionItem *s = session())
        return "s:"_L1 + s->session.id;
    if (const Conversation *c = conversation())
        return "c:"_L1 + c->id;
    if (const FolderItem *f = folder())
        return "f:"_L1 + f->path;
    return "a:"_L1 + command()->id;
}

QString Item::title() const
{
    if (const SessionItem *s = session())
        return s->session.title.value_or(s->session.name);
    if (const Conversation *c = conversation())
        return c->title;
    if (const FolderItem *f = folder())
        return lastComponent(f->path);
    return command()->title;
}

QString searchText(const QString &query)
{
    QString text = trimmedBlanks(query);
    if (text.startsWith(u'>'))
        text = trimmedBlanks(text.mid(1));
    return text;
}

bool isActionQuery(const QString &query) { return trimmedBlanks(query).startsWith(u'>'); }

QStringList words(const QString &query) { return whitespaceWords(searchText(query)); }

QStringList workingFolders(const std::vector<Session> &sessions, const std::vector<Conversation> &conversations)
{
    std::vector<std::pair<QDateTime, const QString *>> dated;
    dated.reserve(sessions.size() + conversations.size());
    for (const Session &s : sessions)
        dated.emplace_back(s.createdAt, &s.cwd);
    for (const Conversation &c : conversations)
        dated.emplace_back(c.updatedAt, &c.cwd);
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

Matches matches(const QString &query, const std::vector<Session> &sessions, const QSet<QString> &asking,
    const std::vector<Conversation> &conversations, const std::vector<Command> &commands)
{
    QStringList foldedWords;
    for (const QString &w : words(query))
        foldedWords.append(searchFolded(w));

    Matches out;
    std::vector<Item> commandItems;
    commandItems.reserve(commands.size());
    for (const Command &c : commands)
        commandItems.push_back({c});
    out.commands = filtered(std::move(commandItems), foldedWords);
    if (isActionQuery(query))
        return out;

    std::vector<const Session *> ordered;
    ordered.reserve(sessions.size());
    for (const Session &s : sessions)
        ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Session *a, const Session *b) {
        const bool goneA = a->status == SessionStatus::gone, goneB = b->status == SessionStatus::gone;
        if (goneA != goneB)
            return goneB;
        return a->statusSince > b->statusSince;
    });
    std::vector<Item> sessionItems;
    sessionItems.reserve(ordered.size());
    for (const Session *s : ordered)
        sessionItems.push_back({SessionItem {*s, asking.contains(s->id)}});

    std::vector<Conversation> kept;
    for (const Conversation &c : conversations)
        if (!c.isArchived())
            kept.push_back(c);
    std::stable_sort(kept.begin(), kept.end(), [](const Conversation &a, const Conversation &b) { return a.updatedAt > b.updatedAt; });
    std::vector<Item> folderItems;
    for (const QString &path : workingFolders(sessions, kept))
        folderItems.push_back({FolderItem {path}});
    std::vector<Item> conversationItems;
    conversationItems.reserve(kept.size());
    for (Conversation &c : kept)
        conversationItems.push_back({std::move(c)});

    out.sessions = filtered(std::move(sessionItems), foldedWords);
    out.conversations = filtered(std::move(conversationItems), foldedWords);
    out.folders = filtered(std::move(folderItems), foldedWords);
    return out;
}

std::vector<Section> sections(const QString &query, Scope scope, const Matches &matches)
{
    const qsizetype limit = scope == Scope::all ? 5 : 50;
    std::vector<Section> out;
    auto add = [&](const QString &title, std::vector<Item> items) {
        if (!items.empty())
            out.push_back({title, std::move(items)});
    };
    auto first = [](const std::vector<Item> &items, qsizetype n) {
        return std::vector<Item>(items.begin(), items.begin() + std::min<qsizetype>(n, qsizetype(items.size())));
    };

    if (searchText(query).isEmpty() && !isActionQuery(query) && scope == Scope::all) {
        std::vector<Item> needsYou, recent;
        for (const Item &item : matches.sessions) {
            if (!isLive(item))
                continue;
            const SessionItem &s = *item.session();
            std::vector<Item> &into = (s.asking || s.session.status == SessionStatus::waiting) ? needsYou : recent;
            if (qsizetype(into.size()) < 5)
                into.push_back(item);
        }
        add(u"Needs you"_s, std::move(needsYou));
        add(u"Recent"_s, std::move(recent));
        add(u"Actions"_s, first(matches.commands, 3));
        return out;
    }
    const std::pair<Scope, const std::vector<Item> *> pairs[] = {{Scope::sessions, &matches.sessions},
        {Scope::conversations, &matches.conversations}, {Scope::folders, &matches.folders}, {Scope::actions, &matches.commands}};
    for (const auto &[s, items] : pairs)
        if (scope == Scope::all || scope == s)
            add(title(s), first(*items, limit));
    return out;
}

} // namespace quorvel::SearchResults
