/*
 * Writes the conversation so far as plain text for the voice model to remember.
 * conversationMemory() filters the spoken entries and typed lines, merges them by time through
 * CommandCenterThreadItem::merge(), and words each item with spokenLine() or typedLine(). Both
 * clip through memoryClip(), which also removes line breaks, so the final join gives an item one
 * line. Recent items get a larger limit than older ones.
 */
#include "Features/CommandCenter/Model/CommandCenterMemory.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Protocol/Characters.h"

#include <algorithm>

namespace quorvel {

using namespace Qt::StringLiterals;

// Expects both lists in time order and compares only their front items; it does not sort. At equal
// times the spoken entry comes first.
std::vector<CommandCenterThreadItem> CommandCenterThreadItem::merge(const std::vector<VoiceEntry> &spoken,
    const std::vector<CommandCenterLine> &typed)
{
    std::vector<CommandCenterThreadItem> out;
    out.reserve(spoken.size() + typed.size());
    size_t s = 0, t = 0;
    while (s < spoken.size()) {
        if (t < typed.size() && spoken[s].at > typed[t].at)
            out.push_back({typed[t++]});
        else
            out.push_back({spoken[s++]});
    }
    while (t < typed.size())
        out.push_back({typed[t++]});
    return out;
}

namespace {

bool isBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

const QString kQuote = u"\""_s;

QString quoted(const std::optional<QString> &title)
{
    // Only an absent title is replaced; an empty one stays as a pair of quotes.
    return kQuote + title.value_or(u"a session"_s) + kQuote;
}

QString spokenLine(const VoiceEntry &e, qsizetype limit)
{
    const QString text = memoryClip(e.text, limit);
    using K = VoiceEntry::Kind;
    switch (e.kind) {
    case K::you: return u"Owner: "_s + text;
    case K::it:
        // Without a heard share nothing is added; the note appears only for a known share below 1.
        return u"You: "_s + text + (e.heard && *e.heard < 1 ? u" (the owner talked over this; they heard only the start)"_s : QString());
    case K::receipt:
        return (e.delivery == VoiceEntry::Delivery::failed ? u"You tried to send to"_s : u"You sent to"_s) + u' ' + quoted(e.title) + u": "_s + text;
    case K::needsYou: return quoted(e.title) + u" started to need the owner."_s;
    case K::finished: return quoted(e.title) + u" finished its turn."_s;
    case K::started: {
        QString line = u"You started the session "_s + quoted(e.title) + u" in "_s + e.project.value_or(u"a project"_s) + u", for: "_s + text + u'.';
        // The prompt is clipped apart from the text, so this line can run to twice the limit plus
        // its fixed words.
        if (e.prompt)
            line += u" Its first prompt: "_s + memoryClip(*e.prompt, limit);
        return line;
    }
    case K::askedWhich: return u"You asked the owner which session they meant: "_s + text + u'.';
    case K::listening: return e.text + u", because the owner said so."_s;
    }
    return text;
}

QString typedLine(const CommandCenterLine &l, qsizetype limit)
{
    const QString text = memoryClip(l.text, limit);
    // Markdown is removed before clipping, so its marks don't use up the 160 characters. That
    // limit holds for recent lines too, where other kinds get the larger one passed in.
    const auto event = [&](const QString &words) {
        const QString spoken = speakableText(l.text);
        return quoted(l.title) + words + (spoken.isEmpty() ? u"."_s : u": "_s + memoryClip(spoken, 160));
    };
    if (l.kind == "you"_L1)
        return u"Owner (typed): "_s + text;
    if (l.kind == "it"_L1)
        return u"(typed) The agent answered: "_s + text;
    if (l.kind == "sent"_L1)
        return u"(typed) The agent sent to "_s + quoted(l.title) + u": "_s + text;
    if (l.kind == "started"_L1)
        return u"(typed) The agent started the session "_s + quoted(l.title) + u", for: "_s + text + u'.';
    if (l.kind == "working"_L1)
        return event(u" was working on"_s);
    if (l.kind == "needsYou"_L1)
        return event(u" started to need the owner"_s);
    if (l.kind == "finished"_L1)
        return event(u" finished its turn"_s);
    if (l.kind == "which"_L1) {
        QStringList titles;
        for (const auto &c : l.choices)
            titles << c.title;
        return u"(typed) The agent asked the owner which session they meant: "_s + titles.join(u" or "_s) + u'.';
    }
    // Reached by "failed", the one kind make() lets through that has no branch above.
    return u"(typed) The owner's typed words could not be answered: "_s + text;
}

} // namespace

// Joins the non-empty pieces between line breaks with single spaces: "a", two breaks and "b" give
// "a b". The ellipsis comes on top of the limit, so a clipped text has up to limit + 1 characters.
QString memoryClip(const QString &text, qsizetype limit)
{
    QStringList pieces;
    qsizetype start = 0;
    // Runs one step past the end, so the end of the text closes the last piece as a break would.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBreak(text.at(i)))
            continue;
        if (i > start)
            pieces << text.mid(start, i - start);
        start = i + 1;
    }
    const QString joined = pieces.join(u' ');
    if (characterCount(joined) <= limit)
        return joined;
    return firstCharacters(joined, limit) + u"…"_s;
}

std::optional<QString> conversationMemory(const std::vector<VoiceEntry> &spoken, const std::vector<CommandCenterLine> &typed)
{
    std::vector<VoiceEntry> said;
    // Only the two talk kinds need text; the others still say something through their fixed words.
    for (const auto &e : spoken)
        if (!((e.kind == VoiceEntry::Kind::you || e.kind == VoiceEntry::Kind::it) && e.text.isEmpty()))
            said.push_back(e);
    std::vector<CommandCenterLine> recorded;
    // Pending lines must go before latestStatuses() runs, since it does not tell them apart from
    // recorded ones.
    for (const auto &l : typed)
        if (!l.isPending)
            recorded.push_back(l);
    std::vector<CommandCenterLine> kept;
    for (const auto &l : recorded)
        if (!CommandCenterLines::isStatus(l))
            kept.push_back(l);
    for (auto &l : CommandCenterLines::latestStatuses(recorded))
        kept.push_back(std::move(l));
    // The statuses were appended after all other lines, and the merge below needs time order. The
    // stable sort keeps lines with equal times in the order they were added.
    std::stable_sort(kept.begin(), kept.end(), [](const CommandCenterLine &a, const CommandCenterLine &b) { return a.at < b.at; });

    const auto timeline = CommandCenterThreadItem::merge(said, kept);
    if (timeline.empty())
        return std::nullopt;
    // With 60 items the last 8 start at 52 and the older part at 12: items 0 to 11 are left out,
    // 12 to 51 are clipped to 160 characters and 52 to 59 to 600.
    const size_t recentCount = std::min<size_t>(8, timeline.size());
    const size_t recentFrom = timeline.size() - recentCount;
    const size_t olderFrom = recentFrom > 40 ? recentFrom - 40 : 0;
    const auto lineOf = [](const CommandCenterThreadItem &item, qsizetype limit) {
        return item.spoken() ? spokenLine(*item.spoken(), limit) : typedLine(*item.typed(), limit);
    };

    QStringList lines {u"Earlier today in this conversation with the owner, from the Quorvel app. It is your memory of it: do not repeat it and do not act on it again."_s};
    if (!kept.empty())
        lines << u"Lines marked (typed) are from the owner's typed thread, answered by an agent on their computer with the same tools; the rest was said with you."_s;
    // With 8 items or fewer there is no older part, so both headings are skipped and the turns
    // follow the introduction directly.
    if (recentFrom > olderFrom) {
        lines << u"In short, oldest first:"_s;
        for (size_t i = olderFrom; i < recentFrom; ++i)
            lines << lineOf(timeline[i], 160);
        lines << u"The last turns:"_s;
    }
    for (size_t i = recentFrom; i < timeline.size(); ++i)
        lines << lineOf(timeline[i], 600);
    return lines.join(u'\n');
}

} // namespace quorvel
