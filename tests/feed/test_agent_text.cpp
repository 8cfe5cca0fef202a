// The agent markdown parser: its own rules case by case, and the CommonMark examples of the
// constructs it reads.

#include "FeedTestHelpers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::test::dumpBlocks;
using quorvel::test::dumpRuns;

namespace {

// ---- CommonMark examples -------------------------------------------------------------

struct Example {
    // Position of the example in the file, starting at 1 and counted over every section. kMustPass
    // lists these numbers, so examples in untested sections must still be counted.
    int number = 0;
    QString section;
    QString markdown;
    QString html;
};

// Scans line by line and jumps over each example once it is collected. A file that cannot be
// opened gives an empty list, which commonMarkExamples turns into a skipped test, not a failure.
QList<Example> readExamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Later steps compare whole lines for equality, so a leftover carriage return would keep the
    // fences and the "." separator from being recognised.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The examples are fenced by exactly 32 backticks. Shorter fences inside an example are
    // therefore read as its content and do not end it.
    const QString fence = QString(32, u'`');
    const QStringList lines = text.split(u'\n');
    QList<Example> out;
    QString section;
    int number = 0;
    static const QRegularExpression header(QStringLiteral("^#{1,6} *(.*)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QStringLiteral("<!-- END TESTS -->")))
            break;
        if (line == fence + QStringLiteral(" example")) {
            Example ex;
            // Incremented before use, so the first example is number 1.
            ex.number = ++number;
            ex.section = section;
            qsizetype j = i + 1;
            QStringList md;
            // A line holding a single "." separates the markdown from its HTML. The bounds check
            // ends the loop when a file stops in the middle of an example.
            while (j < lines.size() && lines[j] != QStringLiteral("."))
                md << lines[j++];
            ++j;
            QStringList html;
            while (j < lines.size() && lines[j] != fence)
                html << lines[j++];
            // The CommonMark examples write tabs as arrows.
            ex.markdown = md.join(u'\n') + u'\n';
            ex.markdown.replace(QChar(0x2192), u'\t');
            ex.html = html.join(u'\n') + u'\n';
            ex.html.replace(QChar(0x2192), u'\t');
            // Joining no lines and adding a break would give "\n", the same as one blank line. An
            // example with no lines at all must be truly empty, while one blank line stays "\n".
            if (md.isEmpty())
                ex.markdown = QString();
            if (html.isEmpty())
                ex.html = QString();
            out << ex;
            // j stands on the closing fence and the loop's own increment steps past it. The
            // example's lines never reach the header match below, so a "# foo" inside an example
            // does not change the section.
            i = j;
            continue;
        }
        if (const auto m = header.match(line); m.hasMatch())
            section = m.captured(1);
    }
    return out;
}

// Decodes in one pass, so decoded output is not read again: "&amp;lt;" gives "&lt;" and not "<".
// Names other than these four and the numeric forms stay as they are written.
QString decodeHtmlText(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != u'&') {
            out += s.at(i);
            continue;
        }
        // Takes the nearest semicolon, however far away. In "a & b;" the name becomes " b", which
        // matches nothing, so the ampersand is kept and reading goes on with the very next
        // character.
        const qsizetype semi = s.indexOf(u';', i);
        if (semi < 0) {
            out += s.at(i);
            continue;
        }
        const QString name = s.mid(i + 1, semi - i - 1);
        QString value;
        if (name == QStringLiteral("amp"))
            value = QStringLiteral("&");
        else if (name == QStringLiteral("lt"))
            value = QStringLiteral("<");
        else if (name == QStringLiteral("gt"))
            value = QStringLiteral(">");
        else if (name == QStringLiteral("quot"))
            value = QStringLiteral("\"");
        else if (name.startsWith(u'#')) {
            bool ok = false;
            // Hexadecimal names drop two characters and decimal ones drop one: "#x22" reads "22"
            // in base 16 as 34, a double quote, and "#39" reads 39, an apostrophe.
            const uint code = name.startsWith(QStringLiteral("#x")) || name.startsWith(QStringLiteral("#X"))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok) {
                const char32_t c = char32_t(code);
                // Building from UCS-4 gives a surrogate pair for code points above U+FFFF, which a
                // single QChar could not hold.
                value = QString::fromUcs4(&c, 1);
            }
        }
        // Unknown names and numbers that failed to convert both arrive here with no value. Just
        // the ampersand is copied, and the rest of the name follows as ordinary characters.
        if (value.isEmpty()) {
            out += s.at(i);
            continue;
        }
        out += value;
        i = semi;
    }
    return out;
}

// A relative address such as "/rel" has an empty scheme and is refused too. This must follow the
// parser's own rule, or the link examples would stop agreeing.
bool allowedScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
           || scheme == QStringLiteral("mailto");
}

// The reference HTML as blocks of this parser's model: paragraphs, headings without their
// level, code blocks without their outer line breaks. Links whose scheme the parser does
// not keep lose their link; titles are not kept. Anything the model cannot hold (lists,
// quotes, images, raw HTML, hard breaks) gives nothing.
std::optional<QList<AgentText::Block>> htmlBlocks(const QString &html)
{
    // Captures the closing slash, the name and the attributes of a tag. The attributes need a
    // leading space, so the name is never cut short. A comment or a declaration does not match and
    // is handled as text.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z0-9]+)((?:\\s[^>]*)?)>"));
    static const QRegularExpression hrefAttr(QStringLiteral("href=\"([^\"]*)\""));
    static const QRegularExpression classAttr(QStringLiteral("class=\"language-([^\"]*)\""));
    QList<AgentText::Block> blocks;
    std::optional<AgentText::Block> current;
    bool inPre = false;
    InlineIntents intent;
    // One entry for each open link, in nesting order. A link with a refused scheme still takes an
    // entry, an empty one, so that its closing tag removes that entry and not an outer link's.
    QList<std::optional<QUrl>> links;
    qsizetype pos = 0;
    // Adds text to the open block and reports whether the model could hold it. Line breaks between
    // two blocks are accepted and dropped; any other text outside a block makes the whole
    // conversion give nothing.
    auto addText = [&](const QString &raw) {
        const QString text = decodeHtmlText(raw);
        if (!current) {
            if (text.trimmed().isEmpty())
                return true;
            return false;
        }
        // Code keeps its text without styling, so the current intent and links matter only in the
        // other branch.
        if (current->kind == AgentText::Block::Kind::code)
            current->code += text;
        else {
            std::optional<QUrl> link;
            // Runs through to the end of the list, so the innermost link that has an address wins.
            for (const auto &l : links)
                if (l)
                    link = l;
            current->styled.append(text, intent, link);
        }
        return true;
    };
    while (pos < html.size()) {
        const auto m = tag.match(html, pos);
        // Without a further tag the text runs to the end of the HTML. It is added first, and then
        // the loop stops.
        const qsizetype end = m.hasMatch() ? m.capturedStart() : html.size();
        if (end > pos && !addText(html.mid(pos, end - pos)))
            return std::nullopt;
        if (!m.hasMatch())
            break;
        pos = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attrs = m.captured(3);
        static const QRegularExpression headingTag(QStringLiteral("^h[1-6]$"));
        if (name == QStringLiteral("p") || headingTag.match(name).hasMatch()) {
            if (closing) {
                if (!current)
                    return std::nullopt;
                blocks << *current;
                current.reset();
            } else {
                // Blocks do not nest in this model, so a block tag inside an open block rejects
                // the example.
                if (current)
                    return std::nullopt;
                current = name == QStringLiteral("p") ? AgentText::Block::text({})
                                                      : AgentText::Block::heading({});
            }
        } else if (name == QStringLiteral("pre")) {
            if (closing) {
                if (!current || !inPre)
                    return std::nullopt;
                current->code = current->code;
                QString code = current->code;
                // The HTML has a line break before the closing tag that the parser's code does not
                // have. Blank lines at either end go as well, while inner ones stay:
                // "\n\na\n\nb\n" becomes "a\n\nb".
                while (code.startsWith(u'\n'))
                    code.remove(0, 1);
                while (code.endsWith(u'\n'))
                    code.chop(1);
                current->code = code;
                blocks << *current;
                current.reset();
                inPre = false;
            } else {
                if (current)
                    return std::nullopt;
                // Starts without a language, because that is written on the code tag inside the
                // pre tag and is filled in when that tag is read.
                current = AgentText::Block::makeCode({}, std::nullopt);
                inPre = true;
            }
        } else if (name == QStringLiteral("code")) {
            // Inside pre the code tag is part of the block and carries at most the language.
            // Elsewhere it is a code span and sets a flag on the text that follows. current is set
            // whenever inPre is, so it can be used here unchecked.
            if (inPre) {
                if (!closing) {
                    if (const auto c = classAttr.match(attrs); c.hasMatch())
                        current->language = decodeHtmlText(c.captured(1));
                }
            } else if (closing) {
                intent &= ~InlineIntents(InlineIntent::code);
            } else {
                intent |= InlineIntent::code;
            }
        } else if (name == QStringLiteral("em") || name == QStringLiteral("strong")
                   || name == QStringLiteral("del")) {
            const InlineIntent flag = name == QStringLiteral("em")       ? InlineIntent::emphasized
                                      : name == QStringLiteral("strong") ? InlineIntent::stronglyEmphasized
                                                                         : InlineIntent::strikethrough;
            // Nested emphasis of one kind stays one flag; count the depth to close correctly.
            static thread_local QHash<int, int> depth;
            const int key = int(flag);
            if (closing) {
                if (--depth[key] <= 0) {
                    depth[key] = 0;
                    intent &= ~InlineIntents(flag);
                }
            } else {
                ++depth[key];
                intent |= flag;
            }
        } else if (name == QStringLiteral("a")) {
            if (closing) {
                if (links.isEmpty())
                    return std::nullopt;
                links.removeLast();
            } else {
                const auto h = hrefAttr.match(attrs);
                if (!h.hasMatch())
                    return std::nullopt;
                const QUrl url(decodeHtmlText(h.captured(1)));
                // A refused scheme pushes an empty entry: the link's text is kept without an
                // address, as the parser does it.
                links << (allowedScheme(url) ? std::optional(url) : std::nullopt);
            }
        } else {
            // One unknown tag, such as ul, img or br, rejects the whole example, so a partly
            // converted one is never compared.
            return std::nullopt;
        }
    }
    // A block left open at the end means the HTML was not fully understood, so no partial list is
    // returned.
    if (current)
        return std::nullopt;
    return blocks;
}

// Links compared by their encoded form, so percent-encoding differences do not count.
QList<AgentText::Block> normalisedLinks(QList<AgentText::Block> blocks)
{
    // The list was passed by value, so this changes a copy. Both sides of a comparison must go
    // through here, or two spellings of one address could count as different.
    for (auto &b : blocks)
        for (auto &r : b.styled.runs)
            if (r.link)
                r.link = QUrl::fromEncoded(r.link->toEncoded());
    return blocks;
}

// Matched exactly against the section headings of the examples file. A heading that is spelled
// differently there would drop its examples from the count without an error.
const QSet<QString> kSupportedSections = {
    QStringLiteral("ATX headings"),  QStringLiteral("Fenced code blocks"),
    QStringLiteral("Code spans"),    QStringLiteral("Emphasis and strong emphasis"),
    QStringLiteral("Links"),         QStringLiteral("Autolinks"),
};

// Examples on which the parser's own rules agree with CommonMark. The others differ on
// purpose: headings keep closing hashes and need a space after the marks, lines stay as the
// agent broke them (indentation and trailing spaces kept), fences may be indented any amount
// and drop outer blank lines, no block quotes, lists, setext headings, reference links,
// images or raw HTML, and links keep only the http, https and mailto schemes.
const QSet<int> kMustPass = {
#include "commonmark_must_pass.inc"
};

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a slot named with
// "_data" before its partner to fill the table of rows. A test that is not declared as a slot here
// does not run.
class TestAgentText : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fenceInfo_data();
    void fenceInfo();
    void tableRows_data();
    void tableRows();
    void links();
    void emptyCellsStayAligned();
    void malformedInlineFallsBackToPlain();
    void addresses_data();
    void addresses();
    void longInputs_data();
    void longInputs();
    void wideTableKeepsItsFirstColumns();
    void deepNestingReadsAsText();
    void commonMarkExamples();
};

// Expected values use the dump notation: T is text, H a heading, C a code block with language and
// code, TB a table with alignments, header and rows. Blocks are joined by " ## ", runs appear as
// {e:...}, {s:...}, {x:...} or {c:...}, and links as <address|text>.
void TestAgentText::parse_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("only whitespace") << " \n\t\n  \n" << "";
    QTest::newRow("plain paragraph") << "hello world" << "T:hello world";
    QTest::newRow("two line paragraph keeps break") << "one\ntwo" << "T:one\ntwo";
    // The indentation before the first line goes, while later lines keep theirs, so relative
    // indentation inside a paragraph survives.
    QTest::newRow("continuation keeps indentation") << "  one\n    two" << "T:one\n    two";
    QTest::newRow("blank line splits paragraphs") << "one\n\ntwo" << "T:one ## T:two";
    QTest::newRow("fenced with language") << "```swift\nlet x = 1\n```" << "C:swift:let x = 1";
    QTest::newRow("language is first word") << "```js extra words\nx\n```" << "C:js:x";
    QTest::newRow("no language") << "```\nx\n```" << "C::x";
    // A closing fence must be at least as long as the opening one. With four tildes open, the line
    // of three is code and the line of five closes the block.
    QTest::newRow("tilde fence not closed by shorter")
        << "~~~~\na\n~~~\nb\n~~~~~\nafter" << "C::a\n~~~\nb ## T:after";
    QTest::newRow("two backticks no fence") << "``\nx" << "T:``\nx";
    // Backticks after an opening run of backticks could belong to a code span, so the line is no
    // fence. Tildes have no such conflict, and the next row allows it.
    QTest::newRow("backtick info with backtick no fence") << "```a`b\nx" << "T:```a`b\nx";
    QTest::newRow("tilde info may hold backtick") << "~~~a`b c\nx\n~~~" << "C:a`b:x";
    QTest::newRow("indented fences") << "   ```py\n  indented\n      ```" << "C:py:  indented";
    QTest::newRow("outer blank lines dropped, inner kept")
        << "```\n\n\na\n\nb\n\n```" << "C::a\n\nb";
    // A closing fence may have nothing but blanks after it. The line with a word stays in the
    // code, and the last line closes the block.
    QTest::newRow("closing fence with word is code") << "```\na\n``` no\n```" << "C::a\n``` no";
    QTest::newRow("unclosed fence takes the rest") << "text\n```\na\nb" << "T:text ## C::a\nb";
    // A fence with no lines after it still gives a code block, with no language and no code.
    QTest::newRow("fence on last line") << "text\n```" << "T:text ## C::";
    QTest::newRow("one hash heading") << "# Title" << "H:Title";
    QTest::newRow("six hash heading") << "###### Title" << "H:Title";
    QTest::newRow("seven hashes") << "####### Title" << "T:####### Title";
    QTest::newRow("hash then word") << "#Title" << "T:#Title";
    QTest::newRow("hash alone") << "#" << "T:#";
    QTest::newRow("indented heading") << "   ## Title" << "H:Title";
    QTest::newRow("closing hashes kept") << "## Title ##" << "H:Title ##";
    QTest::newRow("heading with inline") << "# A *b* `c`" << "H:A {e:b} {c:c}";
    // A line that is bold from end to end becomes a heading and loses the strong flag. The next
    // two rows show that text after it, even a single colon, keeps it a paragraph.
    QTest::newRow("bold line is heading") << "**Summary**" << "H:Summary";
    QTest::newRow("bold part then text") << "**Summary** here" << "T:{s:Summary} here";
    QTest::newRow("bold then colon") << "**Summary**:" << "T:{s:Summary}:";
    QTest::newRow("bold line splits paragraph")
        << "one\n**Two**\nthree" << "T:one ## H:Two ## T:three";
    // Only the strong part is used up by the heading, so the emphasis stays on its run.
    QTest::newRow("bold italic line keeps italic")
        << "***Both***" << "H:{e:Both}";
    // The marks vanish and leave an empty line, but the paragraph goes on: the result is one block
    // and not two, unlike a truly blank line.
    QTest::newRow("hash with blanks inside paragraph")
        << "one\n#  \nthree" << "T:one\n\nthree";
    // The three marker characters all turn into a bullet with two spaces, and the items stay lines
    // of one text block. Numbered items are left as typed.
    QTest::newRow("list markers")
        << "- a\n* b\n+ c" << "T:•  a\n•  b\n•  c";
    QTest::newRow("nested list keeps indentation") << "- a\n  - b" << "T:•  a\n  •  b";
    QTest::newRow("ordered list as typed") << "1. one\n2. two" << "T:1. one\n2. two";
    QTest::newRow("list item inline") << "- **bold** item" << "T:•  {s:bold} item";
    QTest::newRow("emphasis and strong")
        << "a *b* __c__ ~~d~~ `e`" << "T:a {e:b} {s:c} {x:d} {c:e}";
    QTest::newRow("escaped star stays") << "\\*not\\*" << "T:*not*";
    QTest::newRow("unclosed emphasis as typed") << "a *b" << "T:a *b";
    QTest::newRow("intraword underscore") << "snake_case_name" << "T:snake_case_name";
    // In the dump "l" is leading, "t" trailing and "c" centred. The last row has one cell under
    // two columns and is filled up with an empty one, hence the bar after "one".
    QTest::newRow("table with outer pipes")
        << "| A | B |\n|:--|--:|\n| one |" << "TB:l,t:A|B;one|";
    QTest::newRow("long row is cut") << "| A | B |\n|---|---|\n|1|2|3|" << "TB:l,l:A|B;1|2";
    QTest::newRow("table without outer pipes") << "A | B\n--- | :-:\nx | y" << "TB:l,c:A|B;x|y";
    // Without a pipe the second line is no delimiter row, even though the line above could be a
    // header. The next row needs as many delimiter cells as header cells: three against two makes
    // no table.
    QTest::newRow("dash-only delimiter is no table") << "A | B\n---" << "T:A | B\n---";
    QTest::newRow("count mismatch is no table") << "| A | B |\n|---|---|---|"
                                                << "T:| A | B |\n|---|---|---|";
    QTest::newRow("centred single column") << "| A |\n|:-:|" << "TB:c:A";
    // A delimiter cell needs at least one dash; colons alone, as here and in the next row, do not
    // make one.
    QTest::newRow("lone colon no delimiter") << "| A |\n|:|" << "T:| A |\n|:|";
    QTest::newRow("two colons no delimiter") << "| A |\n|::|" << "T:| A |\n|::|";
    // An escaped pipe is cell text. At the end of the last row it is not the outer pipe either, so
    // the second cell reads "y |".
    QTest::newRow("escaped pipe") << "| a \\| b | c |\n|---|---|\n| x | y \\|"
                                  << "TB:l,l:a | b|c;x|y |";
    QTest::newRow("table ends at text line")
        << "|A|\n|-|\n|1|\nafter" << "TB:l:A;1 ## T:after";
    // A lone pipe counts as a row with no cells, which is then filled up to the header's two
    // columns.
    QTest::newRow("lone pipe is an empty row") << "|A|B|\n|-|-|\n|" << "TB:l,l:A|B;|";
    QTest::newRow("table header inline") << "| *A* | `b` |\n|---|---|" << "TB:l,l:{e:A}|{c:b}";
    QTest::newRow("table then blank then text")
        << "|A|\n|-|\n\ntext" << "TB:l:A ## T:text";
    QTest::newRow("heading then paragraph then code")
        << "## Plan\nDo it:\n```sh\nmake\n```" << "H:Plan ## T:Do it: ## C:sh:make";
}

// Each row is compared as one string, so the number, order and kind of the blocks and the styling
// of their runs are all checked together.
void TestAgentText::parse()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QCOMPARE(dumpBlocks(AgentText::parse(markdown)), expected);
}

// For lines that are no fence the marker and language columns are unused, because fenceInfo checks
// them only when a fence was found.
void TestAgentText::fenceInfo_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isFence");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("language");

    QTest::newRow("three backticks") << "```" << true << "```" << "";
    QTest::newRow("word") << "```rust" << true << "```" << "rust";
    QTest::newRow("spaces before word") << "```   rust   x" << true << "```" << "rust";
    QTest::newRow("four tildes") << "~~~~" << true << "~~~~" << "";
    QTest::newRow("indented") << "      ```c" << true << "```" << "c";
    QTest::newRow("two") << "``" << false << "" << "";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("text") << "text" << false << "" << "";
    QTest::newRow("backtick in info") << "``` a`" << false << "" << "";
}

void TestAgentText::fenceInfo()
{
    QFETCH(QString, line);
    QFETCH(bool, isFence);
    QFETCH(QString, marker);
    QFETCH(QString, language);
    const auto f = AgentText::fence(line);
    QCOMPARE(bool(f), isFence);
    if (f) {
        QCOMPARE(f->marker, marker);
        QCOMPARE(f->language.value_or(QString()), language);
        // The line above treats a missing language and an empty one alike. This one tells them
        // apart: a fence without a word must give no language, not an empty string.
        QCOMPARE(bool(f->language), !language.isEmpty());
    }
}

// tableCells sees one line and knows no header, so the rows here are neither filled up nor cut.
// That is seen in the tests that parse whole tables.
void TestAgentText::tableRows_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isRow");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("no pipe") << "text" << false << QStringList{};
    QTest::newRow("lone pipe") << "|" << true << QStringList{};
    QTest::newRow("outer pipes") << "| a | b |" << true << QStringList{"a", "b"};
    QTest::newRow("no outer pipes") << "a|b" << true << QStringList{"a", "b"};
    QTest::newRow("escaped pipe at end keeps last cell") << "| a | b \\|" << true
                                                        << QStringList{"a", "b |"};
    // Splitting resolves only the escaped pipe. Other escapes must stay in the cell text, since
    // cells may hold inline markup and a star freed too early could be taken for emphasis.
    QTest::newRow("other escapes stay") << "| \\* | \\\\ |" << true << QStringList{"\\*", "\\\\"};
    QTest::newRow("trailing backslash") << "a | b\\" << true << QStringList{"a", "b\\"};
}

void TestAgentText::tableRows()
{
    QFETCH(QString, line);
    QFETCH(bool, isRow);
    QFETCH(QStringList, cells);
    const auto got = AgentText::tableCells(line);
    QCOMPARE(bool(got), isRow);
    if (got)
        QCOMPARE(*got, cells);
}

void TestAgentText::links()
{
    // Only http, https and mailto stay links; the text of others stays as text.
    QCOMPARE(dumpBlocks(AgentText::parse("[a](https://x.org/) [b](javascript:alert(1)) [c](/rel) "
                                         "[d](mailto:me@x.org) [e](file:///etc/passwd)")),
             QStringLiteral("T:<https://x.org/|a> b c <mailto:me@x.org|d> e"));
    // A mailto link keeps only its subject and body: no file is attached, no one added.
    QCOMPARE(dumpBlocks(AgentText::parse("[d](mailto:me@x.org?subject=Hi&attach=/etc/passwd&bcc=eve@x.org&body=Yo)")),
             QStringLiteral("T:<mailto:me@x.org?subject=Hi&body=Yo|d>"));
    // An address inside a code span becomes a link; in plain text it stays as it reads.
    QCOMPARE(dumpBlocks(AgentText::parse("see `https://x.org/a` and https://y.org")),
             QStringLiteral("T:see <https://x.org/a|{c:https://x.org/a}> and https://y.org"));
    QCOMPARE(dumpBlocks(AgentText::parse("`open www.x.org now`")),
             QStringLiteral("T:{c:open }<http://www.x.org|{c:www.x.org}>{c: now}"));
    // Autolinks follow the same scheme rule.
    QCOMPARE(dumpBlocks(AgentText::parse("<https://x.org> <ftp://x.org> <me@x.org>")),
             QStringLiteral("T:<https://x.org|https://x.org> ftp://x.org <mailto:me@x.org|me@x.org>"));
    // Emphasis inside a link stays on its runs.
    QCOMPARE(dumpBlocks(AgentText::parse("[a *b*](http://x.org)")),
             QStringLiteral("T:<http://x.org|a ><http://x.org|{e:b}>"));
}

void TestAgentText::emptyCellsStayAligned()
{
    // The rows have one, three and four cells: "|1|" is filled up, "||2|" has an empty first and
    // last cell, and the last is cut to three. The check on column 1 shows that the empty first
    // cell did not shift the "2" to the left.
    const auto blocks = AgentText::parse("|a|b|c|\n|-|-|-|\n|1|\n||2|\n|1|2|3|4|");
    QCOMPARE(blocks.size(), 1);
    const auto &t = blocks.first().table;
    QCOMPARE(t.header.size(), 3);
    QCOMPARE(t.aligns.size(), 3);
    QCOMPARE(t.rows.size(), 3);
    for (const auto &row : t.rows)
        QCOMPARE(row.size(), 3);
    QCOMPARE(dumpRuns(t.rows[1][1]), QStringLiteral("2"));
}

void TestAgentText::malformedInlineFallsBackToPlain()
{
    // Text that is not well-formed UTF-16 is refused by the reader and shown as typed.
    QString broken = QStringLiteral("*a* ");
    // A high surrogate with no low surrogate after it is what makes the string malformed.
    broken += QChar(0xD800);
    QVERIFY(!AgentText::readInline(broken));
    const auto blocks = AgentText::parse(broken);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().styled.runs.size(), 1);
    QCOMPARE(blocks.first().styled.string(), broken);
    // The well-formed "*a*" in front is not emphasised either: the fallback covers the whole text,
    // not just the part that cannot be read.
    QVERIFY(!blocks.first().styled.runs.first().intent);
}

// Each row lists the exact pieces of the text that must be found, in order. An empty list means
// that nothing may be taken for an address.
void TestAgentText::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("sentence end") << "see https://x.org/a." << QStringList{"https://x.org/a"};
    QTest::newRow("comma colon question")
        << "https://a.org, https://b.org: https://c.org?" << QStringList{"https://a.org", "https://b.org", "https://c.org"};
    // A closing parenthesis belongs to the address when its opening one is inside it too. In the
    // next row the opening one stands before the address, so the last character is left out.
    QTest::newRow("balanced parens kept") << "https://x.org/wiki/A_(b)" << QStringList{"https://x.org/wiki/A_(b)"};
    QTest::newRow("outer paren dropped") << "(https://x.org/a)" << QStringList{"https://x.org/a"};
    QTest::newRow("inside a word") << "xhttps://x.org" << QStringList{};
    // The dot before "www" makes it the middle of a longer name, so no address starts there; after
    // a space it does.
    QTest::newRow("www after dot") << "a.www.x.org" << QStringList{};
    QTest::newRow("www after space") << "go www.x.org" << QStringList{"www.x.org"};
    QTest::newRow("capitals") << "HTTPS://X.org" << QStringList{"HTTPS://X.org"};
    QTest::newRow("prefix at end") << "https://" << QStringList{};
    QTest::newRow("prefix then hyphen") << "https://-x" << QStringList{};
    QTest::newRow("box drawing ends") << QString::fromUtf8("https://x.org\u2502") << QStringList{"https://x.org"};
    QTest::newRow("quote ends") << "\"https://x.org\"" << QStringList{"https://x.org"};
}

void TestAgentText::addresses()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QStringList got;
    // The range is half open, end being one past the last character, while mid takes a length.
    for (const auto &f : AgentText::findAddresses(text))
        got << text.mid(f.start, f.end - f.start);
    QCOMPARE(got, found);
}

// Inputs whose reading once grew with the square of their length: each is long enough that
// the old reading would not finish within the test's time, and keeps its meaning.
void TestAgentText::longInputs_data()
{
    // The last three columns count characters, not runs, so a row does not depend on how the
    // parser splits its text.
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("emphasized");
    QTest::addColumn<qsizetype>("code");
    QTest::addColumn<qsizetype>("linked");

    const auto rep = [](const char *s, qsizetype k) { return QString::fromUtf8(s).repeated(k); };
    {
        // 250,000 openers are followed by as many closers, so the emphasis nests that deep. The
        // text is 500,000 times "a " without the last space, 999,999 characters, and all of them
        // are emphasised.
        const qsizetype k = 250000;
        const QString text = rep("a ", 2 * k).trimmed();
        QTest::newRow("nested emphasis") << rep("*a ", k) + rep("a* ", k) << text << text.size() << qsizetype(0)
                                         << qsizetype(0);
    }
    {
        // A single run of 300,000 stars has to close as many separate openers, one star for each.
        const qsizetype k = 300000;
        const QString text = rep("a ", k) + u'b';
        QTest::newRow("one closing run for many openers")
            << rep("*a ", k) + u'b' + QString(k, u'*') << text << text.size() << qsizetype(0) << qsizetype(0);
    }
    {
        // The pairs of underscores in the middle are already matched when the outer stars look for
        // their partners. Everything but the leading "x " is emphasised, hence the size less 2.
        const qsizetype k = 100000;
        const QString text = (u"x "_s + rep("a ", k) + rep("b ", k) + rep("a ", k)).trimmed();
        QTest::newRow("spent delimiters between opener and closer")
            << u"x "_s + rep("*a ", k) + rep("_b_ ", k) + rep("a* ", k) << text << text.size() - 2 << qsizetype(0)
            << qsizetype(0);
    }
    {
        // No destination is ever closed, so every bracket stays text and the output equals the
        // input.
        const QString markdown = rep("[](a", 300000);
        QTest::newRow("unclosed link destinations") << markdown << markdown << qsizetype(0) << qsizetype(0)
                                                    << qsizetype(0);
    }
    {
        // The parentheses have no opening partner in the address, so none belongs to it. All
        // 1,000,012 characters are code, but only the 12 of the address are linked.
        const QString address = u"https://a.b/"_s;
        const QString text = address + QString(1000000, u')');
        QTest::newRow("closing parentheses after an address in code")
            << u'`' + text + u'`' << text << qsizetype(0) << text.size() << address.size();
    }
    {
        const QString text = rep("http://a^", 100000);
        QTest::newRow("rejected addresses in code") << u'`' + text + u'`' << text << qsizetype(0) << text.size()
                                                    << qsizetype(0);
    }
    {
        // Each run length from 1 to 1400 occurs once, and a code span needs a closing run of equal
        // length, so nothing closes. The string starts with a single backtick, so it is no fence
        // either.
        QString markdown;
        for (int len = 1; len <= 1400; ++len)
            markdown += QString(len, u'`') + u'a';
        QTest::newRow("backtick runs that close nothing") << markdown << markdown << qsizetype(0) << qsizetype(0)
                                                          << qsizetype(0);
    }
}

void TestAgentText::longInputs()
{
    QFETCH(QString, markdown);
    QFETCH(QString, text);
    QFETCH(qsizetype, emphasized);
    QFETCH(qsizetype, code);
    QFETCH(qsizetype, linked);
    const auto blocks = AgentText::parse(markdown);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().kind, AgentText::Block::Kind::text);
    const AttributedText &styled = blocks.first().styled;
    QCOMPARE(styled.string(), text);
    qsizetype e = 0, c = 0, l = 0;
    for (const auto &run : styled.runs) {
        // The three sums are independent and one run may count in several: a linked address inside
        // a code span adds to both the code and the linked total.
        e += run.intent.testFlag(InlineIntent::emphasized) ? run.text.size() : 0;
        c += run.intent.testFlag(InlineIntent::code) ? run.text.size() : 0;
        l += run.link ? run.text.size() : 0;
    }
    QCOMPARE(e, emphasized);
    QCOMPARE(c, code);
    QCOMPARE(l, linked);
}

void TestAgentText::wideTableKeepsItsFirstColumns()
{
    // Every row has a cell per column: a header of 20,000 columns over 20,000 short rows
    // would make 400 million cells. The table keeps its first 64 columns.
    const qsizetype k = 20000;
    // The delimiter row has k - 1 plain cells and one centred one, which makes k like the header;
    // any other number would make no table. Only the last column is centred, so the alignment
    // checked below tells which end was cut.
    const QString markdown = u'|' + u"h|"_s.repeated(k) + u"\n|"_s + u"-|"_s.repeated(k - 1) + u":-:|\n"_s
                             + u"|x|y\n"_s.repeated(k);
    const auto blocks = AgentText::parse(markdown);
    QCOMPARE(blocks.size(), 1);
    const auto &t = blocks.first().table;
    QCOMPARE(t.header.size(), 64);
    QCOMPARE(t.aligns.size(), 64);
    QCOMPARE(t.aligns.last(), AgentText::Table::Align::leading);
    // The limit is on columns alone; no row is dropped.
    QCOMPARE(t.rows.size(), k);
    for (const auto &row : t.rows)
        QCOMPARE(row.size(), 64);
    QCOMPARE(dumpRuns(t.rows.last()[1]), QStringLiteral("y"));
    // The rows have two cells, so the third column is one that was filled up, and it must be
    // empty.
    QVERIFY(t.rows.last()[2].isEmpty());
    // Narrow tables are untouched.
    QCOMPARE(dumpBlocks(AgentText::parse("|a|b|\n|-|-:|\n|1|2|")), QStringLiteral("TB:l,t:a|b;1|2"));
}

void TestAgentText::deepNestingReadsAsText()
{
    // Parentheses inside a link destination nest up to 32 deep; deeper ones make no link.
    const QString deep32 = QString(32, u'(') + QString(32, u')');
    // The parentheses of the link itself do not count towards the 32. With one more level, below,
    // the whole construct stays as typed.
    QCOMPARE(dumpBlocks(AgentText::parse(u"[a](https://x.org/"_s + deep32 + u')')),
             u"T:<https://x.org/"_s + deep32 + u"|a>"_s);
    const QString deep33 = QString(33, u'(') + QString(33, u')');
    QCOMPARE(dumpBlocks(AgentText::parse(u"[a](https://x.org/"_s + deep33 + u')')),
             u"T:[a](https://x.org/"_s + deep33 + u')');
    // Up to 32 brackets are open at once; the ones past that are text, and so are the
    // brackets that close them.
    QCOMPARE(dumpBlocks(AgentText::parse(QString(31, u'[') + u"[a](https://x.org)"_s)),
             u"T:"_s + QString(31, u'[') + u"<https://x.org|a>"_s);
    // The bracket before "a" is now the 33rd and is plain text, so the closing bracket pairs with
    // the 32nd. The link text becomes "[a", and 31 brackets remain in front.
    QCOMPARE(dumpBlocks(AgentText::parse(QString(32, u'[') + u"[a](https://x.org)"_s)),
             u"T:"_s + QString(31, u'[') + u"<https://x.org|[a>"_s);
}

// Runs the parser over the examples of the supported sections and fails only when one listed in
// kMustPass disagrees. Other disagreements just lower the reported count.
void TestAgentText::commonMarkExamples()
{
    const QString path = QStringLiteral(QUORVEL_SOURCE_DIR "/third_party/node_modules/commonmark-spec/spec.txt");
    const QList<Example> examples = readExamples(path);
    // A missing file and one without examples look the same here, and both skip the test.
    if (examples.isEmpty())
        QSKIP("the CommonMark examples are not installed (run scripts/setup.sh)");

    int tried = 0;
    QList<int> passing;
    QStringList regressions;
    for (const Example &ex : examples) {
        if (!kSupportedSections.contains(ex.section))
            continue;
        ++tried;
        const auto expected = htmlBlocks(ex.html);
        const auto got = normalisedLinks(AgentText::parse(ex.markdown));
        // Reference HTML that the model cannot hold gives no expected value, so such an example
        // counts as tried but never as agreeing.
        const bool agrees = expected && normalisedLinks(*expected) == got;
        if (agrees)
            passing << ex.number;
        else if (kMustPass.contains(ex.number))
            regressions << QStringLiteral("example %1 (%2): %3\n  got      %4\n  expected %5")
                               .arg(ex.number)
                               .arg(ex.section, ex.markdown.trimmed(), dumpBlocks(got),
                                    expected ? dumpBlocks(normalisedLinks(*expected))
                                             : QStringLiteral("(not representable)"));
    }
    QStringList numbers;
    for (int n : passing)
        numbers << QString::number(n);
    qInfo().noquote() << QStringLiteral("CommonMark: %1 of %2 examples of the supported sections agree")
                             .arg(passing.size())
                             .arg(tried);
    // The numbers are printed separated by commas, the form in which a list of integers such as
    // kMustPass is written.
    if (qEnvironmentVariableIsSet("QUORVEL_PRINT_AGREEING"))
        qInfo().noquote() << numbers.join(QStringLiteral(", "));
    // All disagreements are printed before the check below, since QVERIFY2 leaves the function
    // when it fails.
    for (const QString &r : regressions)
        qWarning().noquote() << r;
    QVERIFY2(regressions.isEmpty(), "examples that agreed before no longer do (listed above)");
}

// Runs the tests with a core application object, so no display is needed. The generated include
// after it is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAgentText)
#include "test_agent_text.moc"
