/*
 * Turns recorded entries and words still waiting into display lines, then condenses them. lines()
 * builds the thread through make(); foldEvents() splits it into runs of status lines and passes
 * each to foldRun(), while latestStatuses() picks across the whole thread instead. Entry ids tie a
 * waiting say to its recorded entry, and session routes tie status lines to each other. The rest
 * makes text fit for speech and supplies fixed words, holding no state beyond constant tables and
 * patterns.
 */
#include "Features/CommandCenter/Model/CommandCenterLines.h"

#include "Protocol/Characters.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace Qt::StringLiterals;

// ---- says -------------------------------------------------------------------------------

std::optional<QString> CommandCenterSays::cleanText(const QString &text)
{
    // Trimming comes before the cut, so whitespace around the words does not use up the character
    // limit.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return firstCharacters(trimmed, kMaxCharacters);
}

void CommandCenterSays::remove(const QString &id)
{
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](const Say &s) { return s.id == id; }), waiting.end());
}

bool CommandCenterSays::contains(const QString &id) const
{
    return std::any_of(waiting.begin(), waiting.end(), [&](const Say &s) { return s.id == id; });
}

std::vector<CommandCenterSays::Say> CommandCenterSays::unanswered(const std::vector<CommandCenterEntry> &entries) const
{
    QSet<QString> recorded;
    for (const auto &e : entries)
        recorded.insert(e.id);
    std::vector<Say> out;
    for (const auto &s : waiting)
        if (!recorded.contains(s.id))
            out.push_back(s);
    return out;
}

// ---- lines ------------------------------------------------------------------------------

namespace {

// Kinds outside this set produce no line at all, so a new kind has to be added here before make()
// lets it through.
bool isKnownKind(const QString &kind)
{
    static const QSet<QString> known {u"you"_s, u"it"_s, u"sent"_s, u"started"_s, u"which"_s,
                                      u"working"_s, u"needsYou"_s, u"finished"_s, u"failed"_s};
    return known.contains(kind);
}

} // namespace

bool CommandCenterLines::isStatusKind(const QString &kind)
{
    return kind == "working"_L1 || kind == "needsYou"_L1 || kind == "finished"_L1;
}

std::optional<CommandCenterLine> CommandCenterLines::make(const CommandCenterEntry &entry, const QString &macId)
{
    if (!isKnownKind(entry.kind))
        return std::nullopt;
    CommandCenterLine line;
    // Checked before anything else is filled in, since a question without choices gives the person
    // nothing to pick.
    if (entry.kind == "which"_L1) {
        if (!entry.choices || entry.choices->empty())
            return std::nullopt;
        line.choices = *entry.choices;
    }
    line.id = entry.id;
    line.at = entry.at;
    line.kind = entry.kind;
    line.text = entry.text;
    line.session = entry.session;
    line.title = entry.title;
    line.macId = macId;
    // Other kinds drop their highlights here, even if the entry carries some.
    if (entry.kind == "finished"_L1)
        line.highlights = entry.highlights;
    return line;
}

std::vector<CommandCenterLine> CommandCenterLines::lines(const std::vector<CommandCenterEntry> &entries,
    const std::vector<CommandCenterSays::Say> &waiting, const QString &macId)
{
    std::vector<CommandCenterLine> out;
    out.reserve(entries.size() + waiting.size());
    QSet<QString> ids;
    for (const auto &entry : entries) {
        // The id is noted before make() can refuse the entry. An entry of an unknown kind
        // therefore still retires its waiting say, which would otherwise stay pending.
        ids.insert(entry.id);
        if (auto line = make(entry, macId))
            out.push_back(std::move(*line));
    }
    for (const auto &say : waiting) {
        if (ids.contains(say.id))
            continue;
        CommandCenterLine line;
        line.id = say.id;
        line.at = say.at;
        line.kind = u"you"_s;
        line.text = say.text;
        line.isPending = true;
        line.macId = macId;
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<CommandCenterLine> CommandCenterLines::foldEvents(const std::vector<CommandCenterLine> &lines, const StillWaiting &stillWaiting)
{
    std::vector<CommandCenterLine> out;
    out.reserve(lines.size());
    std::vector<CommandCenterLine> run;
    // Folds the collected run into the output and empties it. An empty run adds nothing, so it can
    // be called before every line that is not part of a run.
    const auto closeRun = [&] {
        if (run.empty())
            return;
        for (auto &line : foldRun(run, stillWaiting))
            out.push_back(std::move(line));
        run.clear();
    };
    for (const auto &line : lines) {
        if (isStatus(line) && !line.isPending) {
            run.push_back(line);
            continue;
        }
        closeRun();
        out.push_back(line);
    }
    // A thread that ends in status lines has nothing after them to close the run; without this
    // call they would be lost.
    closeRun();
    return out;
}

// Works in two passes, because a line can only be judged once its session's last line is known.
// For the run "working" A, "needsYou" B, "finished" A, the first line goes, B stays as its
// session's last, and the final line stays with the highlights of both A lines merged. The order
// of the surviving lines does not change.
std::vector<CommandCenterLine> CommandCenterLines::foldRun(const std::vector<CommandCenterLine> &run, const StillWaiting &stillWaiting)
{
    QHash<SessionRoute, QString> lastId;
    QHash<SessionRoute, std::vector<CommandCenterLine>> bySession;
    for (const auto &line : run)
        if (const auto route = line.route()) {
            // Inserting again replaces the value, so after the loop each route holds the id of its
            // last line.
            lastId.insert(*route, line.id);
            bySession[*route].push_back(line);
        }
    std::vector<CommandCenterLine> out;
    for (const auto &line : run) {
        const auto route = line.route();
        if (!route) {
            out.push_back(line);
        } else if (lastId.value(*route) == line.id) {
            // Receives all lines of the session in this run, in order, including an earlier
            // "needsYou" that is also kept by itself below. If there is no merged line, the last
            // one stands as it is.
            const auto merged = CommandCenterLine::merged(bySession.value(*route));
            // Without a stillWaiting function no earlier "needsYou" is kept.
            out.push_back(merged ? *merged : line);
        } else if (line.kind == "needsYou"_L1 && stillWaiting && stillWaiting(line)) {
            out.push_back(line);
        }
    }
    return out;
}

// Other lines between two statuses make no difference here, unlike in foldEvents(): a session with
// a status at the start and one at the end keeps only the latter. Highlights are not merged, and
// pending lines are not set apart.
std::vector<CommandCenterLine> CommandCenterLines::latestStatuses(const std::vector<CommandCenterLine> &lines)
{
    QHash<SessionRoute, QString> lastId;
    for (const auto &line : lines)
        if (isStatus(line))
            if (const auto route = line.route())
                lastId.insert(*route, line.id);
    std::vector<CommandCenterLine> out;
    for (const auto &line : lines) {
        if (!isStatus(line))
            continue;
        const auto route = line.route();
        if (!route || lastId.value(*route) == line.id)
            out.push_back(line);
    }
    return out;
}

bool CommandCenterLines::showsHighlights(const CommandCenterLine &line)
{
    if (!line.highlights)
        return false;
    return std::any_of(line.highlights->tiles.begin(), line.highlights->tiles.end(), [](const HighlightTile &t) {
        return t.kind == "board"_L1 || t.kind == "screen"_L1 || t.kind == "yours"_L1 || t.kind == "shipped"_L1;
    });
}

// ---- speakable text ---------------------------------------------------------------------

namespace {

// Line breaks don't count, so a carriage return kept by splitLines() survives the trimming and is
// only turned into a space at the end of speakableText().
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isHorizontalSpace(text.at(from)))
        ++from;
    while (to > from && isHorizontalSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// A line feed splits unless it ends a carriage return + line feed pair, which stays one
// character of the line.
QStringList splitLines(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r')) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    // Whatever follows the last break is added even when empty: a text ending in a line feed gives
    // a final empty line.
    out.append(text.mid(start));
    return out;
}

// With this option \w, \d and \s follow Unicode, so the emphasis patterns below see an accented
// letter as part of a word.
QRegularExpression unicode(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Any character but a line terminator, as "." matches in the expressions' own engine.
#define QV_ANY "[^\\n\\r\\x{85}\\x{2028}\\x{2029}]"

} // namespace

// Line markers are removed first, while "^" still means the start of a line; links and emphasis
// follow on the joined text, so they may span lines. "## Plan" followed by "- **one** [x](u)"
// becomes "Plan: one x".
QString speakableText(const QString &text)
{
    static const QRegularExpression heading = unicode(u"^#{1,6}\\s+"_s);
    static const QRegularExpression listMarker = unicode(u"^(?:[-*+]|\\d+[.)])\\s+"_s);
    static const QRegularExpression quoteMarker = unicode(u"^>\\s?"_s);
    // The optional "!" makes an image leave its description, just as a link leaves its label.
    static const QRegularExpression link = unicode(u"!?\\[([^\\]]*)\\]\\([^)]*\\)"_s);
    static const QRegularExpression bold = unicode(u"(\\*\\*|__)(" QV_ANY "+?)\\1"_s);
    // The look-arounds demand that the stars hug their text and stand apart from words, so "2*3*4"
    // and "a * b * c" stay as they are. The underscore pattern does the same for names like
    // snake_case.
    static const QRegularExpression starItalic = unicode(u"(?<![\\w*])\\*(?!\\s)(" QV_ANY "+?)(?<!\\s)\\*(?![\\w*])"_s);
    static const QRegularExpression underscoreItalic = unicode(u"(?<![\\w_])_(?!\\s)(" QV_ANY "+?)(?<!\\s)_(?![\\w_])"_s);
    static const QRegularExpression spaces = unicode(u"\\s+"_s);

    QStringList kept;
    for (QString line : splitLines(text)) {
        line = trimHorizontal(line);
        // Only the fence lines go; the code between them is kept as text.
        if (line.startsWith("```"_L1) || line.startsWith("~~~"_L1))
            continue;
        if (const auto m = heading.match(line); m.hasMatch()) {
            line.remove(0, m.capturedLength());
            // Once the lines are joined, the colon is what still separates a heading from the text
            // after it. A heading that already ends in one of these marks gets none.
            if (!line.isEmpty() && !QStringView(u".:!?").contains(line.back()))
                line.append(u':');
        }
        if (const auto m = listMarker.match(line); m.hasMatch())
            line.remove(0, m.capturedLength());
        if (const auto m = quoteMarker.match(line); m.hasMatch())
            line.remove(0, m.capturedLength());
        kept.append(line);
    }
    QString out = kept.join(u' ');
    out.replace(link, u"\\1"_s);
    // Group 1 is the marker and group 2 the text. Bold goes before italics, so "***x***" first
    // becomes "*x*" and then "x".
    out.replace(bold, u"\\2"_s);
    out.replace(starItalic, u"\\1"_s);
    out.replace(underscoreItalic, u"\\1"_s);
    out.remove(u'`');
    // Also closes the gaps that blank lines left when joined.
    out.replace(spaces, u" "_s);
    return trimHorizontal(out);
}

#undef QV_ANY

// ---- fixed words ------------------------------------------------------------------------

std::vector<CommandCenterTypedWords::Suggestion> CommandCenterTypedWords::suggestions(const std::optional<QString> &project)
{
    std::vector<Suggestion> out {{u"What needs me right now?"_s, true}, {u"Sum up what finished this morning"_s, true}};
    // This suggestion is an unfinished sentence, hence the trailing space and false for sends.
    if (project && !project->isEmpty())
        out.push_back({u"Start a session in "_s + *project + u" to "_s, false});
    return out;
}

QString CommandCenterTypedWords::eventHeadline(const QString &kind, const std::optional<QString> &title)
{
    const QString who = title ? *title : u"A session"_s;
    // Every kind but "working" and "needsYou" reads as done, so this suits status kinds only.
    const QString what = kind == "working"_L1 ? u"is working on"_s : kind == "needsYou"_L1 ? u"needs you"_s : u"is done"_s;
    return who + u' ' + what;
}

QString CommandCenterTypedWords::status(const VoicePhase &phase, bool muted)
{
    switch (phase.kind) {
    case VoicePhaseKind::ready: return u"Tap to start"_s;
    case VoicePhaseKind::connecting: return u"Connecting"_s;
    // Muting changes the word only while listening; the other phases read the same either way.
    case VoicePhaseKind::listening: return muted ? u"Active, but muted"_s : u"Listening"_s;
    case VoicePhaseKind::thinking: return u"Thinking"_s;
    case VoicePhaseKind::speaking: return u"Speaking"_s;
    case VoicePhaseKind::paused: return u"Paused"_s;
    case VoicePhaseKind::failed: return failureHeading(phase);
    }
    return {};
}

// Looks for the first whitespace at or after the share. "hello big world" has 15 characters; a
// share of 0.5 gives index 7, inside "big", and the cut lands at 9: "hello big" and " world". The
// two parts joined always give the text back, and with no whitespace left everything counts as
// heard.
std::pair<QString, QString> CommandCenterTypedWords::splitHeard(const QString &text, double share)
{
    // An unknown share counts as fully heard. After these two checks the share lies strictly
    // between 0 and 1, which keeps the index below within the characters.
    if (std::isnan(share) || share >= 1)
        return {text, QString()};
    if (share <= 0)
        return {QString(), text};
    // Where each character as the person sees it begins, in code units.
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    // The finder returns -1 past the last boundary, which ends the loop.
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.push_back(at);
    const auto from = qsizetype(std::trunc(share * double(starts.size())));
    qsizetype cut = text.size();
    for (size_t i = size_t(from); i < starts.size(); ++i) {
        if (text.at(starts[i]).isSpace()) {
            cut = starts[i];
            break;
        }
    }
    return {text.left(cut), text.mid(cut)};
}

} // namespace quorvel
