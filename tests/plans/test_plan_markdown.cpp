// The plan markdown recogniser, the plan summary and the plan-intent test, as tables of cases
// written by hand.

#include "Features/Plans/Model/PlanIntent.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "Features/Plans/Model/PlanMerge.h"

#include <QTest>

using namespace quorvel;

using Kind = PlanMarkdown::Kind;
using Tag = PlanMarkdown::Kind::Tag;
using Span = PlanMarkdown::Span;

namespace {

// A span list written as "kind@location+length" words, "h2" for a level-2 heading.
QString notation(const std::vector<Span> &spans)
{
    // The order the recogniser returned is kept, so the tables below fix the order of spans too.
    // An empty string means that nothing was recognised.
    QStringList words;
    for (const Span &s : spans) {
        QString k;
        switch (s.kind.tag) {
        case Tag::heading: k = QStringLiteral("h%1").arg(s.kind.level); break;
        case Tag::mark: k = QStringLiteral("mark"); break;
        case Tag::bullet: k = QStringLiteral("bullet"); break;
        case Tag::bold: k = QStringLiteral("bold"); break;
        case Tag::italic: k = QStringLiteral("italic"); break;
        case Tag::code: k = QStringLiteral("code"); break;
        case Tag::codeBlock: k = QStringLiteral("codeBlock"); break;
        case Tag::tableHeader: k = QStringLiteral("header"); break;
        case Tag::tableRule: k = QStringLiteral("rule"); break;
        case Tag::tablePipe: k = QStringLiteral("pipe"); break;
        }
        words << QStringLiteral("%1@%2+%3").arg(k).arg(s.range.location).arg(s.range.length);
    }
    return words.join(QLatin1Char(' '));
}

// Cell ranges count from the start of the whole text, not of their row. Cells are not trimmed, so
// the blanks round the pipes show up in the expected strings.
QString cellTexts(const QString &text, const std::vector<PlanMarkdown::Table> &tables)
{
    QStringList out;
    for (const auto &t : tables) {
        QStringList rows;
        for (const auto &row : t.rows) {
            QStringList cells;
            for (const auto &c : row)
                cells << text.mid(c.location, c.length);
            rows << cells.join(QLatin1Char('|'));
        }
        out << rows.join(QLatin1Char('/'));
    }
    return out.join(QStringLiteral(" ; "));
}

} // namespace

// A test slot with a matching _data slot runs once per row of that table, and QFETCH finds each
// column by the name given to addColumn, so the names must change together. Spans and cells are
// turned into short strings first, so one comparison covers a whole result and a failure prints it
// readably. No state is shared between the slots.
class TestPlanMarkdown : public QObject {
    Q_OBJECT

private slots:
    // Positions count UTF-16 units of the whole text, line breaks included. Spans come line by
    // line, and within a line the heading or table spans stand before the inline ones: in "pipe
    // inside code" the mark at 12 comes before the mark at 2.
    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spans");
        // Headings.
        QTest::newRow("level 2 heading") << "## Word" << "mark@0+3 h2@3+4";
        QTest::newRow("marks without space") << "##Word" << "";
        QTest::newRow("seven marks") << "####### Word" << "";
        QTest::newRow("indented heading") << "  # Word" << "";
        QTest::newRow("lone mark") << "#" << "";
        // Inline spans lie inside the heading's span: h1@2+7 covers positions 2 to 8, and the
        // backticks at 6 and 8 with the x at 7 are reported again.
        QTest::newRow("heading with code") << "# Use `x`" << "mark@0+2 h1@2+7 mark@6+1 code@7+1 mark@8+1";
        // List markers and task boxes.
        QTest::newRow("task item") << "- [x] Ship it" << "bullet@0+6";
        QTest::newRow("open task") << "* [ ] a" << "bullet@0+6";
        // The bullet span runs from the start of the line to its text, indentation included: two
        // blanks, "12." and one more blank make 6.
        QTest::newRow("numbered, indented") << "  12. Step" << "bullet@0+6";
        QTest::newRow("four digits") << "1234. Step" << "";
        QTest::newRow("dash and word") << "-word" << "";
        // Inline rules and their claims.
        QTest::newRow("code hides bold") << "`**a** **b**`" << "mark@0+1 code@1+11 mark@12+1";
        QTest::newRow("bold") << "a **word** b" << "mark@2+2 bold@4+4 mark@8+2";
        QTest::newRow("underscore bold") << "__word__" << "mark@0+2 bold@2+4 mark@6+2";
        QTest::newRow("asterisks inside a word") << "ab*cd*ef" << "";
        QTest::newRow("italic underscores") << "an _idea_ here" << "mark@3+1 italic@4+4 mark@8+1";
        QTest::newRow("italic asterisks") << "*so*" << "mark@0+1 italic@1+2 mark@3+1";
        // A claimed range is closed to later rules: bold takes 2 to 8, so the underscores at 4 and
        // 6 give no italic.
        QTest::newRow("bold hides italic") << "**a _b_ c**" << "mark@0+2 bold@2+7 mark@9+2";
        // Bold text may not contain an asterisk, so the outer pairs match nothing and leave the
        // one at 4 to 6 free for the italic rule.
        QTest::newRow("no bold over an asterisk") << "**a *b* c**" << "mark@4+1 italic@5+1 mark@6+1";
        QTest::newRow("underscores in a name") << "snake_case_name" << "";
        // Fences of both kinds.
        QTest::newRow("tilde closed by backticks") << "~~~\ncode\n```\n**b**" << "mark@0+3 codeBlock@4+4 mark@9+3 mark@13+2 bold@15+1 mark@16+2";
        // Either kind of fence closes the other. The opening mark spans its whole line, language
        // word included, hence 3 + 2 = 5.
        QTest::newRow("backticks closed by tildes") << "```js\nx\n~~~" << "mark@0+5 codeBlock@6+1 mark@8+3";
        // With no closing fence the block runs to the end of the text. Code lines get a span each,
        // but the empty line at 6 gets none.
        QTest::newRow("unclosed fence") << "```\na\n\nb" << "mark@0+3 codeBlock@4+1 codeBlock@7+1";
        QTest::newRow("empty line in fence") << "```\n\n```" << "mark@0+3 mark@5+3";
        // Tables.
        QTest::newRow("three-line table") << "| a | b |\n|---|---|\n| c | d |"
                                          << "header@0+9 mark@0+1 pipe@4+1 mark@8+1 rule@10+9 mark@20+1 pipe@24+1 mark@28+1";
        // A pipe alone makes no table: the line below the header must be a rule, and a rule needs
        // a header line above it.
        QTest::newRow("pipe line without rule") << "a | b\nc" << "";
        QTest::newRow("rule without header") << "|---|" << "";
        // The backslash is at 4 and its pipe at 5. That pipe does not split the cell, so the
        // separator is the one at 9.
        QTest::newRow("escaped pipe stays in cell") << "| a \\| b | c |\n|-|-|" << "header@0+14 mark@0+1 pipe@9+1 mark@13+1 rule@15+5";
        QTest::newRow("pipe inside code") << "| `a|b` | c |\n|-|-|"
                                          << "header@0+13 mark@0+1 pipe@8+1 mark@12+1 mark@2+1 code@3+3 mark@6+1 rule@14+5";
        QTest::newRow("rows without outer pipes") << "a | b\n--|--\nc | d" << "header@0+5 pipe@2+1 rule@6+5 pipe@14+1";
        QTest::newRow("table ends at a line without pipe") << "|a|\n|-|\n|b|\n**x**"
                                                          << "header@0+3 mark@0+1 mark@2+1 rule@4+3 mark@8+1 mark@10+1 mark@12+2 bold@14+1 mark@15+2";
        // Outer pipes are judged row by row: the header has them and this body row does not, so
        // its pipe at 8 + 6 = 14 is an inner one.
        QTest::newRow("a body row needs no outer pipes") << "|a|\n|-|\nplain | x" << "header@0+3 mark@0+1 mark@2+1 rule@4+3 pipe@14+1";
        // Lines and terminators.
        QTest::newRow("crlf lines") << "# A\r\n**b**\r\n" << "mark@0+2 h1@2+1 mark@5+2 bold@7+1 mark@8+2";
        QTest::newRow("empty text") << "" << "";
    }
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QString, spans);
        QCOMPARE(notation(PlanMarkdown::spans(text)), spans);
    }

    void tables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cells");
        QTest::newRow("two rows of two") << "| a | b |\n|---|---|\n| c | d |" << " a | b / c | d ";
        // The cell keeps its backslash, since a range points into the text and cannot drop a
        // character.
        QTest::newRow("escaped pipe") << "| a \\| b | c |\n|-|-|\n| d | e |" << " a \\| b | c / d | e ";
        QTest::newRow("code pipe") << "| `a|b` | c |\n|-|-|" << " `a|b` | c ";
        // A short row is not padded to the header's width, so a caller must not index its cells by
        // the header's column count.
        QTest::newRow("uneven rows") << "| a | b | c |\n|-|-|-|\n| d |" << " a | b | c / d ";
        QTest::newRow("no outer pipes") << "a | b\n--|--\nc | d" << "a | b/c | d";
        QTest::newRow("fenced table is none") << "```\n| a |\n|---|\n```" << "";
        QTest::newRow("two tables") << "|a|\n|-|\n\n|b|\n|-|\n|c|" << "a ; b/c";
    }
    void tables()
    {
        QFETCH(QString, text);
        QFETCH(QString, cells);
        QCOMPARE(cellTexts(text, PlanMarkdown::tables(text)), cells);
    }

    void linesAndRules()
    {
        // CRLF, LF and a lone CR each end one line, giving starts 0, 3, 4 and 6. The last LF
        // closes the fourth line and opens no fifth.
        const auto ls = PlanMarkdown::lines(QStringLiteral("a\r\n\nb\rc\n"));
        QCOMPARE(ls.size(), size_t(4));
        QCOMPARE(ls[0], (PlanMarkdown::Range {0, 1}));
        QCOMPARE(ls[1], (PlanMarkdown::Range {3, 0}));
        QCOMPARE(ls[2], (PlanMarkdown::Range {4, 1}));
        QCOMPARE(ls[3], (PlanMarkdown::Range {6, 1}));
        QVERIFY(PlanMarkdown::isTableRule(u"| :-- | --: |"));
        QVERIFY(!PlanMarkdown::isTableRule(u"---"));
        QVERIFY(!PlanMarkdown::isTableRule(u"|-x-|"));
        // A range of nothing but blanks shrinks to length 0 at its own end, 1 + 3 = 4.
        QCOMPARE(PlanMarkdown::trimmedRange(u"a   ", {1, 3}), (PlanMarkdown::Range {4, 0}));
    }

    void headingTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("one mark") << "# Title " << "Title";
        // Nine marks pass here while spans refuses seven, so the two readers differ on what a
        // heading is. A "-" in this table stands for no heading text.
        QTest::newRow("many marks") << "######### Deep" << "Deep";
        QTest::newRow("no space") << "#Title" << "-";
        QTest::newRow("only marks") << "##" << "-";
        QTest::newRow("no mark") << "Title" << "-";
    }
    void headingTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QCOMPARE(planHeadingText(line).value_or(QStringLiteral("-")), text);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<int>("steps");
        const QString withSteps = QStringLiteral("# Cache plan\nKeep it small.\n## Steps\n1. One\n2. Two\n## Notes\n- aside\n");
        QTest::newRow("steps heading") << withSteps << "Cache plan" << "Keep it small." << 2;
        QTest::newRow("no steps heading") << "# Cache plan\nKeep it small.\n## Work\n1. One\n2. Two\n## Notes\n- aside\n" << "Cache plan" << "Keep it small." << 3;
        // A steps section without items is treated as if it were missing, and the two items under
        // "More" are counted. The lead is the first plain line, even below a later heading.
        QTest::newRow("steps heading without items") << "# T\n## Steps\nnone yet\n## More\n- a\n- b" << "T" << "none yet" << 2;
        QTest::newRow("fenced items") << "```\n- not\n```\n* yes" << "-" << "-" << 1;
        // The summary knows no tilde fence, although spans does. The tilde line is plain text and
        // becomes the lead, and the item after it counts.
        QTest::newRow("tilde fence does not flip") << "~~~\n- counted\n~~~" << "-" << "~~~" << 1;
        QTest::newRow("indented plain item") << "   + a\n10. b\n1.c" << "-" << "1.c" << 2;
        QTest::newRow("lone mark is a lead") << "#\n- a" << "-" << "#" << 1;
        // Unlike PlanMarkdown::lines, the summary does not split at CRLF. The whole text is one
        // line here, so all of it is the lead and no item is seen.
        QTest::newRow("crlf joins lines") << "Lead\r\n- a" << "-" << "Lead\r\n- a" << 0;
    }
    void summaries()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, title);
        QFETCH(QString, lead);
        QFETCH(int, steps);
        const PlanSummary s = planSummary(markdown);
        QCOMPARE(s.title.value_or(QStringLiteral("-")), title);
        QCOMPARE(s.lead.value_or(QStringLiteral("-")), lead);
        QCOMPARE(s.steps, steps);
    }

    void captions()
    {
        // A lead wins over the step count. Without a lead, zero steps give no caption at all
        // instead of a "0 steps." one.
        QCOMPARE(planSummaryCaption(QStringLiteral("Lead"), 4), std::optional<QString>(QStringLiteral("Lead")));
        QCOMPARE(planSummaryCaption(std::nullopt, 0), std::optional<QString>());
        QCOMPARE(planSummaryCaption(std::nullopt, 1), std::optional<QString>(QStringLiteral("1 step.")));
        QCOMPARE(planSummaryCaption(std::nullopt, 7), std::optional<QString>(QStringLiteral("7 steps.")));
    }

    void changedLines()
    {
        const QString old = QStringLiteral("# Plan\n- one\n");
        // Lines are matched by their text, not by position or number: the second "- one" is not
        // reported though the old text holds it once. Blank lines are left out too.
        const QString now = QStringLiteral("# Plan\n- one\n\n  \n- two\r\n- one\n");
        const auto changed = PlanMarkdown::changedLines(now, old);
        QCOMPARE(changed.size(), size_t(1));
        QCOMPARE(now.mid(changed[0].location, changed[0].length), QStringLiteral("- two"));
    }

    // The prefix is the capitalised word at the very start, a colon, dash or hyphen, and at least
    // one blank; further blanks go with it. If nothing would remain, the title comes back
    // untouched, trailing blanks included.
    void titlesWithoutPrefix_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("colon") << "Plan: Cache" << "Cache";
        QTest::newRow("em dash") << "Plan \u2014 Cache" << "Cache";
        QTest::newRow("hyphen, blanks after") << "Plan - \t Cache" << "Cache";
        QTest::newRow("nothing after") << "Plan:  " << "Plan:  ";
        QTest::newRow("no blank after the colon") << "Plan:Cache" << "Plan:Cache";
        QTest::newRow("lower case") << "plan: Cache" << "plan: Cache";
        QTest::newRow("not at the start") << "A Plan: Cache" << "A Plan: Cache";
    }
    void titlesWithoutPrefix()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(planTitleWithoutPrefix(title), shown);
    }

    // The word "plan" does not decide by itself. It asks for plan mode at the start, after words
    // like "can you" or "let's", or as the thing to make; refusing words, or a plan spoken of as
    // already there, give false.
    void planIntent_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("plan mode") << "plan mode" << true;
        QTest::newRow("first word") << "plan the migration" << true;
        QTest::newRow("alone") << "plan" << true;
        QTest::newRow("veto dont") << "Don't plan this, just do it" << false;
        QTest::newRow("veto no plan") << "no plan needed" << false;
        QTest::newRow("veto skip") << "let's skip the plan" << false;
        QTest::newRow("lets plan") << "Let’s plan it out" << true;
        QTest::newRow("can before") << "can you plan how we ship" << true;
        QTest::newRow("make a plan") << "make a plan for the cache" << true;
        QTest::newRow("come up with") << "come up with a plan" << true;
        QTest::newRow("make us a plan") << "make us a plan" << true;
        QTest::newRow("whats the plan") << "what's the plan?" << false;
        QTest::newRow("noun at 1") << "the plan looks good" << false;
        QTest::newRow("try to plan") << "try to plan" << false;
        QTest::newRow("start planning") << "start planning the api" << true;
        QTest::newRow("some planning") << "do some planning" << true;
        QTest::newRow("leading planning") << "planning is hard" << false;
        QTest::newRow("planned") << "we planned it" << false;
        // Case and accents are folded before matching, so this reads as "plan mode please".
        QTest::newRow("capitals and accent") << "PLÀN MODE please" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("punctuation") << "?!, ..." << false;
    }
    void planIntent()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, wanted);
        QCOMPARE(wantsPlanMode(prompt), wanted);
    }

    void intentWords()
    {
        // An apostrophe vanishes and its word stays whole, while the dash, comma and question mark
        // split. A run of separators leaves no empty word.
        QCOMPARE(planIntentWords(QStringLiteral("Let's  PLAN—now, ok?")), (QStringList {"lets", "plan", "now", "ok"}));
        QVERIFY(containsPhrase({"a", "b", "c"}, {"b", "c"}));
        QVERIFY(!containsPhrase({"a"}, {"a", "b"}));
    }

    // The person's edit merged line by line onto the newest text from the text it started from.
    void merges_data()
    {
        // The flag is true when both sides changed the same place in different ways. Changes in
        // separate places, or the same change on both sides, leave it false.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<bool>("keptBoth");
        QTest::newRow("only mine") << "a\nb\n" << "a\nB\n" << "a\nb\n" << "a\nB\n" << false;
        QTest::newRow("only theirs") << "a\nb\n" << "a\nb\n" << "a\nb\nc\n" << "a\nb\nc\n" << false;
        QTest::newRow("apart") << "# P\n- one\n- two\n" << "# P\n- one!\n- two\n" << "# P\n- one\n- two\n- agent\n"
                               << "# P\n- one!\n- two\n- agent\n" << false;
        // Both insert after "a", which is the same place: theirs goes first and mine follows. The
        // result has no final line break because mine ends without one.
        QTest::newRow("both append") << "a\n" << "a\nmine" << "a\nagent\n" << "a\nagent\nmine" << true;
        // Theirs lacks a final break here, so one has to be put in, or the two lines would run
        // together as "agentmine".
        QTest::newRow("both append, mine fed") << "a\n" << "a\nmine\n" << "a\nagent" << "a\nagent\nmine\n" << true;
        QTest::newRow("same line") << "a\nb\nc\n" << "a\nB1\nc\n" << "a\nB2\nc\n" << "a\nB2\nB1\nc\n" << true;
        QTest::newRow("same change") << "a\nb\n" << "a\nX\n" << "a\nX\n" << "a\nX\n" << false;
        QTest::newRow("mine deletes, theirs inserts apart") << "1\n2\n3\n4\n" << "1\n3\n4\n" << "1\n2\n3\n4\n5\n" << "1\n3\n4\n5\n" << false;
        QTest::newRow("from empty") << "" << "mine" << "agent\n" << "agent\nmine" << true;
        // Theirs deletes both lines and mine changes the second, so the clash covers the whole
        // text. Mine's version of it is kept, "a" included, and the flag is set although theirs
        // has no text to add.
        QTest::newRow("theirs emptied") << "a\nb\n" << "a\nb!\n" << "" << "a\nb!\n" << true;
    }
    void merges()
    {
        QFETCH(QString, base);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        const PlanMerge merged = PlanMerge::merge(base, mine, theirs);
        // QTEST looks up the named column itself, so these two need no QFETCH, and fetching
        // "merged" would clash with the local variable.
        QTEST(merged.text, "merged");
        QTEST(merged.keptBoth, "keptBoth");
    }
};

QTEST_GUILESS_MAIN(TestPlanMarkdown)
#include "test_plan_markdown.moc"
