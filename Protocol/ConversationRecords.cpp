/*
 * Converts conversations and folder listings to and from JSON, and holds the rules for searching,
 * grouping and dating a conversation list. A query is split into words, and those words and the
 * searched fields go through the same folding, so that a plain substring test ignores case and
 * diacritics. Folding picks the cheapest of three routes by the characters present: lower-casing
 * for ASCII, a lookup table for Latin, and full Unicode folding for the rest. Matches are sorted
 * before they are grouped, which sets the order of the sections as well as that inside them.
 */
#include "Protocol/ConversationRecords.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- Conversation --------------------------------------------------------------------------

Conversation Conversation::decode(const wire::ObjectReader &r)
{
    Conversation c;
    c.id = r.required<QString>("id"_L1);
    c.agent = r.optional<AgentKind>("agent"_L1);
    c.cwd = r.required<QString>("cwd"_L1);
    c.title = r.required<QString>("title"_L1);
    c.lastPrompt = r.optional<QString>("lastPrompt"_L1);
    c.updatedAt = r.required<QDateTime>("updatedAt"_L1);
    // The flags stay optional so that an absent key and an explicit false remain distinct, also
    // for operator==; isArchived and isRunning read both as false.
    c.archived = r.optional<bool>("archived"_L1);
    c.running = r.optional<bool>("running"_L1);
    c.sessionId = r.optional<QString>("sessionId"_L1);
    c.copyOf = r.optional<QString>("copyOf"_L1);
    return c;
}

void Conversation::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("agent"_L1, agent);
    w.put("cwd"_L1, cwd);
    w.put("title"_L1, title);
    w.put("lastPrompt"_L1, lastPrompt);
    w.put("updatedAt"_L1, updatedAt);
    w.put("archived"_L1, archived);
    w.put("running"_L1, running);
    w.put("sessionId"_L1, sessionId);
    w.put("copyOf"_L1, copyOf);
}

std::optional<QString> Conversation::liveSessionId(const std::vector<Session> &sessions) const
{
    if (!sessionId)
        return std::nullopt;
    // A session with the right id but status gone is passed over, so a stored sessionId alone does
    // not mean that the conversation is live.
    for (const Session &s : sessions)
        if (s.id == *sessionId && s.status != SessionStatus::gone)
            return sessionId;
    return std::nullopt;
}

// ---- list rules ----------------------------------------------------------------------------

namespace {

// The full fold: decomposed, non-spacing marks dropped, case folded.
QString foldedSlowly(const QString &text)
{
    // Decomposing first splits an accented letter into its base and its mark, so the loop can drop
    // the mark: "É" becomes "E" plus an acute, then "E", then "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

// Below U+0250 there are no combining marks, so a text made of these characters folds one
// character at a time to exactly what the full fold gives; the table holds each one's fold.
constexpr char16_t kTableEnd = 0x250;

struct LatinFolds {
    std::array<QString, kTableEnd> text;
    std::array<char16_t, kTableEnd> single {}; // the fold when it is one character, else 0
};

// The table is built through foldedSlowly on the first call and shared afterwards, so both routes
// follow the same folding rule. C++ makes the initialisation of a local static safe across
// threads.
const LatinFolds &latinFolds()
{
    static const LatinFolds table = [] {
        LatinFolds t;
        for (char16_t c = 0; c < kTableEnd; ++c) {
            t.text[c] = foldedSlowly(QString(QChar(c)));
            // U+0000 folds to itself and so also stores 0 here; it takes the appending route,
            // which still gives the right text.
            if (t.text[c].size() == 1)
                t.single[c] = t.text[c].at(0).unicode();
        }
        return t;
    }();
    return table;
}

} // namespace

QString searchFolded(const QString &text)
{
    // Plain ASCII has nothing to decompose: folding is lower-casing (the launcher folds every
    // listed folder name at every keystroke).
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    // This check also guards the table lookups below, which use the character's code as an index
    // without testing it again.
    const bool latin = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < kTableEnd; });
    if (!latin)
        return foldedSlowly(text);
    // Searching folds every title at every keystroke: write in place while each character
    // folds to one, and go on by appending from the first that does not.
    const LatinFolds &folds = latinFolds();
    // The buffer starts with undefined contents. Each slot is either written by the loop or cut
    // off by the truncate below before the text is returned.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t folded = folds.single[text.at(i).unicode()];
        if (!folded)
            break;
        to[i] = folded;
    }
    if (i == text.size())
        return out;
    // Keeps the part already folded and drops the unwritten rest. In "Straße" the loop stops at
    // index 4, "stra" is kept, and "ss" and "e" are appended to give "strasse".
    out.truncate(i);
    for (; i < text.size(); ++i)
        out.append(folds.text[text.at(i).unicode()]);
    return out;
}

QStringList whitespaceWords(const QString &text)
{
    QStringList out;
    QString current;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // The emptiness test makes runs of white space and leading blanks yield no words. The
            // exchange hands over the word and leaves current empty for the next one.
            if (!current.isEmpty())
                out.append(std::exchange(current, QString()));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

std::vector<ConversationList::Section> ConversationList::sections(const std::vector<Conversation> &conversations, const QString &query)
{
    QStringList words;
    for (const QString &w : whitespaceWords(query))
        words.append(searchFolded(w));

    // These pointers refer into the caller's vector, which stays unchanged during the call, so
    // conversations are copied only once they are placed in a section.
    std::vector<const Conversation *> kept;
    for (const Conversation &c : conversations) {
        if (c.isArchived())
            continue;
        if (!words.isEmpty()) {
            const QString title = searchFolded(c.title);
            const QString prompt = searchFolded(c.lastPrompt.value_or(QString()));
            const QString cwd = searchFolded(c.cwd);
            // Every word must occur, but each may be found in a different field: one in the title
            // and another in the folder is a match. A query without words skips this test and
            // keeps all unarchived conversations.
            const bool all = std::all_of(words.cbegin(), words.cend(), [&](const QString &w) {
                return title.contains(w) || prompt.contains(w) || cwd.contains(w);
            });
            if (!all)
                continue;
        }
        kept.push_back(&c);
    }
    // Being stable, the sort leaves conversations with equal times in their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const Conversation *a, const Conversation *b) { return a->updatedAt > b->updatedAt; });

    std::vector<Section> out;
    for (const Conversation *c : kept) {
        // A section is created at its folder's newest conversation, so sections come out newest
        // first too. Folder a at 10:00, b at 9:00 and a at 8:00 give a with two conversations,
        // then b with one.
        auto it = std::find_if(out.begin(), out.end(), [&](const Section &s) { return s.cwd == c->cwd; });
        if (it == out.end())
            out.push_back({c->cwd, {*c}});
        else
            it->conversations.push_back(*c);
    }
    return out;
}

QString ConversationList::ageText(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    const qint64 elapsed = date.secsTo(now);
    // A date later than now gives a negative difference and also reads as "now".
    if (elapsed < 60)
        return QStringLiteral("now");
    // Tested before the calendar day, so 23:50 seen at 00:10 reads "20 min", not "Yesterday".
    if (elapsed < 3600)
        return QString::number(elapsed / 60) + " min"_L1;
    // Both days are taken in the same zone, since the date change depends on it. From here the day
    // outranks the hours: 23:00 seen at 01:00 is "Yesterday", though only two hours have passed.
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QString::number(elapsed / 3600) + " h"_L1;
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Month and day in the order the locale writes them, never a year.
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = shortFormat.indexOf(u'd');
    const qsizetype m = shortFormat.indexOf(u'M');
    // A short format such as "dd.MM.yy" puts the day first and gives "d MMM"; "M/d/yy" gives "MMM
    // d", as does a format in which either letter is not found.
    const bool dayFirst = d >= 0 && m >= 0 && d < m;
    return locale.toString(day, dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

// ---- FolderListing -------------------------------------------------------------------------

FolderListing FolderListing::decode(const wire::ObjectReader &r)
{
    FolderListing l;
    l.path = r.required<QString>("path"_L1);
    l.folders = r.required<std::vector<QString>>("folders"_L1);
    // As with a conversation's flags, absent stays distinct from false, while isMissing and
    // isTruncated treat both as false.
    l.missing = r.optional<bool>("missing"_L1);
    l.truncated = r.optional<bool>("truncated"_L1);
    return l;
}

void FolderListing::encode(wire::ObjectWriter &w) const
{
    w.put("path"_L1, path);
    w.put("folders"_L1, folders);
    w.put("missing"_L1, missing);
    w.put("truncated"_L1, truncated);
}

} // namespace quorvel
