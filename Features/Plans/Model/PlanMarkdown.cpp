/*
 * Finds the markup in a plan's text and sums the plan up, one line at a time. For display, the
 * text is cut into line ranges, and a small state (inside a fence, position in a table) is handed
 * from each line to the next, so a scan has to begin at the top or with the state saved before
 * that line. Table extraction repeats the same state steps but collects cells where the other
 * collects spans. The summary is a separate pass with its own line splitting, blank rule and list
 * test, so a change to the display rules does not reach it.
 */
#include "Features/Plans/Model/PlanMarkdown.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

using Kind = PlanMarkdown::Kind;
using Tag = PlanMarkdown::Kind::Tag;
using Range = PlanMarkdown::Range;
using Span = PlanMarkdown::Span;
using TableState = PlanMarkdown::TableState;

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Uses QChar::isSpace, which also takes no-break spaces and line separators, so it strips more
// than trimmedBlanks.
QStringView trimmedWhite(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).isSpace())
        ++a;
    while (b > a && s.at(b - 1).isSpace())
        --b;
    return s.mid(a, b - a);
}

QStringView trimmedBlanks(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isBlank(s.at(a)))
        ++a;
    while (b > a && isBlank(s.at(b - 1)))
        --b;
    return s.mid(a, b - a);
}

struct InlineRule {
    QRegularExpression pattern;
    Tag tag;
    // Length of the delimiter at each end, in UTF-16 units; it must agree with the pattern, since
    // inlineSpans cuts the match by it.
    int width;
};

// Bold stands before italic because inlineSpans gives the text to the first rule that matches. The
// content may not hold the delimiter's own character or a line feed, so a match stays within one
// line. The look-around in the italic rules keeps "snake_case_name" plain, and the first inner
// character may not be white space, so "a * b * c" is plain too.
const std::vector<InlineRule> &emphasisRules()
{
    static const auto opts = QRegularExpression::UseUnicodePropertiesOption;
    static const std::vector<InlineRule> rules {
        {QRegularExpression(QStringLiteral("\\*\\*[^*\\n]+\\*\\*"), opts), Tag::bold, 2},
        {QRegularExpression(QStringLiteral("__[^_\\n]+__"), opts), Tag::bold, 2},
        {QRegularExpression(QStringLiteral("(?<![*\\w])\\*[^*\\s][^*\\n]*\\*(?![*\\w])"), opts), Tag::italic, 1},
        {QRegularExpression(QStringLiteral("(?<![_\\w])_[^_\\s][^_\\n]*_(?![_\\w])"), opts), Tag::italic, 1},
    };
    return rules;
}

const QRegularExpression &codeRule()
{
    static const QRegularExpression rule(QStringLiteral("`[^`\\n]+`"), QRegularExpression::UseUnicodePropertiesOption);
    return rule;
}

// Expects a line without leading white space. Whatever follows the three characters is ignored, so
// a language name may stand there.
bool isFenceLine(QStringView trimmed)
{
    return trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
}

// Outer pipes get the plain mark and inner ones tablePipe: in "| a | b |" the pipes at 0 and 8 are
// marks and the one at 4 is a tablePipe. Pipes are added before cell contents, so a row's spans
// are not in text order.
void rowSpans(QStringView text, Range r, std::vector<Span> &out)
{
    const Range t = PlanMarkdown::trimmedRange(text, r);
    for (qsizetype p : PlanMarkdown::pipes(text, r)) {
        const bool outer = t.length > 0 && (p == t.location || p == t.end() - 1);
        out.push_back({Kind::of(outer ? Tag::mark : Tag::tablePipe), {p, 1}});
    }
    for (const Range &cell : PlanMarkdown::cells(text, r))
        PlanMarkdown::inlineSpans(text, cell, out);
}

} // namespace

// Each range leaves out the line's CR or LF: "a\r\n\nb" gives {0,1}, {3,0}, {4,1}. Empty text
// gives no lines, and a terminator at the very end adds no empty last line.
std::vector<Range> PlanMarkdown::lines(QStringView text)
{
    std::vector<Range> out;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && !isLineTerminator(text.at(end)))
            ++end;
        qsizetype next = end;
        if (next < n) {
            // CR LF is one terminator.
            if (text.at(next) == u'\r' && next + 1 < n && text.at(next + 1) == u'\n')
                next += 2;
            else
                next += 1;
        }
        // Only CR and LF are taken off; the other terminators stay as the last character of the
        // range.
        qsizetype contentEnd = next;
        while (contentEnd > pos && (text.at(contentEnd - 1) == u'\r' || text.at(contentEnd - 1) == u'\n'))
            --contentEnd;
        out.push_back({pos, contentEnd - pos});
        pos = next;
    }
    return out;
}

// Needs both a pipe and a dash, so "---" alone is no table rule, while "|:--|--:|" is. The number
// of columns is not compared with the header's.
bool PlanMarkdown::isTableRule(QStringView line)
{
    bool pipe = false, dash = false;
    for (QChar c : line) {
        if (c == u'|')
            pipe = true;
        else if (c == u'-')
            dash = true;
        else if (c != u':' && !isBlank(c))
            return false;
    }
    return pipe && dash;
}

Range PlanMarkdown::trimmedRange(QStringView text, Range range)
{
    qsizetype a = range.location, b = range.end();
    while (a < b && isBlank(text.at(a)))
        ++a;
    // An all-blank range becomes an empty one at its end.
    if (a == b)
        return {b, 0};
    while (b > a && isBlank(text.at(b - 1)))
        --b;
    return {a, b - a};
}

// A backtick hides pipes until the next backtick, and a backslash hides the character after it:
// "`a|b` | c" gives only 6, and "a \\| b" gives none. An unclosed backtick hides the pipes in the
// rest of the range.
std::vector<qsizetype> PlanMarkdown::pipes(QStringView text, Range range)
{
    std::vector<qsizetype> out;
    bool inCode = false;
    for (qsizetype i = range.location; i < range.end(); ++i) {
        const QChar c = text.at(i);
        if (c == u'`')
            inCode = !inCode;
        else if (c == u'|' && !inCode)
            out.push_back(i);
        else if (c == u'\\')
            ++i;
    }
    return out;
}

std::vector<Range> PlanMarkdown::cells(QStringView text, Range range)
{
    // The two outer bounds act as pipes just outside the range, so k pipes make k + 1 cells. The
    // first bound can be -1; it is used only in arithmetic, never as an index.
    std::vector<qsizetype> bounds {range.location - 1};
    for (qsizetype p : pipes(text, range))
        bounds.push_back(p);
    bounds.push_back(range.end());
    std::vector<Range> out;
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        out.push_back({bounds[i] + 1, bounds[i + 1] - bounds[i] - 1});
    auto empty = [&](const Range &c) { return trimmedWhite(text.mid(c.location, c.length)).isEmpty(); };
    // Outer pipes leave an empty cell at each end. "| a | b |" gives {0,0}, {1,3}, {5,3}, {9,0},
    // of which the middle two stay, with their blanks. Empty cells further in are kept so that the
    // columns still line up.
    if (!out.empty() && empty(out.front()))
        out.erase(out.begin());
    if (out.size() >= 2 && empty(out.back()))
        out.pop_back();
    return out;
}

// Gives 0 for no heading: "#x", "#" alone and seven or more "#" all fail, as does an indented "#".
int PlanMarkdown::headingLevel(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == u'#')
        ++n;
    if (n < 1 || n > 6 || n >= line.size() || line.at(n) != u' ')
        return 0;
    return int(n);
}

// Counts everything before the item's text: "  - [x] done" gives 2 for the indent, 2 for "- " and
// 4 for the box, so 8. Gives 0 when there is no marker, whatever the indent.
qsizetype PlanMarkdown::listMarkerLength(QStringView line)
{
    qsizetype indent = 0;
    while (indent < line.size() && isBlank(line.at(indent)))
        ++indent;
    const QStringView rest = line.mid(indent);
    qsizetype marker = 0;
    if (rest.size() >= 2 && (rest.at(0) == u'-' || rest.at(0) == u'*' || rest.at(0) == u'+') && rest.at(1) == u' ') {
        marker = 2;
    } else {
        qsizetype digits = 0;
        // Reads up to four digits so that a fourth one is noticed and rejected: "12. " is a
        // marker, "2024. " is not.
        while (digits < rest.size() && digits < 4 && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
            ++digits;
        if (digits >= 1 && digits <= 3 && rest.mid(digits).startsWith(u". "))
            marker = digits + 2;
    }
    if (marker == 0)
        return 0;
    const QStringView after = rest.mid(marker);
    const qsizetype box = after.startsWith(u"[ ] ") || after.startsWith(u"[x] ") || after.startsWith(u"[X] ") ? 4 : 0;
    return indent + marker + box;
}

// Code is matched first and claims its characters, then each emphasis rule skips matches that
// touch claimed ones. So stars inside code stay plain, and emphasis inside other emphasis gets no
// span of its own.
void PlanMarkdown::inlineSpans(QStringView text, Range range, std::vector<Span> &out)
{
    if (range.length <= 0)
        return;
    const QStringView part = text.mid(range.location, range.length);
    const size_t first = out.size();
    // Indexed from the start of the range, while the spans pushed below are shifted by base into
    // the whole text.
    std::vector<bool> claimed(size_t(range.length), false);
    auto claim = [&](qsizetype at, qsizetype len) { std::fill_n(claimed.begin() + at, len, true); };
    const qsizetype base = range.location;
    for (auto it = codeRule().globalMatch(part); it.hasNext();) {
        const auto m = it.next();
        const qsizetype at = m.capturedStart(), len = m.capturedLength();
        out.push_back({Kind::of(Tag::mark), {base + at, 1}});
        out.push_back({Kind::of(Tag::code), {base + at + 1, len - 2}});
        out.push_back({Kind::of(Tag::mark), {base + at + len - 1, 1}});
        claim(at, len);
    }
    for (const InlineRule &rule : emphasisRules()) {
        for (auto it = rule.pattern.globalMatch(part); it.hasNext();) {
            const auto m = it.next();
            const qsizetype at = m.capturedStart(), len = m.capturedLength();
            if (std::any_of(claimed.begin() + at, claimed.begin() + at + len, [](bool b) { return b; }))
                continue;
            // "**ab**" at offset 0 gives mark {0,2}, bold {2,2} and mark {4,2}.
            out.push_back({Kind::of(Tag::mark), {base + at, rule.width}});
            out.push_back({Kind::of(rule.tag), {base + at + rule.width, len - 2 * rule.width}});
            out.push_back({Kind::of(Tag::mark), {base + at + len - rule.width, rule.width}});
            claim(at, len);
        }
    }
    // The rules ran one after another, so their spans are out of order. Only those added by this
    // call are sorted; what the caller already had in out stays put.
    std::stable_sort(out.begin() + qsizetype(first), out.end(),
                     [](const Span &a, const Span &b) { return a.range.location < b.range.location; });
}

// The order of the tests matters: a fence line comes before everything, fenced text before tables,
// and tables before headings and lists, so "- a | b" in a table body is a row and not a bullet.
PlanMarkdown::LineState PlanMarkdown::lineSpans(QStringView text, Range r, LineState state, bool nextIsRule, std::vector<Span> &out)
{
    const QStringView t = text.mid(r.location, r.length);
    if (isFenceLine(trimmedWhite(t))) {
        out.push_back({Kind::of(Tag::mark), r});
        // A fence line also ends a table that was open above it.
        return {!state.fence, TableState::none};
    }
    if (state.fence) {
        if (r.length > 0)
            out.push_back({Kind::of(Tag::codeBlock), r});
        return state;
    }
    if (t.contains(u'|')) {
        // A rule counts only straight after a header. A line of the same shape further down is an
        // ordinary row.
        if (state.table == TableState::headerSeen && isTableRule(t)) {
            out.push_back({Kind::of(Tag::tableRule), r});
            return {false, TableState::ruleSeen};
        }
        if (state.table == TableState::ruleSeen || state.table == TableState::inBody) {
            rowSpans(text, r, out);
            return {false, TableState::inBody};
        }
        // A header can be told only by the line below it. Its span covers the whole line and
        // overlaps the row spans that follow.
        if (nextIsRule) {
            out.push_back({Kind::of(Tag::tableHeader), r});
            rowSpans(text, r, out);
            return {false, TableState::headerSeen};
        }
    }
    if (const int level = headingLevel(t)) {
        // The mark takes in the space after the "#" run: "## Ab" gives mark {0,3} and heading
        // {3,2}.
        out.push_back({Kind::of(Tag::mark), {r.location, level + 1}});
        const Range rest {r.location + level + 1, r.length - level - 1};
        out.push_back({Kind::heading(level), rest});
        inlineSpans(text, rest, out);
    } else {
        const qsizetype m = listMarkerLength(t);
        if (m > 0)
            out.push_back({Kind::of(Tag::bullet), {r.location, m}});
        inlineSpans(text, {r.location + m, r.length - m}, out);
    }
    // A line that reaches this point ends any open table.
    return {false, TableState::none};
}

std::vector<Span> PlanMarkdown::spans(const QString &text)
{
    std::vector<Span> out;
    const std::vector<Range> ls = lines(text);
    LineState state;
    for (size_t i = 0; i < ls.size(); ++i) {
        // Because of this look-ahead, editing one line can change the spans of the line above it.
        const bool nextIsRule = i + 1 < ls.size() && isTableRule(QStringView(text).mid(ls[i + 1].location, ls[i + 1].length));
        state = lineSpans(text, ls[i], state, nextIsRule, out);
    }
    return out;
}

// Follows the same table states as lineSpans; the two have to change together, or the tables found
// here would differ from those marked there. The header is row 0 and the rule line adds no row.
std::vector<PlanMarkdown::Table> PlanMarkdown::tables(const QString &text)
{
    std::vector<Table> out;
    const std::vector<Range> ls = lines(text);
    bool fence = false;
    TableState state = TableState::none;
    auto lineText = [&](size_t i) { return QStringView(text).mid(ls[i].location, ls[i].length); };
    for (size_t i = 0; i < ls.size(); ++i) {
        const QStringView t = lineText(i);
        if (isFenceLine(trimmedWhite(t))) {
            fence = !fence;
            state = TableState::none;
            continue;
        }
        if (fence)
            continue;
        if (!t.contains(u'|')) {
            state = TableState::none;
            continue;
        }
        if (state == TableState::headerSeen && isTableRule(t)) {
            state = TableState::ruleSeen;
        } else if (state == TableState::ruleSeen || state == TableState::inBody) {
            // The table was pushed when its header was seen, so the last one in out is the one
            // these rows belong to.
            if (!out.empty())
                out.back().rows.push_back(cells(text, ls[i]));
            state = TableState::inBody;
        } else if (i + 1 < ls.size() && isTableRule(lineText(i + 1))) {
            out.push_back(Table {{cells(text, ls[i])}});
            state = TableState::headerSeen;
        } else {
            state = TableState::none;
        }
    }
    return out;
}

// Lines are compared as exact text, indentation included, and without regard to position: from
// "a\nb" to "b\na\nc" only "c" is reported. A moved or repeated line does not count as changed.
std::vector<Range> PlanMarkdown::changedLines(const QString &text, const QString &since)
{
    const QStringList oldLines = since.split(QLatin1Char('\n'));
    const QSet<QString> known(oldLines.begin(), oldLines.end());
    std::vector<Range> out;
    for (const Range &r : lines(text)) {
        const QStringView content = QStringView(text).mid(r.location, r.length);
        if (!trimmedBlanks(content).isEmpty() && !known.contains(content.toString()))
            out.push_back(r);
    }
    return out;
}

// Unlike headingLevel it sets no upper limit on the "#" run. A "#" run followed by only a space
// gives an empty text, not none.
std::optional<QString> planHeadingText(const QString &line)
{
    if (!line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == u'#')
        ++n;
    const QStringView rest = QStringView(line).mid(n);
    if (rest.isEmpty() || rest.at(0) != u' ')
        return std::nullopt;
    return trimmedWhite(rest).toString();
}

namespace {

// Wider than isBlank: every Unicode space separator counts, the no-break space among them.
bool isSummaryBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmedSummaryLine(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isSummaryBlank(s.at(a)))
        ++a;
    while (b > a && isSummaryBlank(s.at(b - 1)))
        --b;
    return s.mid(a, b - a).toString();
}

// Expects a trimmed line, so nested items match as well. The number may have any length here,
// unlike in listMarkerLength.
bool isListItem(const QString &line)
{
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")) || line.startsWith(QLatin1String("+ ")))
        return true;
    qsizetype n = 0;
    while (n < line.size() && line.at(n).isNumber())
        ++n;
    return n > 0 && QStringView(line).mid(n).startsWith(u". ");
}

} // namespace

QString planTitleWithoutPrefix(const QString &title)
{
    static const std::array<QString, 3> prefixes {QStringLiteral("Plan: "), QStringLiteral("Plan \u2014 "), QStringLiteral("Plan - ")};
    // At most one prefix is taken off: "Plan: Plan - x" becomes "Plan - x". The match is
    // case-sensitive.
    for (const QString &prefix : prefixes)
        if (title.startsWith(prefix))
            if (const QStringView rest = trimmedBlanks(QStringView(title).mid(prefix.size())); !rest.isEmpty())
                return rest.toString();
    return title;
}

PlanSummary planSummary(const QString &markdown)
{
    PlanSummary out;
    // inSteps tells whether the current section is a step section; stepsSeen remembers that there
    // was one at all.
    bool fence = false, inSteps = false, stepsSeen = false;
    int items = 0, stepItems = 0;
    qsizetype start = 0;
    const qsizetype n = markdown.size();
    while (start <= n) {
        // A line feed right after a carriage return is part of one character and splits nothing.
        qsizetype end = start;
        while (end < n && !(markdown.at(end) == u'\n' && (end == 0 || markdown.at(end - 1) != u'\r')))
            ++end;
        const QString line = trimmedSummaryLine(QStringView(markdown).mid(start, end - start));
        start = end + 1;
        if (line.startsWith(QLatin1String("```"))) {
            fence = !fence;
            continue;
        }
        // Fenced text is left out, so a "# comment" in a code sample cannot become the title.
        if (fence || line.isEmpty())
            continue;
        if (const auto h = planHeadingText(line)) {
            if (!out.title)
                out.title = *h;
            // Any heading containing "step" opens a step section, the title included, and any
            // other heading closes it whatever its level: "### Details" under "## Steps" stops the
            // count.
            if (h->toLower().contains(QLatin1String("step")))
                inSteps = stepsSeen = true;
            else
                inSteps = false;
        } else if (isListItem(line)) {
            ++items;
            if (inSteps)
                ++stepItems;
        } else if (!out.lead) {
            out.lead = line;
        }
    }
    // With two items under "Goals" and three under "Steps" the result is 3. If the step sections
    // hold no items, or there are none, all list items count.
    out.steps = stepsSeen && stepItems >= 1 ? stepItems : items;
    return out;
}

std::optional<QString> planSummaryCaption(const std::optional<QString> &lead, int steps)
{
    if (lead)
        return lead;
    if (steps == 0)
        return std::nullopt;
    if (steps == 1)
        return QStringLiteral("1 step.");
    // QString::number ignores the locale, so 1200 is written without a group separator.
    return QString::number(steps) + QStringLiteral(" steps.");
}

} // namespace quorvel
