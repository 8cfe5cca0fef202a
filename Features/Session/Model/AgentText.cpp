// The agent-markdown reader in one file on purpose: the block reader and the inline reader it
// calls (one pass with a delimiter stack) share the character classes here, and the fuzz target
// builds exactly this source, instrumented, beside the link finder.

#include "Features/Session/Model/AgentText.h"
#include "Features/System/Model/MailtoLink.h"
#include "Features/Terminal/Model/LinkFinder.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace quorvel {

using namespace Qt::StringLiterals;

// ---- styled text -----------------------------------------------------------------------

AttributedText AttributedText::plain(const QString &text)
{
    // Empty text leaves the result without runs, since append drops empty runs, so isEmpty checks
    // further down see no phantom run.
    AttributedText t;
    t.append(text);
    return t;
}

// Keeps two rules for text built through it: no run is empty, and neighbours with the same
// attributes are one run. Appending plain "a" and then plain "b" leaves the single run "ab".
void AttributedText::append(const Run &run)
{
    if (run.text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().sameAttributes(run))
        runs.last().text += run.text;
    else
        runs.append(run);
}

void AttributedText::append(const AttributedText &other)
{
    for (const Run &r : other.runs)
        append(r);
}

void AttributedText::append(const QString &text, InlineIntents intent, std::optional<QUrl> link)
{
    append(Run{text, intent, std::move(link)});
}

QString AttributedText::string() const
{
    QString s;
    for (const Run &r : runs)
        s += r.text;
    return s;
}

// Replaces the whole intent and keeps each run's link. Runs go back in through append, so
// neighbours that differed only in intent merge here.
AttributedText AttributedText::withIntent(InlineIntents intent) const
{
    AttributedText out;
    for (Run r : runs) {
        r.intent = intent;
        out.append(r);
    }
    return out;
}

AttributedText AttributedText::adding(InlineIntent flag) const
{
    AttributedText out;
    for (Run r : runs) {
        r.intent |= flag;
        out.append(r);
    }
    return out;
}

// Clears just this flag and leaves the others: a run that is bold and italic stays italic when
// bold is removed.
AttributedText AttributedText::removing(InlineIntent flag) const
{
    AttributedText out;
    for (Run r : runs) {
        r.intent &= ~InlineIntents(flag);
        out.append(r);
    }
    return out;
}

// ---- character classes -----------------------------------------------------------------

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// QChar::isSpace also accepts line breaks, so they are taken out here. That lets trimBlanks clean
// the ends of a line without eating the breaks between lines.
bool isBlank(QChar c)
{
    return c.isSpace() && !isLineBreak(c);
}

template <typename Pred>
QString trimmedBy(const QString &s, Pred pred)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && pred(s.at(a)))
        ++a;
    // The second loop stops at `a`, so text made up wholly of trimmed characters gives an empty
    // string and not a negative length.
    while (b > a && pred(s.at(b - 1)))
        --b;
    return s.mid(a, b - a);
}

QString trimBlanks(const QString &s)
{
    return trimmedBy(s, isBlank);
}

QString trimWhitespace(const QString &s)
{
    return trimmedBy(s, [](QChar c) { return c.isSpace() || isLineBreak(c); });
}

QString trimLineBreaks(const QString &s)
{
    return trimmedBy(s, isLineBreak);
}

} // namespace

// ---- blocks ----------------------------------------------------------------------------

namespace {
constexpr qsizetype kMaxTableColumns = 64;
} // namespace

// Walks the lines once and tries the block kinds in a fixed order: fence, table, heading, blank
// line, then paragraph text. The fence comes first so that lines inside code are not read as
// tables or headings. Paragraph lines gather in `pending`, which is flushed before another block
// is added; otherwise the blocks would come out of order.
QList<AgentText::Block> AgentText::parse(const QString &markdown)
{
    const QStringList lines = trimWhitespace(markdown).split(u'\n');
    QList<Block> blocks;
    QStringList pending;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString &line = lines[i];

        if (const auto f = fence(line)) {
            flushParagraph(pending, blocks);
            QStringList code;
            qsizetype j = i + 1;
            for (; j < lines.size(); ++j) {
                const QString closing = trimBlanks(lines[j]);
                const QChar mark = f->marker.at(0);
                // A fence closes on a line holding nothing but its own mark, at least as many
                // times as the opener. After an opener of four backticks, a line of three is still
                // code.
                if (closing.size() >= f->marker.size()
                    && std::all_of(closing.begin(), closing.end(), [&](QChar c) { return c == mark; }))
                    break;
                code.append(lines[j]);
            }
            // Only line breaks are trimmed, not blanks, so the first code line keeps its
            // indentation.
            blocks.append(Block::makeCode(trimLineBreaks(code.join(u'\n')), f->language));
            // `j` is the closing line, or lines.size() when the fence is never closed and the code
            // runs to the end of the text. In the second case `i` ends one past the size, which
            // only stops the loop.
            i = j + 1;
            continue;
        }

        if (i + 1 < lines.size()) {
            const auto header = tableCells(line);
            const auto aligns = header ? tableAligns(lines[i + 1]) : std::nullopt;
            // A header counts only with an alignment row of the same width below it. "| a | b |"
            // over "|---|---|" starts a table; over "|---|" it falls through and is read as
            // ordinary lines.
            if (header && aligns && aligns->size() == header->size()) {
                flushParagraph(pending, blocks);
                // Every row gets a cell per column, so a wide header over many short rows would
                // grow with their product: columns past the cap are cut.
                const qsizetype n = std::min(header->size(), kMaxTableColumns);
                Table table;
                for (qsizetype c = 0; c < n; ++c)
                    table.header.append(inlineText(header->at(c)));
                table.aligns = aligns->mid(0, n);
                qsizetype j = i + 2;
                for (; j < lines.size(); ++j) {
                    // A line without a pipe, a blank one included, ends the table. It is not
                    // consumed: `i` is set to it, and the outer loop reads it as the start of
                    // something else.
                    auto cells = tableCells(lines[j]);
                    if (!cells)
                        break;
                    QList<AttributedText> row;
                    // Rows are fitted to the header: missing cells are filled with empty text and
                    // surplus ones dropped. With three columns, "| x |" gives "x" and two empty
                    // cells.
                    for (qsizetype c = 0; c < n; ++c)
                        row.append(c < cells->size() ? inlineText(cells->at(c)) : AttributedText());
                    table.rows.append(row);
                }
                blocks.append(Block::makeTable(table));
                i = j;
                continue;
            }
        }

        // Covers "#" headings as well as lines that are bold from end to end. A blank line gives
        // no heading, so the blank check can safely come second.
        if (const auto h = headingLine(line)) {
            flushParagraph(pending, blocks);
            blocks.append(Block::heading(*h));
        } else if (trimBlanks(line).isEmpty()) {
            flushParagraph(pending, blocks);
        } else {
            pending.append(line);
        }
        ++i;
    }
    // Text that ends without a blank line still has its last paragraph waiting in `pending`.
    flushParagraph(pending, blocks);
    return blocks;
}

// Recognises an opening fence at whatever indentation. The marker keeps the full run, because its
// length decides what may close it, and the language is the first word after it: "```cpp demo"
// gives "cpp".
std::optional<AgentText::Fence> AgentText::fence(const QString &line)
{
    const QString t = trimBlanks(line);
    if (t.isEmpty() || (t.at(0) != u'`' && t.at(0) != u'~'))
        return std::nullopt;
    const QChar mark = t.at(0);
    qsizetype n = 0;
    while (n < t.size() && t.at(n) == mark)
        ++n;
    if (n < 3)
        return std::nullopt;
    const QString info = trimBlanks(t.mid(n));
    // A backtick after the opening run means inline code written on one line, such as "```x```".
    // Taking it for a fence would swallow the lines that follow.
    if (mark == u'`' && info.contains(u'`'))
        return std::nullopt;
    Fence f;
    f.marker = t.left(n);
    const QStringList words = info.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty())
        f.language = words.first();
    return f;
}

// Splits at unescaped pipes and gives nothing for a line without a pipe. "\|" becomes a plain pipe
// inside its cell, while other backslash pairs are kept whole for the inline reader to resolve
// later: "a \| b | c" gives "a | b" and "c".
std::optional<QStringList> AgentText::tableCells(const QString &line)
{
    const QString t = trimBlanks(line);
    if (!t.contains(u'|'))
        return std::nullopt;
    QStringList cells;
    QString cell;
    bool escaped = false;
    for (const QChar c : t) {
        if (escaped) {
            if (c == u'|') {
                cell += c;
            } else {
                cell += u'\\';
                cell += c;
            }
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u'|') {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (escaped)
        cell += u'\\';
    cells.append(cell);
    // The outer pipes produce an empty cell at each end, which is not a column: "| a |" splits
    // into "", " a " and "", and keeps only "a". A lone "|" ends up with no cells at all.
    if (t.startsWith(u'|') && !cells.isEmpty())
        cells.removeFirst();
    // A final "\|" is part of the last cell's text, so that cell must stay.
    if (t.endsWith(u'|') && !t.endsWith("\\|"_L1) && !cells.isEmpty())
        cells.removeLast();
    for (QString &c : cells)
        c = trimBlanks(c);
    return cells;
}

// Each cell must be dashes with an optional colon at either end; one other cell rejects the whole
// row. ":--:" is centred, "--:" trailing, and both "--" and ":--" leading.
std::optional<QList<AgentText::Table::Align>> AgentText::tableAligns(const QString &line)
{
    const auto cells = tableCells(line);
    if (!cells || cells->isEmpty())
        return std::nullopt;
    QList<Table::Align> aligns;
    for (QString cell : *cells) {
        const bool left = cell.startsWith(u':');
        // The size check keeps a lone ":" from counting as both ends. It is then stripped as the
        // left colon, and the empty remainder rejects the row.
        const bool right = cell.endsWith(u':') && cell.size() > 1;
        if (left)
            cell.remove(0, 1);
        if (right)
            cell.chop(1);
        if (cell.isEmpty() || std::any_of(cell.begin(), cell.end(), [](QChar c) { return c != u'-'; }))
            return std::nullopt;
        aligns.append(left && right ? Table::Align::center
                      : right       ? Table::Align::trailing
                                    : Table::Align::leading);
    }
    return aligns;
}

// Takes one to six "#" followed by a space, and does not report how many there were. "#tag", a
// bare "#" and seven marks are not headings. Leading blanks are the caller's to remove.
std::optional<QString> AgentText::heading(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == u'#')
        ++n;
    if (n == 0 || n > 6)
        return std::nullopt;
    const QString rest = line.mid(n);
    if (rest.isEmpty() || rest.at(0) != u' ')
        return std::nullopt;
    return trimBlanks(rest);
}

// Finds a heading in two ways: by its "#" marks, or by every run of the line being bold.
// "**Plan**" is a heading, while "**Plan**: go" has a run that is not bold and stays paragraph
// text.
std::optional<AttributedText> AgentText::headingLine(const QString &line)
{
    const QString t = trimBlanks(line);
    if (const auto h = heading(t))
        return inlineText(*h);
    const AttributedText read = inlineText(t);
    // Without this check a blank line would pass the loop below, which has no runs to object to,
    // and become an empty heading.
    if (read.isEmpty())
        return std::nullopt;
    for (const auto &run : read.runs)
        if (!run.intent.testFlag(InlineIntent::stronglyEmphasized))
            return std::nullopt;
    // The bold only served to mark the line as a heading, so it is taken off; italics, code and
    // links inside stay.
    return read.removing(InlineIntent::stronglyEmphasized);
}

// Turns the gathered lines into one text block and always empties `pending`. Calling it with
// nothing gathered, or only whitespace, adds no block, so callers need not check first.
void AgentText::flushParagraph(QStringList &pending, QList<Block> &blocks)
{
    const QString text = trimWhitespace(pending.join(u'\n'));
    if (!text.isEmpty())
        blocks.append(Block::text(paragraph(text)));
    pending.clear();
}

// Each line is read on its own, so a mark opened on one line cannot close on the next: "**a"
// followed by "b**" keeps its asterisks.
AttributedText AgentText::paragraph(const QString &text)
{
    const QStringList lines = trimWhitespace(text).split(u'\n');
    AttributedText out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(u"\n"_s);
        out.append(paragraphLine(lines[i]));
    }
    return out;
}

AttributedText AgentText::paragraphLine(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && (line.at(n) == u' ' || line.at(n) == u'\t'))
        ++n;
    const QString indent = line.left(n);
    const QString rest = line.mid(n);
    // A heading met inside a paragraph becomes a bold line and loses its indentation. withIntent
    // overwrites the other styles within it, but links survive.
    if (const auto h = heading(rest))
        return inlineText(*h).withIntent(InlineIntent::stronglyEmphasized);
    AttributedText out;
    // Each marker includes its space, so "*word*" is not mistaken for a bullet. The indentation
    // goes in front of the dot, which keeps nested lists stepped.
    for (const auto marker : {"- "_L1, "* "_L1, "+ "_L1}) {
        if (rest.startsWith(marker)) {
            out.append(indent + u"•  "_s);
            out.append(inlineText(rest.mid(2)));
            return out;
        }
    }
    out.append(indent);
    out.append(inlineText(rest));
    return out;
}

namespace {
bool isInlineSpecial(QChar c);
}

// Text holding surrogates is sent the long way even without marks, because readInline has to check
// that they come in pairs. When it refuses, the text is shown as it was written, with its marks.
AttributedText AgentText::inlineText(const QString &text)
{
    // Most table cells and many lines hold no mark at all: they read as themselves, and a
    // table of many thousand cells is read without a reader per cell.
    if (!text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) { return isInlineSpecial(c) || c.isSurrogate(); }))
        return AttributedText::plain(text);
    auto read = readInline(text);
    return findLinks(read ? *read : AttributedText::plain(text));
}

// Settles which links survive. Web links stay, mail links go through plainMailto, and a link with
// another scheme, or none, is dropped while its text stays. New links are looked for in code runs
// only; other unlinked runs pass through unchanged.
AttributedText AgentText::findLinks(const AttributedText &text)
{
    AttributedText out;
    for (const auto &run : text.runs) {
        if (run.link) {
            const QString scheme = run.link->scheme().toLower();
            if (scheme == "http"_L1 || scheme == "https"_L1)
                out.append(run);
            else if (scheme == "mailto"_L1)
                out.append(run.text, run.intent, plainMailto(*run.link));
            else
                out.append(run.text, run.intent);
            continue;
        }
        if (!run.intent.testFlag(InlineIntent::code)) {
            out.append(run);
            continue;
        }
        // `at` is the end of what has been copied so far, which relies on the finds being in order
        // and not overlapping. In a run of 14 characters with an address at 4 to 10, the pieces
        // are 0–4, 4–10 and 10–14; empty pieces vanish in append.
        int at = 0;
        for (const FoundLink &found : findAddresses(run.text)) {
            out.append(run.text.mid(at, found.start - at), run.intent);
            out.append(run.text.mid(found.start, found.end - found.start), run.intent, found.url);
            at = found.end;
        }
        out.append(run.text.mid(at), run.intent);
    }
    return out;
}

// ---- web addresses in plain text -------------------------------------------------------

QString AgentText::plainWords(const QString &markdown)
{
    // Flattens the blocks to one line without marks: simplified() turns line breaks and repeated
    // spaces, those within code too, into single spaces.
    QStringList parts;
    for (const Block &b : parse(markdown)) {
        switch (b.kind) {
        case Block::Kind::text:
        case Block::Kind::heading:
            parts << b.styled.string();
            break;
        case Block::Kind::code:
            parts << b.code;
            break;
        case Block::Kind::table:
            for (const AttributedText &cell : b.table.header)
                parts << cell.string();
            for (const auto &row : b.table.rows)
                for (const AttributedText &cell : row)
                    parts << cell.string();
            break;
        }
    }
    return parts.join(u' ').simplified();
}

QList<AgentText::FoundLink> AgentText::findAddresses(const QString &text)
{
    // One link finder serves the agent's text and the terminals' rows.
    QList<FoundLink> out;
    for (const LinkFinder::Found &f : LinkFinder::find(text))
        out.append(FoundLink {int(f.start), int(f.end), f.url});
    return out;
}

// ---- the inline reader -----------------------------------------------------------------

namespace {

// The gaps between the four ranges are the digits and the letters. A backslash escapes only these
// characters, so "\*" is an asterisk while "\a" keeps its backslash.
bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60)
           || (u >= 0x7B && u <= 0x7E);
}

bool isUnicodeWhitespace(char32_t c)
{
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D
           || (c <= 0xFFFF && QChar(char16_t(c)).category() == QChar::Separator_Space)
           || (c > 0xFFFF && QChar::category(c) == QChar::Separator_Space);
}

// Symbols count as punctuation as well, so "€" next to an asterisk affects whether it can open or
// close just as a bracket would.
bool isUnicodePunctuation(char32_t c)
{
    if (c < 0x80)
        return isAsciiPunctuation(QChar(char16_t(c)));
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

// Names are case-sensitive: "auml" and "Auml" are different letters. An unknown name gives an
// empty string, which readEntity takes as "not an entity", so no entry may have an empty value.
QString entityValue(const QString &name)
{
    static const QHash<QString, QString> named = {
        {u"amp"_s, u"&"_s}, {u"lt"_s, u"<"_s}, {u"gt"_s, u">"_s}, {u"quot"_s, u"\""_s},
        {u"apos"_s, u"'"_s}, {u"nbsp"_s, QString(QChar(0xA0))}, {u"copy"_s, u"©"_s},
        {u"reg"_s, u"®"_s}, {u"trade"_s, u"™"_s}, {u"hellip"_s, u"…"_s}, {u"mdash"_s, u"—"_s},
        {u"ndash"_s, u"–"_s}, {u"lsquo"_s, u"‘"_s}, {u"rsquo"_s, u"’"_s}, {u"ldquo"_s, u"“"_s},
        {u"rdquo"_s, u"”"_s}, {u"bull"_s, u"•"_s}, {u"middot"_s, u"·"_s}, {u"times"_s, u"×"_s},
        {u"divide"_s, u"÷"_s}, {u"deg"_s, u"°"_s}, {u"plusmn"_s, u"±"_s}, {u"para"_s, u"¶"_s},
        {u"sect"_s, u"§"_s}, {u"laquo"_s, u"«"_s}, {u"raquo"_s, u"»"_s}, {u"euro"_s, u"€"_s},
        {u"pound"_s, u"£"_s}, {u"yen"_s, u"¥"_s}, {u"cent"_s, u"¢"_s}, {u"larr"_s, u"←"_s},
        {u"rarr"_s, u"→"_s}, {u"uarr"_s, u"↑"_s}, {u"darr"_s, u"↓"_s}, {u"harr"_s, u"↔"_s},
        {u"ne"_s, u"≠"_s}, {u"le"_s, u"≤"_s}, {u"ge"_s, u"≥"_s}, {u"auml"_s, u"ä"_s},
        {u"ouml"_s, u"ö"_s}, {u"uuml"_s, u"ü"_s}, {u"Auml"_s, u"Ä"_s}, {u"Ouml"_s, u"Ö"_s},
        {u"Uuml"_s, u"Ü"_s}, {u"szlig"_s, u"ß"_s}, {u"eacute"_s, u"é"_s}, {u"egrave"_s, u"è"_s},
        {u"aacute"_s, u"á"_s}, {u"agrave"_s, u"à"_s}, {u"ccedil"_s, u"ç"_s}, {u"ntilde"_s, u"ñ"_s},
        {u"frac12"_s, u"½"_s}, {u"frac14"_s, u"¼"_s}, {u"frac34"_s, u"¾"_s},
    };
    return named.value(name);
}

// An entity or numeric character reference at `pos` (which holds "&"): its text and length.
std::optional<std::pair<QString, qsizetype>> readEntity(const QString &s, qsizetype pos)
{
    static const QRegularExpression re(
        u"&(?:#[xX]([0-9A-Fa-f]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{0,31}));"_s);
    // The longest reference is "&" + 32 name characters + ";".
    const QString candidate = s.mid(pos, 34);
    const auto m = re.match(candidate, 0, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return std::nullopt;
    if (m.capturedLength(3) > 0) {
        const QString v = entityValue(m.captured(3));
        if (v.isEmpty())
            return std::nullopt;
        return std::pair{v, m.capturedLength(0)};
    }
    bool ok = false;
    uint code = m.capturedLength(1) > 0 ? m.captured(1).toUInt(&ok, 16) : m.captured(2).toUInt(&ok, 10);
    // A reference that is well written but names no valid character becomes U+FFFD rather than
    // staying as text. Surrogate codes are among them, since letting one through would put half a
    // pair into the output. "&#65;" gives "A" with length 5.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t c = char32_t(code);
    return std::pair{QString::fromUcs4(&c, 1), m.capturedLength(0)};
}

// Backslash escapes and entities resolved, as in link destinations.
QString unescape(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s.at(i + 1))) {
            // The escaped character is consumed here, so an escaped "&" cannot start an entity:
            // "\&amp;" gives the text "&amp;".
            out += s.at(++i);
        } else if (c == u'&') {
            if (const auto e = readEntity(s, i)) {
                out += e->first;
                // One less than the length, because the loop's own step adds the last one: for
                // "&amp;", 4 here and 1 there.
                i += e->second - 1;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The characters at which an inline mark, escape, entity or autolink can start.
bool isInlineSpecial(QChar c)
{
    // This list must match the cases in InlineReader::read. A mark handled there but absent here
    // would be swallowed into plain text, and inlineText would skip the reader for text holding
    // only that mark.
    switch (c.unicode()) {
    case u'\\': case u'`': case u'*': case u'_': case u'~': case u'[': case u']':
    case u'!': case u'<': case u'&':
        return true;
    default:
        return false;
    }
}

// Reads one string in one pass. Text and marks go into m_items in order; delimiters and brackets
// refer to them by index, since the vector moves as it grows. Styles are recorded as spans and put
// on at the end. It keeps a reference to the string, which must outlive it, and its state is not
// reset, so each text needs a reader of its own.
class InlineReader {
public:
    explicit InlineReader(const QString &s) : m_s(s) {}

    AttributedText read()
    {
        const qsizetype n = m_s.size();
        // Each branch must move m_pos forward or the loop never ends. The helpers do so
        // themselves, except autolink, which moves only when it returns true.
        while (m_pos < n) {
            const QChar c = m_s.at(m_pos);
            switch (c.unicode()) {
            case u'\\':
                if (m_pos + 1 < n && isAsciiPunctuation(m_s.at(m_pos + 1))) {
                    addText(QString(m_s.at(m_pos + 1)));
                    m_pos += 2;
                } else {
                    addText(u"\\"_s);
                    ++m_pos;
                }
                break;
            case u'`':
                codeSpan();
                break;
            case u'*':
            case u'_':
            case u'~':
                delimiterRun(c);
                break;
            case u'[':
                openBracket(false, 1);
                break;
            case u'!':
                if (m_pos + 1 < n && m_s.at(m_pos + 1) == u'[') {
                    openBracket(true, 2);
                } else {
                    addText(u"!"_s);
                    ++m_pos;
                }
                break;
            case u']':
                closeBracket();
                break;
            case u'<':
                if (!autolink()) {
                    addText(u"<"_s);
                    ++m_pos;
                }
                break;
            case u'&':
                if (const auto e = readEntity(m_s, m_pos)) {
                    addText(e->first);
                    m_pos += e->second;
                } else {
                    addText(u"&"_s);
                    ++m_pos;
                }
                break;
            default: {
                qsizetype j = m_pos + 1;
                while (j < n && !isSpecial(m_s.at(j)))
                    ++j;
                addText(m_s.mid(m_pos, j - m_pos));
                m_pos = j;
                break;
            }
            }
        }
        // Pairs the delimiters that remain. Those inside finished links were already paired and
        // removed in closeBracket.
        processEmphasis(0);
        // Counts how many spans of each style start and end at each item; a running sum then tells
        // which styles are open, without walking every span's items. In "**a *b* c**" the items
        // are "**", "a ", "*", "b", "*", " c", "**": bold covers 1 up to 6 and italics 3 up to 4,
        // so only "b" gets both.
        std::vector<std::array<int, 3>> depth(m_items.size() + 1, {0, 0, 0});
        auto slot = [](InlineIntent f) { return f == InlineIntent::emphasized ? 0 : f == InlineIntent::stronglyEmphasized ? 1 : 2; };
        for (const Span &span : m_spans) {
            ++depth[size_t(span.from)][slot(span.flag)];
            --depth[size_t(span.to)][slot(span.flag)];
        }
        static constexpr InlineIntent flags[] = {InlineIntent::emphasized, InlineIntent::stronglyEmphasized,
                                                 InlineIntent::strikethrough};
        std::array<int, 3> open = {0, 0, 0};
        AttributedText out;
        for (size_t k = 0; k < m_items.size(); ++k) {
            Item &item = m_items[k];
            for (int f = 0; f < 3; ++f) {
                open[f] += depth[k][f];
                if (open[f] > 0)
                    item.intent |= flags[f];
            }
            // A fully matched run keeps 0 characters and disappears, because append drops empty
            // text. A run that never matched still has -1 and is shown whole.
            out.append(item.keep < 0 ? item.text : item.text.left(item.keep), item.intent, item.link);
        }
        return out;
    }

private:
    struct Item {
        QString text;
        InlineIntents intent;
        std::optional<QUrl> link;
        bool special = false; // delimiter runs, brackets, code, autolinks: never merged
        qsizetype keep = -1;  // a delimiter run: how many of its characters are left unmatched
    };
    struct Delimiter {
        int item;
        QChar ch;
        // What is still unmatched; it shrinks with each pairing, while `original` stays fixed
        // because the rule of three in processEmphasis needs the length as written.
        int count;
        int original;
        bool canOpen;
        bool canClose;
        // Rises with each delimiter and is never reused, so brackets can refer to a place in the
        // order even after entries are erased. The vector stays sorted by it, which the binary
        // search in processEmphasis depends on.
        int seq;
        long prev;         // the delimiter before, or one before it that is gone too
        bool gone = false; // matched up or dropped; removed when the run is done
    };
    struct Bracket {
        int item;
        bool image;
        int links;        // links closed before it opened: a later link makes it inactive
        int delimiterSeq; // delimiters from this one on lie inside the brackets
    };
    // Emphasis over the items [from, to), applied once at the end so that nesting stays linear.
    struct Span {
        int from;
        int to;
        InlineIntent flag;
    };

    // Brackets open at once and parentheses inside a link destination: deeper ones read as text.
    static constexpr size_t kMaxBrackets = 32;
    static constexpr int kMaxParentheses = 32;

    static bool isSpecial(QChar c) { return isInlineSpecial(c); }

    // Joins plain text to plain text only. Added to a delimiter run it would be cut off with the
    // matched marks, added to a bracket it would be cleared with it, and added to a linked item it
    // would become part of the link.
    void addText(const QString &t)
    {
        if (!m_items.empty() && !m_items.back().special && !m_items.back().intent && !m_items.back().link)
            m_items.back().text += t;
        else
            m_items.push_back({t, {}, std::nullopt, false});
    }

    int addSpecial(const QString &t, InlineIntents intent = {}, std::optional<QUrl> link = std::nullopt)
    {
        m_items.push_back({t, intent, std::move(link), true});
        return int(m_items.size()) - 1;
    }

    // The start of the text reads as a line break, and so as whitespace; scalarAt does the same
    // for the end. That lets a mark at the very edge open or close. Surrogate pairs are joined so
    // that the whole character is classified.
    char32_t scalarBefore(qsizetype pos) const
    {
        if (pos <= 0)
            return U'\n';
        const QChar c = m_s.at(pos - 1);
        if (c.isLowSurrogate() && pos >= 2 && m_s.at(pos - 2).isHighSurrogate())
            return QChar::surrogateToUcs4(m_s.at(pos - 2), c);
        return c.unicode();
    }

    char32_t scalarAt(qsizetype pos) const
    {
        if (pos >= m_s.size())
            return U'\n';
        const QChar c = m_s.at(pos);
        if (c.isHighSurrogate() && pos + 1 < m_s.size() && m_s.at(pos + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_s.at(pos + 1));
        return c.unicode();
    }

    // How many times `ch` repeats from `at` on.
    qsizetype runLength(qsizetype at, QChar ch) const
    {
        qsizetype len = 0;
        while (at + len < m_s.size() && m_s.at(at + len) == ch)
            ++len;
        return len;
    }

    void codeSpan()
    {
        const qsizetype n = m_s.size();
        const qsizetype open = runLength(m_pos, u'`');
        // Without a run of the same length further on there is no closer: say so at once
        // rather than scanning the rest of the text for every opener.
        if (!m_lastRun) {
            m_lastRun.emplace();
            for (qsizetype k = 0; k < n;) {
                if (m_s.at(k) != u'`') {
                    ++k;
                    continue;
                }
                const qsizetype len = runLength(k, u'`');
                // A later run of the same length overwrites the earlier one, so the last start
                // remains for each length.
                m_lastRun->insert(len, k);
                k += len;
            }
        }
        qsizetype j = m_pos + open;
        if (m_lastRun->value(open, -1) < j)
            j = n;
        while (j < n) {
            if (m_s.at(j) != u'`') {
                ++j;
                continue;
            }
            const qsizetype close = runLength(j, u'`');
            // Only a run of exactly the opener's length closes; others are stepped over whole and
            // become content. "`a ``b`" is one span holding "a ``b".
            if (close == open) {
                QString content = m_s.mid(m_pos + open, j - m_pos - open);
                content.replace(u'\n', u' ');
                // One space is taken off each side so that code can begin or end with a backtick:
                // "`` `a` ``" gives "`a`". Content that is all spaces is left alone.
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                    && !std::all_of(content.begin(), content.end(), [](QChar c) { return c == u' '; }))
                    content = content.mid(1, content.size() - 2);
                addSpecial(content, InlineIntent::code);
                m_pos = j + close;
                return;
            }
            j += close;
        }
        // With no closer, the whole run becomes text in one step, so its tail cannot be tried
        // again as a shorter opener.
        addText(m_s.mid(m_pos, open));
        m_pos += open;
    }

    void delimiterRun(QChar ch)
    {
        const qsizetype len = runLength(m_pos, ch);
        const char32_t before = scalarBefore(m_pos);
        const char32_t after = scalarAt(m_pos + len);
        const bool wsBefore = isUnicodeWhitespace(before);
        const bool wsAfter = isUnicodeWhitespace(after);
        const bool punctBefore = isUnicodePunctuation(before);
        const bool punctAfter = isUnicodePunctuation(after);
        // A run can open when text follows it closely and close when text precedes it closely. The
        // asterisk in "5 * 3" has a space on both sides and does neither. Next to punctuation, the
        // other side must be whitespace or punctuation too.
        const bool left = !wsAfter && (!punctAfter || wsBefore || punctBefore);
        const bool right = !wsBefore && (!punctBefore || wsAfter || punctAfter);
        bool canOpen = left;
        bool canClose = right;
        if (ch == u'_') {
            // An underscore between letters could do both, and here that rules out both, so
            // "snake_case" stays as written; asterisks have no such limit.
            canOpen = left && (!right || punctBefore);
            canClose = right && (!left || punctAfter);
        }
        const int item = addSpecial(m_s.mid(m_pos, len));
        // Strikethrough takes runs of one or two tildes only.
        if ((canOpen || canClose) && !(ch == u'~' && len > 2))
            m_delimiters.push_back({item, ch, int(len), int(len), canOpen, canClose, m_nextSeq++,
                                    long(m_delimiters.size()) - 1});
        m_pos += len;
    }

    void openBracket(bool image, int length)
    {
        if (m_brackets.size() >= kMaxBrackets) {
            addText(m_s.mid(m_pos, length));
            m_pos += length;
            return;
        }
        const int item = addSpecial(m_s.mid(m_pos, length));
        // m_nextSeq is the number the next delimiter will get, so everything numbered from it on
        // lies after this bracket.
        m_brackets.push_back({item, image, m_links, m_nextSeq});
        m_pos += length;
    }

    void closeBracket()
    {
        ++m_pos;
        if (m_brackets.empty()) {
            addText(u"]"_s);
            return;
        }
        const Bracket bracket = m_brackets.back();
        // A link closed since this bracket opened, so the bracket cannot become a link itself. In
        // "[a [b](u) c](v)" only "b" is linked and the outer brackets stay as text. Images are
        // exempt.
        if (!bracket.image && bracket.links != m_links) {
            m_brackets.pop_back();
            addText(u"]"_s);
            return;
        }
        // On failure the position still stands just after "]", so what follows is read as ordinary
        // text, and the opening bracket's item keeps its "[" or "![".
        const auto destination = inlineLinkTail();
        if (!destination) {
            m_brackets.pop_back();
            addText(u"]"_s);
            return;
        }
        // Pairs and removes the delimiters inside the brackets before the rest of the line is
        // read, so none can match across the link's edge. In "*[a*](u)" both asterisks stay as
        // text.
        processEmphasis(bracket.delimiterSeq);
        // Removes the opening mark from the output. For an image nothing more is done: its
        // description remains as text and the destination is not used.
        m_items[bracket.item].text.clear();
        if (!bracket.image) {
            const QUrl url(*destination);
            for (size_t k = size_t(bracket.item) + 1; k < m_items.size(); ++k)
                m_items[k].link = url;
            // Links do not contain links: every bracket still open becomes inactive.
            ++m_links;
        }
        m_brackets.pop_back();
    }

    // "(destination "title")" at the position: the destination, with the position moved past it.
    std::optional<QString> inlineLinkTail()
    {
        // Works on its own position `p` and writes m_pos only on success, so the caller can fall
        // back to plain text. Empty parentheses give an empty destination, not a failure;
        // findLinks later drops that link for want of a scheme.
        const qsizetype n = m_s.size();
        qsizetype p = m_pos;
        if (p >= n || m_s.at(p) != u'(')
            return std::nullopt;
        ++p;
        auto skipSpace = [&] {
            bool newline = false;
            while (p < n && (m_s.at(p) == u' ' || m_s.at(p) == u'\t' || (m_s.at(p) == u'\n' && !newline))) {
                newline = newline || m_s.at(p) == u'\n';
                ++p;
            }
        };
        skipSpace();
        QString dest;
        // The form in angle brackets may contain spaces and unbalanced parentheses; a line break
        // or another "<" spoils it.
        if (p < n && m_s.at(p) == u'<') {
            qsizetype q = p + 1;
            while (q < n && m_s.at(q) != u'>' && m_s.at(q) != u'<' && m_s.at(q) != u'\n') {
                if (m_s.at(q) == u'\\' && q + 1 < n && isAsciiPunctuation(m_s.at(q + 1)))
                    ++q;
                ++q;
            }
            if (q >= n || m_s.at(q) != u'>')
                return std::nullopt;
            dest = m_s.mid(p + 1, q - p - 1);
            p = q + 1;
        } else {
            qsizetype q = p;
            int depth = 0;
            while (q < n) {
                const QChar c = m_s.at(q);
                if (c == u'\\' && q + 1 < n && isAsciiPunctuation(m_s.at(q + 1))) {
                    q += 2;
                    continue;
                }
                if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
                    break;
                // Balanced parentheses belong to the destination, and the first ")" at depth 0
                // ends it: from "(x_(y))" comes "x_(y)".
                if (c == u'(') {
                    if (++depth > kMaxParentheses)
                        return std::nullopt;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                ++q;
            }
            if (depth != 0)
                return std::nullopt;
            dest = m_s.mid(p, q - p);
            p = q;
        }
        const qsizetype beforeSpace = p;
        skipSpace();
        // A title needs whitespace before it. It is checked for a proper end and then skipped, as
        // only the destination is returned.
        if (p < n && p > beforeSpace && (m_s.at(p) == u'"' || m_s.at(p) == u'\'' || m_s.at(p) == u'(')) {
            const QChar close = m_s.at(p) == u'(' ? u')' : m_s.at(p);
            qsizetype q = p + 1;
            while (q < n && m_s.at(q) != close) {
                if (m_s.at(q) == u'\\' && q + 1 < n && isAsciiPunctuation(m_s.at(q + 1)))
                    ++q;
                else if (close == u')' && m_s.at(q) == u'(')
                    return std::nullopt;
                ++q;
            }
            if (q >= n)
                return std::nullopt;
            p = q + 1;
            skipSpace();
        }
        if (p >= n || m_s.at(p) != u')')
            return std::nullopt;
        m_pos = p + 1;
        // Unescaping waits until the end has been found, so a ")" written as "\)" or "&#41;"
        // becomes part of the destination instead of closing it.
        return unescape(dest);
    }

    bool autolink()
    {
        static const QRegularExpression uri(u"<([A-Za-z][A-Za-z0-9+.\\-]{1,31}:[^\\x00-\\x20<>]*)>"_s);
        static const QRegularExpression email(
            u"<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~\\-]+@[a-zA-Z0-9](?:[a-zA-Z0-9\\-]{0,61}[a-zA-Z0-9])?"
            "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9\\-]{0,61}[a-zA-Z0-9])?)*)>"_s);
        // An autolink holds no space, control or "<": look no further than where one could end.
        const qsizetype n = m_s.size();
        qsizetype j = m_pos + 1;
        while (j < n && m_s.at(j) != u'<' && m_s.at(j) != u'>' && m_s.at(j).unicode() > 0x20)
            ++j;
        if (j >= n || m_s.at(j) != u'>')
            return false;
        // Only this short piece is given to the expressions. "<b>" reaches them but has neither a
        // scheme nor an "@", so it is left as text.
        const QString candidate = m_s.mid(m_pos, j - m_pos + 1);
        auto m = uri.match(candidate, 0, QRegularExpression::NormalMatch,
                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            addSpecial(m.captured(1), {}, QUrl(m.captured(1)));
            m_pos += m.capturedLength(0);
            return true;
        }
        m = email.match(candidate, 0, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            // The scheme is added to the link only; the text shown is the address as written.
            addSpecial(m.captured(1), {}, QUrl("mailto:"_L1 + m.captured(1)));
            m_pos += m.capturedLength(0);
            return true;
        }
        return false;
    }

    // The nearest delimiter at or before `j` that is not gone, or one below `bottom`. The
    // links past gone delimiters are shortened on the way, so that each is walked over once.
    long live(long j, long bottom)
    {
        long root = j;
        while (root >= bottom && m_delimiters[size_t(root)].gone)
            root = m_delimiters[size_t(root)].prev;
        // Points each skipped entry straight at the result. If 5, 4 and 3 are gone and 2 is not,
        // all three now lead to 2, and the next search from 5 takes one step. A result below
        // `bottom` means there is none left in range.
        while (j >= bottom && j != root) {
            const long next = m_delimiters[size_t(j)].prev;
            m_delimiters[size_t(j)].prev = root;
            j = next;
        }
        return root;
    }

    // The delimiter algorithm of CommonMark over the delimiters from `bottomSeq` on. Spent
    // delimiters are marked, not erased one by one, so long lines stay linear.
    void processEmphasis(int bottomSeq)
    {
        const size_t bottom = size_t(std::lower_bound(m_delimiters.begin(), m_delimiters.end(), bottomSeq,
                                                      [](const Delimiter &d, int seq) { return d.seq < seq; })
                                     - m_delimiters.begin());
        // For each kind of closer, the sequence number below which an earlier search found no
        // opener. The key holds what the matching rules look at in the closer: its character,
        // whether it can also open, and its length. Later closers of that kind stop there, which
        // avoids repeated full searches.
        std::map<std::tuple<char16_t, bool, int>, int> openersBottom;
        size_t ci = bottom;
        while (ci < m_delimiters.size()) {
            // This reference and `opener` below stay valid because nothing is added to or erased
            // from m_delimiters until the loop is over.
            Delimiter &closer = m_delimiters[ci];
            if (closer.gone || !closer.canClose) {
                ++ci;
                continue;
            }
            const char16_t ch = closer.ch.unicode();
            const auto key = std::tuple{ch, closer.canOpen, ch == u'~' ? closer.count : closer.original % 3};
            const auto found = openersBottom.find(key);
            const int floorSeq = found == openersBottom.end() ? bottomSeq : std::max(bottomSeq, found->second);
            long oi = -1;
            for (long j = live(long(ci) - 1, long(bottom)); j >= long(bottom) && m_delimiters[size_t(j)].seq >= floorSeq;
                 j = live(m_delimiters[size_t(j)].prev, long(bottom))) {
                const Delimiter &o = m_delimiters[size_t(j)];
                if (o.ch != closer.ch || !o.canOpen)
                    continue;
                if (ch == u'~') {
                    if (o.count != closer.count)
                        continue;
                } else if ((o.canClose || closer.canOpen) && (o.original + closer.original) % 3 == 0
                           && !(o.original % 3 == 0 && closer.original % 3 == 0)) {
                    continue;
                }
                oi = j;
                break;
            }
            if (oi < 0) {
                // The closer's own number, not the one after it, is stored, because a run that can
                // also open may still serve a later closer. One that cannot open is of no more use
                // and is dropped.
                openersBottom[key] = closer.seq;
                if (!closer.canOpen)
                    closer.gone = true;
                ++ci;
                continue;
            }
            Delimiter &opener = m_delimiters[size_t(oi)];
            // Two characters go at once if both sides have them, otherwise one. "***a***" takes
            // two rounds: bold with 2, then italics with the 1 left on each side. Tildes match
            // only at equal counts, so they are used up in one round.
            const int used = ch == u'~' ? closer.count : (closer.count >= 2 && opener.count >= 2 ? 2 : 1);
            const InlineIntent flag = ch == u'~' ? InlineIntent::strikethrough
                                      : used == 2 ? InlineIntent::stronglyEmphasized
                                                  : InlineIntent::emphasized;
            m_spans.push_back({opener.item + 1, closer.item, flag});
            // A run is all one character, so what is left of it is its first `count` ones.
            opener.count -= used;
            // Leftover characters stay visible: "**a*" pairs one asterisk, keeps 1 of the opener's
            // and shows "*" before an italic "a".
            m_items[size_t(opener.item)].keep = opener.count;
            closer.count -= used;
            m_items[size_t(closer.item)].keep = closer.count;
            // Delimiters inside the emphasis can no longer match anything outside it.
            for (long k = live(long(ci) - 1, long(bottom)); k > oi; k = live(m_delimiters[size_t(k)].prev, long(bottom)))
                m_delimiters[size_t(k)].gone = true;
            if (opener.count == 0)
                opener.gone = true;
            // `ci` moves on only once the closer is spent; until then the loop tries it again with
            // what it has left.
            if (closer.count == 0) {
                closer.gone = true;
                ++ci;
            }
        }
        // Entries from `bottom` on are finished, matched or not; their text lives on in m_items.
        // Those before `bottom` keep their indices, so delimiters outside the brackets can still
        // pair later.
        m_delimiters.erase(m_delimiters.begin() + long(bottom), m_delimiters.end());
    }

    const QString &m_s;
    qsizetype m_pos = 0;
    std::vector<Item> m_items;
    std::vector<Delimiter> m_delimiters;
    std::vector<Bracket> m_brackets;
    std::vector<Span> m_spans;
    int m_nextSeq = 0;
    int m_links = 0;
    // Where the last backtick run of each length starts; filled on the first code span.
    std::optional<QHash<qsizetype, qsizetype>> m_lastRun;
};

// Checks that each high surrogate is followed at once by a low one and that no low one stands
// alone. A valid pair is stepped over as a unit so its second half is not taken for a stray.
bool isWellFormed(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Gives nothing only for badly paired surrogates; unmatched marks are no failure, since the reader
// returns them as text.
std::optional<AttributedText> AgentText::readInline(const QString &text)
{
    if (!isWellFormed(text))
        return std::nullopt;
    return InlineReader(text).read();
}

} // namespace quorvel
