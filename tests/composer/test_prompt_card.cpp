// The prompt card on its own: its words, its buttons and what each press answers, the
// question draft it edits, and how each kind looks in both appearances.

#include "ComposerViewSupport.h"

#include "Features/Composer/Views/PromptCard.h"
#include "Features/Composer/Views/PromptTexts.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "UI/Controls/CapsuleButton.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

// The arguments of one answered signal. Both optionals are kept as they came, so a test can tell a
// missing note from an empty one, and missing answers from an empty list, which is what a question
// prompt without questions sends.
struct Call {
    bool allow = false;
    std::optional<std::vector<QStringList>> answers;
    std::optional<QString> note;
};

// Gathers what watched cards answer, in the order of the signals. One recorder may watch several
// cards, as planButtons does, and their calls then land in the same list, so indexes count across
// cards.
struct Recorder {
    std::vector<Call> calls;
    void watch(PanePromptCard *card)
    {
        // The card is sender and context, so the connection ends with it. The lambda keeps a bare
        // pointer to the recorder: declare the recorder before the card, so that it is destroyed
        // after it, and don't move or copy it once it watches.
        QObject::connect(card, &PanePromptCard::answered, card,
                         [this](bool allow, std::optional<std::vector<QStringList>> answers, std::optional<QString> note) {
                             calls.push_back({allow, std::move(answers), std::move(note)});
                         });
    }
};

// Single quotes spare the C++ literal its escapes. The since time here and in the two samples
// below is the zero point of at().
const char *kPermission = "{'sessionId':'s1','promptId':'p1','kind':'permission','tool':'Bash','detail':'npm test -- cart',"
                          "'note':'Runs the cart test suite.','since':'2026-01-01T10:00:00.000Z'}";
// The order matters: tests address question 0 as the single choice and question 1 as the multiple
// choice, and pick options by their exact labels. The second question leaves out its header and
// the option descriptions.
const char *kQuestions = "{'sessionId':'s1','promptId':'q1','kind':'question','since':'2026-01-01T10:00:00.000Z','questions':["
                         "{'question':'Which database should the tests use?','header':'Database','multiSelect':false,"
                         "'options':[{'label':'SQLite','description':'Fast, in memory'},{'label':'Postgres','description':'As in production'}]},"
                         "{'question':'What else should run?','multiSelect':true,'options':[{'label':'Lint'},{'label':'Type check'}]}]}";
// The doubled backslashes leave \n for the JSON parser to turn into line breaks; single ones would
// put raw line breaks inside a JSON string, which JSON forbids. The sentence under the heading is
// the caption planButtons looks for.
const char *kPlan = "{'sessionId':'s1','promptId':'r1','kind':'plan','since':'2026-01-01T10:00:00.000Z',"
                    "'plan':'# Partial refunds\\n\\nRefunds get their own table.\\n\\n1. Add the refunds table\\n2. Add the endpoint\\n3. Show refunds on the receipt'}";

// A clock reading counted from the samples' since time: at(40) makes a card that has waited 40
// seconds, and a negative value puts the clock before the prompt was made.
QDateTime at(int secondsAfter)
{
    return QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).addSecs(secondsAfter);
}

} // namespace

// Qt Test runs each private slot as a case, once per row where a slot of the same name ending in
// _data supplies rows. The cases build their own cards from the constant samples, so they don't
// lean on each other's state.
class TestPromptCard : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first case and its data.
    void initTestCase() { prepareViews(); }

    // Tool names match exactly and by case. A name without wording of its own is put into "Use
    // …?", and the title and the symbol are chosen separately: an mcp__ name gets the general
    // title but its own symbol.
    void titles_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("Bash") << "Bash" << "Run this command?" << "terminal.fill";
        QTest::newRow("bash is not Bash") << "bash" << "Use bash?" << "wrench.and.screwdriver.fill";
        QTest::newRow("NotebookEdit") << "NotebookEdit" << "Change this file?" << "pencil";
        QTest::newRow("MultiEdit") << "MultiEdit" << "Change this file?" << "pencil";
        QTest::newRow("Write") << "Write" << "Write this file?" << "pencil";
        QTest::newRow("Read") << "Read" << "Read this file?" << "doc.text.fill";
        QTest::newRow("WebFetch") << "WebFetch" << "Open this page?" << "globe";
        QTest::newRow("WebSearch") << "WebSearch" << "Search the web for this?" << "globe";
        // An empty name has a title of its own, since the general form would read "Use ?".
        QTest::newRow("empty") << "" << "Allow this?" << "wrench.and.screwdriver.fill";
        // The prefix is enough for the symbol; nothing has to follow it.
        QTest::newRow("mcp alone") << "mcp__" << "Use mcp__?" << "puzzlepiece.extension.fill";
        QTest::newRow("mcp tool") << "mcp__github__search" << "Use mcp__github__search?" << "puzzlepiece.extension.fill";
        QTest::newRow("MCP in capitals") << "MCP__x" << "Use MCP__x?" << "wrench.and.screwdriver.fill";
    }
    void titles()
    {
        QFETCH(QString, tool);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QCOMPARE(promptTitle(tool), title);
        QCOMPARE(toolSymbol(tool), symbol);
    }

    // Both texts of a question prompt follow the number of questions: exactly one gives the
    // singular.
    void headlines_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("kind");
        QTest::newRow("permission without tool") << "{'sessionId':'s','promptId':'p','kind':'permission','since':'2026-01-01T10:00:00Z'}"
                                                 << "Allow this?" << "Permission";
        QTest::newRow("one question") << "{'sessionId':'s','promptId':'p','kind':'question','since':'2026-01-01T10:00:00Z',"
                                         "'questions':[{'question':'Q?','multiSelect':false,'options':[]}]}"
                                      << "The agent has a question" << "Question";
        // With no questions key at all the plural is used, as for any count other than one shown
        // here.
        QTest::newRow("no questions") << "{'sessionId':'s','promptId':'p','kind':'question','since':'2026-01-01T10:00:00Z'}"
                                      << "The agent has questions" << "Questions";
        QTest::newRow("plan") << "{'sessionId':'s','promptId':'p','kind':'plan','since':'2026-01-01T10:00:00Z'}" << "Approve this plan?" << "Plan";
    }
    void headlines()
    {
        QFETCH(QString, json);
        QFETCH(QString, headline);
        QFETCH(QString, kind);
        // The byte array from toUtf8() lives until the end of this statement, so its pointer is
        // good for this call only. Keeping the pointer in a variable first would leave it
        // dangling.
        const Prompt p = promptFrom(json.toUtf8().constData());
        QCOMPARE(promptHeadline(p), headline);
        QCOMPARE(promptKindWord(p), kind);
    }

    // The first line that is neither heading nor list item wins. Without one, the list items are
    // counted, numbered or dashed: three give "3 steps.", a single one "1 step.". Headings add
    // nothing.
    void planGist_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("gist");
        QTest::newRow("first plain line") << "# Title\n\nDo it in two steps.\n\n1. One\n2. Two" << "Do it in two steps.";
        QTest::newRow("steps only") << "# Title\n\n1. One\n2. Two\n3. Three" << "3 steps.";
        QTest::newRow("one step") << "- Only this" << "1 step.";
        QTest::newRow("nothing") << "# Only a heading" << "";
    }
    void planGist()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, gist);
        const PlanSummary summary = planSummary(markdown);
        // A missing caption is read as an empty string, so the "nothing" row accepts either.
        QCOMPARE(planSummaryCaption(summary.lead, summary.steps).value_or(QString()), gist);
    }

    // The card does not lock itself after an answer: the same card is pressed again and again
    // here, and each press on Allow or Deny adds a call. Blocking further answers is the job of
    // the sending state.
    void permissionPresses()
    {
        Recorder r;
        PanePromptCard card(promptFrom(kPermission), false, 0);
        r.watch(&card);
        // isVisible() is false for every child of a window that is not shown, so without this the
        // check that the link hides would pass whatever the card did.
        card.show();
        QCOMPARE(card.primaryButton()->text(), QStringLiteral("Allow once"));
        QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
        QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
        QCOMPARE(r.calls.size(), size_t(2));
        // These test whether the optionals hold a value, so even an empty note or an empty answer
        // list would fail.
        QVERIFY(r.calls[0].allow && !r.calls[0].answers && !r.calls[0].note);
        QVERIFY(!r.calls[1].allow && !r.calls[1].answers && !r.calls[1].note);

        // A note of blanks keeps "Deny" and sends no note; the link hides once the note shows.
        QTest::mouseClick(card.linkButton(), Qt::LeftButton);
        QVERIFY(card.showsNote());
        QVERIFY(!card.linkButton()->isVisible());
        QTest::keyClicks(card.noteField(), QStringLiteral("   "));
        QCOMPARE(card.secondaryButton()->text(), QStringLiteral("Deny"));
        QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
        QVERIFY(!r.calls.back().note);

        // A long note is cut to 2000 characters; an approval never carries it.
        card.noteField()->setPlainText(QString(2500, QLatin1Char('x')));
        // The filler is plain letters, one QChar each, so size() equals the number of characters
        // here. For other text it does not; limitsCountCharacters compares whole strings instead.
        QCOMPARE(card.note().size(), 2000);
        QCOMPARE(card.secondaryButton()->text(), QStringLiteral("Deny with note"));
        QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
        QVERIFY(r.calls.back().allow && !r.calls.back().note);
        QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
        // Should the note be missing, value_or gives a size of 0 and a plain failure rather than a
        // read of an empty optional.
        QCOMPARE(r.calls.back().note.value_or(QString()).size(), 2000);
    }

    // The constructor's second argument starts the card in the state that setSending(false) later
    // ends. The keyboard has to be held back like the buttons, as Return on the card answers too.
    void sendingDisablesTheAnswers()
    {
        Recorder r;
        PanePromptCard card(promptFrom(kPermission), true, 0);
        r.watch(&card);
        card.show();
        QVERIFY(!card.primaryButton()->isEnabled());
        QVERIFY(!card.secondaryButton()->isEnabled());
        QVERIFY(!card.linkButton()->isEnabled());
        card.setFocus();
        QTest::keyClick(&card, Qt::Key_Return);
        QVERIFY(r.calls.empty());
        card.setSending(false);
        QVERIFY(card.primaryButton()->isEnabled());
        QTest::keyClick(&card, Qt::Key_Return);
        // Exactly one call: the Return pressed while sending was dropped, not kept for later.
        QCOMPARE(r.calls.size(), size_t(1));
    }

    // The seconds are the clock's distance from the prompt's since time. 2 seconds still read
    // "now", 40 read "40s", and 200, which is 3 minutes 20 seconds, read "3m".
    void waitingLine_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("age");
        QTest::addColumn<bool>("more");
        QTest::newRow("none waiting, just now") << 0 << 2 << "waiting now" << false;
        QTest::newRow("one more, 40 s") << 1 << 40 << "waiting 40s" << true;
        // The clock stands five minutes before the prompt, as when two computers' clocks disagree;
        // the age stays at "now" instead of going negative.
        QTest::newRow("since in the future") << 2 << -300 << "waiting now" << true;
        QTest::newRow("three minutes") << 0 << 200 << "waiting 3m" << false;
    }
    void waitingLine()
    {
        QFETCH(int, waiting);
        QFETCH(int, seconds);
        QFETCH(QString, age);
        QFETCH(bool, more);
        Recorder r;
        PanePromptCard card(promptFrom(kPermission), false, waiting);
        r.watch(&card);
        // The fixed clock replaces the real time, so the age text does not depend on when the test
        // runs.
        card.setClock([seconds] { return at(seconds); });
        QCOMPARE(card.waitingText(), age);
        const auto labels = card.findChildren<ToneLabel *>();
        // This card is never shown, so isVisible() would be false for all its labels. isHidden()
        // tells only whether the label itself was hidden.
        const bool shown = std::any_of(labels.begin(), labels.end(), [&](ToneLabel *l) {
            // With 0 waiting the text looked for is "+0 MORE", so that row passes if the label is
            // absent or hidden.
            return !l->isHidden() && l->fullText() == QStringLiteral("+%1 MORE").arg(waiting);
        });
        QCOMPARE(shown, more);
    }

    // One card is taken through a whole draft. The primary button stays disabled until both
    // questions have an answer, so its state is checked before, between and after the picks.
    void questionsBuildTheAnswers()
    {
        Recorder r;
        PanePromptCard card(promptFrom(kQuestions), false, 0);
        r.watch(&card);
        card.show();
        QuestionPromptView *q = card.questionView();
        QVERIFY(!card.primaryButton()->isEnabled());
        QTest::mouseClick(q->optionRow(0, QStringLiteral("SQLite")), Qt::LeftButton);
        QVERIFY(q->optionRow(0, QStringLiteral("SQLite"))->isChosen());
        // Typing in a single-choice question clears its pick; choosing again clears the text.
        QTest::keyClicks(q->typedField(0), QStringLiteral("MariaDB"));
        QVERIFY(!q->optionRow(0, QStringLiteral("SQLite"))->isChosen());
        QTest::mouseClick(q->optionRow(0, QStringLiteral("Postgres")), Qt::LeftButton);
        // A single-choice question holds a pick or a typed text, not both, so the pick has to
        // empty the field as well as the draft.
        QCOMPARE(q->typedField(0)->text(), QString());
        // A single choice cannot be taken back by choosing it again.
        QTest::mouseClick(q->optionRow(0, QStringLiteral("Postgres")), Qt::LeftButton);
        QVERIFY(q->optionRow(0, QStringLiteral("Postgres"))->isChosen());
        QVERIFY(q->optionRow(0, QStringLiteral("Postgres"))->isChecked());
        // Question 0 is answered by now, but question 1 still holds the button back.
        QVERIFY(!card.primaryButton()->isEnabled());
        // In a multiple choice each click toggles: Type check goes on, Lint goes on, Type check
        // goes off again, which leaves Lint alone.
        QTest::mouseClick(q->optionRow(1, QStringLiteral("Type check")), Qt::LeftButton);
        QTest::mouseClick(q->optionRow(1, QStringLiteral("Lint")), Qt::LeftButton);
        QTest::mouseClick(q->optionRow(1, QStringLiteral("Type check")), Qt::LeftButton);
        QVERIFY(card.primaryButton()->isEnabled());
        QCOMPARE(q->typedField(1)->placeholderText(), QStringLiteral("Or type your own"));
        QCOMPARE(q->typedField(0)->objectName(), QStringLiteral("prompt-typed-0"));
        QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
        QCOMPARE(r.calls.size(), size_t(1));
        QVERIFY(r.calls[0].allow);
        // One list per question, in the order of the questions; a single choice is a list of one.
        // "SQLite" and "MariaDB", given up on the way, leave no trace.
        QCOMPARE(*r.calls[0].answers, (std::vector<QStringList> {{QStringLiteral("Postgres")}, {QStringLiteral("Lint")}}));
        QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
        QCOMPARE(card.secondaryButton()->text(), QStringLiteral("Dismiss"));
        // Dismissing sends no answers, although the draft still holds both picks.
        QVERIFY(!r.calls[1].allow && !r.calls[1].answers && !r.calls[1].note);
        // The note never opens for questions.
        QVERIFY(!card.showsNote());
        // For questions the link does not exist at all, so linkButton() is null and callers must
        // check it before use.
        QVERIFY(!card.linkButton());
    }

    // The note's 2000 and the typed answer's 500 are characters as the person sees them: an
    // emoji, a flag, a family or a letter with its accent counts once and is kept whole or
    // left out whole, whether it is typed, pasted or set.
    void limitsCountCharacters_data()
    {
        // A unit may take several QChars, and it is the unit that the limit must count and keep
        // whole.
        QTest::addColumn<QString>("unit"); // one character
        QTest::addColumn<QString>("filler"); // one character before it
        QTest::newRow("letter") << QStringLiteral("x") << QStringLiteral("y");
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("y");
        QTest::newRow("flag") << QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7") << QStringLiteral("y");
        QTest::newRow("family") << QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")
                                << QStringLiteral("y");
        // Here the filler is the emoji row's unit, which takes two QChars, so 1999 of them already
        // fill 3998. A limit counted in QChars would cut the filler long before it reached the
        // unit under test.
        QTest::newRow("accent") << QString::fromUtf8("e\xCC\x81") << QString::fromUtf8("\xF0\x9F\x98\x80");
    }

    // Whole strings are compared throughout, so a cut inside a character shows up as a difference
    // at the end of the text.
    void limitsCountCharacters()
    {
        QFETCH(QString, unit);
        QFETCH(QString, filler);
        auto repeated = [](const QString &s, int n) {
            QString out;
            for (int i = 0; i < n; ++i)
                out += s;
            return out;
        };

        // The note: exactly at the limit it stays whole, past it the extra characters go.
        Recorder r;
        PanePromptCard card(promptFrom(kPermission), false, 0);
        r.watch(&card);
        card.show();
        QTest::mouseClick(card.linkButton(), Qt::LeftButton);
        card.noteField()->setPlainText(repeated(unit, 2000));
        QCOMPARE(card.note(), repeated(unit, 2000));
        card.noteField()->setPlainText(repeated(filler, 1999) + unit + unit);
        QCOMPARE(card.note(), repeated(filler, 1999) + unit);
        // Typed (as an input method or the emoji picker commits it), the last character that
        // fits is taken whole and the next is refused whole.
        card.noteField()->setPlainText(repeated(filler, 1999));
        // Both rounds expect the same note: the first adds character 2000, the second tries a
        // 2001st and must change nothing.
        for (int i = 0; i < 2; ++i) {
            // setPlainText leaves the cursor at the start, where the unit would go in before the
            // filler and the comparison would fail.
            card.noteField()->moveCursor(QTextCursor::End);
            QInputMethodEvent typed;
            // The commit string delivers the unit in one event, however many QChars it takes.
            typed.setCommitString(unit);
            QApplication::sendEvent(card.noteField(), &typed);
            QCOMPARE(card.note(), repeated(filler, 1999) + unit);
        }
        QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
        // The answer carries the same limited text that note() reports.
        QCOMPARE(r.calls.back().note, std::optional<QString>(repeated(filler, 1999) + unit));

        // The typed answer, pasted into the field and set on the draft.
        PanePromptCard questions(promptFrom(kQuestions), false, 0);
        r.watch(&questions);
        questions.show();
        QLineEdit *field = questions.questionView()->typedField(0);
        // The clipboard is shared beyond this test: its former text is lost, and another program
        // writing to it before the paste below would make the check fail.
        QApplication::clipboard()->setText(repeated(filler, 499) + unit + unit);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), repeated(filler, 499) + unit);
        // The limited text has to reach the draft too, since the draft is what the answers are
        // built from.
        QCOMPARE(questions.draft().typedAnswer(0), repeated(filler, 499) + unit);

        PromptDraft draft(promptFrom(kQuestions).questions.value_or(std::vector<Prompt::Question> {}));
        // The draft is called directly, without a field in between, so this shows that it keeps
        // the limit by itself. setTyped takes the text first and the question's index second.
        draft.setTyped(repeated(unit, 500), 1);
        QCOMPARE(draft.typedAnswer(1), repeated(unit, 500));
        draft.setTyped(repeated(unit, 501), 1);
        QCOMPARE(draft.typedAnswer(1), repeated(unit, 500));
    }

    // With nothing to answer, nothing holds the button back, and the press sends a list that is
    // present but empty.
    void noQuestionsAnswerAnEmptyList()
    {
        Recorder r;
        PanePromptCard card(promptFrom("{'sessionId':'s','promptId':'p','kind':'question','since':'2026-01-01T10:00:00Z'}"), false, 0);
        r.watch(&card);
        card.show();
        QVERIFY(card.primaryButton()->isEnabled());
        QTest::mouseClick(card.primaryButton(), Qt::LeftButton);
        // at(0) throws if the press was not recorded, where an index would read past the end.
        QVERIFY(r.calls.at(0).answers && r.calls.at(0).answers->empty());
    }

    // A plan card has two forms, chosen by the constructor's fourth argument: one shows the plan
    // itself and can send it back, the other shows a caption and a button that asks for the plan
    // to be opened.
    void planButtons()
    {
        Recorder r;
        int viewed = 0;
        {
            PanePromptCard card(promptFrom(kPlan), false, 0);
            r.watch(&card);
            card.show();
            QCOMPARE(card.secondaryButton()->text(), QStringLiteral("Send back"));
            QCOMPARE(card.primaryButton()->text(), QStringLiteral("Approve"));
            QVERIFY(card.findChild<PlanPromptView *>());
            QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
            // The first "Send back" only opens the note, so that a reason can be given; the second
            // press sends the refusal, here without a note as the field was left empty.
            QVERIFY(r.calls.empty());
            QCOMPARE(card.noteField()->placeholderText(), QStringLiteral("What should change?"));
            QTest::mouseClick(card.secondaryButton(), Qt::LeftButton);
            QCOMPARE(r.calls.size(), size_t(1));
            QVERIFY(!r.calls[0].allow && !r.calls[0].note);
        }
        // The third argument is the number of other prompts waiting; the fourth asks for the form
        // without the plan. The card also starts as sending, for the check on "View Plan" below.
        PanePromptCard viewer(promptFrom(kPlan), true, 0, true);
        r.watch(&viewer);
        connect(&viewer, &PanePromptCard::viewPlanClicked, &viewer, [&viewed] { ++viewed; });
        viewer.show();
        QCOMPARE(viewer.secondaryButton()->text(), QStringLiteral("View Plan"));
        QCOMPARE(viewer.secondaryButton()->objectName(), QStringLiteral("prompt-view-plan"));
        QCOMPARE(viewer.primaryButton()->text(), QStringLiteral("Build"));
        QVERIFY(!viewer.findChild<PlanPromptView *>());
        // "View Plan" stays usable while an answer is on its way.
        QVERIFY(viewer.secondaryButton()->isEnabled());
        QTest::mouseClick(viewer.secondaryButton(), Qt::LeftButton);
        QCOMPARE(viewed, 1);
        const auto labels = viewer.findChildren<ToneLabel *>();
        // The caption is the plan's first plain line, found as in planGist, so it wins over the
        // count of the three steps.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](ToneLabel *l) { return l->text() == QStringLiteral("Refunds get their own table."); }));
    }

    void permissionBodies()
    {
        // Returns the accessible name of the detail widget, or nothing when the view built no such
        // widget. The name is copied out because the view is gone when the lambda returns.
        const auto detailOf = [](const char *json) {
            PermissionPromptView view(promptFrom(json));
            QWidget *d = view.findChild<QWidget *>(QStringLiteral("prompt-detail"));
            return d ? std::optional<QString>(d->accessibleName()) : std::nullopt;
        };
        QCOMPARE(detailOf(kPermission), std::optional<QString>(QStringLiteral("npm test -- cart")));
        // An empty detail builds no widget at all, rather than an empty box.
        QCOMPARE(detailOf("{'sessionId':'s','promptId':'p','kind':'permission','tool':'Read','detail':'','since':'2026-01-01T10:00:00Z'}"), std::nullopt);
    }

    // Draws each kind in a typical state and makes no checks of its own. The clocks are fixed so
    // that the ages in the pictures stay the same from run to run.
    void screenshots()
    {
        const std::vector<std::pair<const char *, QString>> kinds {
            {kPermission, QStringLiteral("prompt-card-permission")},
            {kQuestions, QStringLiteral("prompt-card-questions")},
            {kPlan, QStringLiteral("prompt-card-plan")},
        };
        for (const auto &[json, name] : kinds) {
            Recorder r;
            PanePromptCard card(promptFrom(json), false, 1);
            r.watch(&card);
            card.setClock([] { return at(40); });
            // Only the question card has a question view; for the other two kinds this is null.
            if (card.questionView())
                QTest::mouseClick(card.questionView()->optionRow(0, QStringLiteral("Postgres")), Qt::LeftButton);
            screenshotBoth(&card, name);
        }
        Recorder r;
        PanePromptCard viewer(promptFrom(kPlan), false, 0, true);
        r.watch(&viewer);
        // 200 seconds, so the age is drawn in minutes, where the cards above show seconds.
        viewer.setClock([] { return at(200); });
        screenshotBoth(&viewer, QStringLiteral("prompt-card-plan-in-toolbox"));
        PanePromptCard noted(promptFrom(kPermission), false, 0);
        r.watch(&noted);
        noted.setClock([] { return at(2); });
        noted.openNote();
        // The note gets real words, so the picture shows the secondary button as "Deny with note".
        QTest::keyClicks(noted.noteField(), QStringLiteral("Run only the cart tests"));
        screenshotBoth(&noted, QStringLiteral("prompt-card-permission-note"));
    }
};

// Supplies main() with a QApplication and runs the slots. The moc file included after it holds the
// meta-object code of the class, which a Q_OBJECT class defined in a .cpp file needs in order to
// link.
QTEST_MAIN(TestPromptCard)
#include "test_prompt_card.moc"
