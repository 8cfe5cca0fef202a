// The plan editor offscreen: the coordinator's sync rules as a table, and the widget's
// styling (incremental restyling equal to a fresh one, headers made by a typed rule, undo
// that never undoes only formats, hidden markup that takes no width, aligned table columns,
// the change tint and its end, plain-text copies, the text column's inset), and screenshots.

#include "Features/Plans/Views/PlanEditor.h"
#include "Protocol/CommentRecords.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"
#include "tests/support/TestArtifacts.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/support/PictureProbe.h"
#include <QTextBlock>
#include <QTextLayout>

using namespace quorvel;
using namespace quorvel::views;
using namespace std::chrono_literals;

namespace {

// toRawText joins blocks with the Unicode paragraph separator. Swapping it one for one for a
// newline leaves every index unchanged, so an offset into this string is also a cursor position in
// the document.
QString textOf(PlanTextEdit &v)
{
    QString raw = v.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// Inserts through a cursor of its own, so it needs no focus, shown window or key event and leaves
// the view's cursor out of it. To the document it is still a change of contents, which the tests
// use to stand for the person's typing.
void typeAtEnd(PlanTextEdit &v, const QString &text)
{
    QTextCursor c(v.document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

// Every block's layout formats, written out so that two editors can be compared.
QStringList styling(PlanTextEdit &v)
{
    // One string per block, as block:state start+length{key=value,...}. The formats are read from
    // the layouts, where styling lives apart from the document's own character formats. The
    // block's user state is included so that a difference carried from block to block shows up
    // even where the ranges agree.
    QStringList out;
    for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next()) {
        QStringList ranges;
        for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
            QStringList props;
            // The properties come as a map sorted by key, so equal formats print alike whatever
            // order they were set in.
            const auto map = r.format.properties();
            for (auto it = map.begin(); it != map.end(); ++it)
                props << QStringLiteral("%1=%2").arg(it.key()).arg(it.value().toString());
            ranges << QStringLiteral("%1+%2{%3}").arg(r.start).arg(r.length).arg(props.join(QLatin1Char(',')));
        }
        out << QStringLiteral("%1:%2 %3").arg(b.blockNumber()).arg(b.userState()).arg(ranges.join(QLatin1Char(' ')));
    }
    return out;
}

// Takes a document position and turns it into an offset in its block. Ranges are half open: one
// with start 2 and length 3 covers offsets 2, 3 and 4. The first range that covers the position
// wins, and a position under none gives an empty format, which counts as not bold.
QTextCharFormat formatAt(PlanTextEdit &v, int position)
{
    const QTextBlock b = v.document()->findBlock(position);
    for (const QTextLayout::FormatRange &r : b.layout()->formats())
        if (position - b.position() >= r.start && position - b.position() < r.start + r.length)
            return r.format;
    return {};
}

// The left edge of the caret standing before the character at this position, in viewport pixels.
// Two positions with the same x have nothing visible between them, which is how the tests measure
// hidden marks and column edges.
qreal xAt(PlanTextEdit &v, int position)
{
    QTextCursor c(v.document());
    c.setPosition(position);
    return v.cursorRect(c).left();
}

// A view with its coordinator, recording what the coordinator sends out. The view is declared
// first because the coordinator takes its address; members are built in this order and destroyed
// in reverse. The connected lambda holds this, so an Editor has to stay where it was made.
struct Editor {
    PlanTextEdit view;
    PlanEditorCoordinator coordinator {&view};
    QStringList edits;
    // Filled together with edits, so the same index in both lists belongs to one save.
    QStringList sessions; // of each edit
    Editor()
    {
        // Short times keep the waits small. Code that runs without returning to the event loop
        // still sees an edit as waiting, because the save timer cannot fire until events are
        // processed.
        coordinator.saveDelay = 50ms;
        coordinator.washDuration = 150ms;
        QObject::connect(&coordinator, &PlanEditorCoordinator::edited, [this](const QString &session, const QString &t) {
            sessions << session;
            edits << t;
        });
        view.resize(900, 600);
    }
};

} // namespace

// QTest runs each private slot as a test, and a slot named like another with _data added supplies
// its rows. The tests build their own views, so what passes between them is only what is global:
// the loaded fonts, the clipboard and the chosen appearance.
class TestPlanEditor : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so that the widths they measure come from the loaded fonts.
    void initTestCase() { ui::loadFonts(); }

    // In a pane as narrow as the comments column leaves it, the plan keeps room for its words
    // and breaks its lines between words, never inside one.
    void narrowPlanBreaksBetweenWords()
    {
        PlanTextEdit edit;
        edit.setPlainText(QStringLiteral("# Partial refunds\n\nRefunds of part of an order get their own table and endpoint."));
        edit.resize(158, 400);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.document()->documentMargin() <= 12);
        // The text has three blocks: the heading, the empty one and the paragraph. More than three
        // lines in total therefore proves that at least one block wrapped, without which the check
        // on line ends would say nothing.
        int lines = 0;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
            QTextLayout *layout = b.layout();
            QVERIFY(layout);
            const QString text = b.text();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // One past the line's last character, as an offset in the block's text. For the
                // last line it equals the text's size, and the check below then stops before it
                // reads a character there; the empty block passes the same way.
                const int end = line.textStart() + line.textLength();
                ++lines;
                // A line ends at the block's end or after a space: no word is cut in two.
                QVERIFY2(end >= text.size() || text.at(end - 1).isSpace() || text.at(end).isSpace(),
                         qPrintable(text.mid(line.textStart(), line.textLength())));
                QVERIFY(line.naturalTextWidth() <= edit.viewport()->width());
            }
        }
        QVERIFY(lines > 3);
        // Correct layout alone could still paint nothing, so the picture has to hold pixels of the
        // text colour too.
        const QImage shot = edit.viewport()->grab().toImage();
        QVERIFY(test::inkedPixels(shot, edit.viewport(), edit.viewport(), edit.palette().color(QPalette::Text)) > 40);
    }

    // Each row is a start text, something typed after it and an outside text, then the expected
    // view. An empty start means that no text came before, and an empty typed means that no edit
    // is waiting. In the second row only "- c" is tinted: blank lines are left out, and so is the
    // second "- b", whose words the old text already had.
    void syncRules_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("tinted");
        QTest::addColumn<bool>("typing");
        QTest::newRow("first text is not tinted") << "" << "" << "# A\n- b" << true << "s1" << "# A\n- b" << QStringList {} << false;
        QTest::newRow("locked replace tints new lines") << "# A\n- b" << "" << "# A\n- b\n- c\n\n  \n- b" << true << "s1"
                                                        << "# A\n- b\n- c\n\n  \n- b" << QStringList {"- c"} << false;
        // Outside text while the person's edit waits is merged with it; the edit still goes out.
        QTest::newRow("locked write while typing keeps both") << "# A" << "x" << "# B\n- new" << true << "s1" << "# B\n- new\n# Ax"
                                                              << QStringList {"# B", "- new"} << true;
        // Both sides changed the only line of "# A", to "# B" outside and "# Ax" here. Neither is
        // dropped: the outside line comes first and the typed one follows. In the next row the
        // changes touch different lines, so each lands in its place and no line is doubled.
        QTest::newRow("typing keeps both of one line") << "# A" << "x" << "# B" << false << "s1" << "# B\n# Ax" << QStringList {"# B"} << true;
        QTest::newRow("typing merges other lines") << "# A\n- b\n- c" << "x" << "# A2\n- b\n- c" << false << "s1" << "# A2\n- b\n- cx"
                                                   << QStringList {"# A2"} << true;
        QTest::newRow("unlocked change applies") << "# A" << "" << "# B" << false << "s1" << "# B" << QStringList {} << false;
        // Another session's text is no rival version of this one, so it replaces the view without
        // a merge, and the typing flag falls.
        QTest::newRow("session switch applies") << "# A" << "x" << "# C" << false << "s2" << "# C" << QStringList {} << false;
        QTest::newRow("incoming equal keeps the view") << "# A" << "" << "# A" << false << "s1" << "# A" << QStringList {} << false;
    }
    void syncRules()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, incoming);
        QFETCH(bool, locked);
        QFETCH(QString, session);
        QFETCH(QString, shown);
        QFETCH(QStringList, tinted);
        QFETCH(bool, typing);
        Editor e;
        // Skipped for an empty start, so that the incoming text is the first the coordinator ever
        // gets.
        if (!start.isEmpty())
            e.coordinator.sync(start, false, false, QStringLiteral("s1"), false);
        if (!typed.isEmpty())
            typeAtEnd(e.view, typed);
        // Follows the typing with no event loop between, so the save delay has not run out and the
        // edit is still waiting when the outside text arrives.
        e.coordinator.sync(incoming, locked, false, session, false);
        QCOMPARE(textOf(e.view), shown);
        // The washed ranges are offsets into the view's text. They can be cut out of the expected
        // string because the comparison above has shown the two to be equal.
        QStringList washed;
        for (const auto &r : e.coordinator.washed())
            washed << shown.mid(r.location, r.length);
        QCOMPARE(washed, tinted);
        QCOMPARE(e.coordinator.isTyping(), typing);
        QCOMPARE(e.view.isReadOnly(), locked);
    }

    // The same outside text arriving again after the person's edit changes nothing; the edit
    // goes out one save delay after the last key.
    void incomingEqualAndTheSave()
    {
        Editor e;
        e.coordinator.sync(QStringLiteral("# A"), false, false, QStringLiteral("s1"), false);
        typeAtEnd(e.view, QStringLiteral("y"));
        // The second insertion comes while the first still waits. The recorded list must be the
        // single text "# Ayz", not one save for each letter.
        typeAtEnd(e.view, QStringLiteral("z"));
        QVERIFY(e.edits.isEmpty());
        QTRY_COMPARE(e.edits, QStringList {QStringLiteral("# Ayz")});
        QVERIFY(!e.coordinator.isTyping());
        // By now the edit is saved and nothing is waiting, yet the view differs from this text. It
        // has to be recognised as the outside text already taken in, or it would wipe out "yz".
        e.coordinator.sync(QStringLiteral("# A"), false, false, QStringLiteral("s1"), false);
        QCOMPARE(textOf(e.view), QStringLiteral("# Ayz"));
    }

    // A change of width that moves the text's margin (and the document's revision) is no edit:
    // nothing goes out, and the outside text that comes next is taken in.
    void aNewMarginIsNoEdit()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("# A\n- one"), false, false, QStringLiteral("s1"), false);
        const qreal wide = e.view.document()->documentMargin();
        const int revision = e.view.document()->revision();
        e.view.resize(300, 600);
        QTRY_VERIFY(e.view.document()->documentMargin() != wide);
        // Shows that the revision really moved, so a coordinator that took a new revision for
        // typing would fail the next check.
        QVERIFY(e.view.document()->revision() != revision);
        QVERIFY(!e.coordinator.isTyping());
        e.coordinator.sync(QStringLiteral("# A\n- one\n- two"), false, false, QStringLiteral("s1"), false);
        QCOMPARE(textOf(e.view), QStringLiteral("# A\n- one\n- two"));
        e.view.resize(900, 600);
        // Three save delays long, so a save wrongly started by either resize would have gone out
        // by now.
        QTest::qWait(150);
        QVERIFY(e.edits.isEmpty());
        // A key typed after it is the person's.
        typeAtEnd(e.view, QStringLiteral("!"));
        QTRY_COMPARE(e.edits, QStringList {QStringLiteral("# A\n- one\n- two!")});
    }

    // A save pending when the session switches goes out with the text and session it was
    // typed with.
    void aPendingSaveKeepsItsSession()
    {
        Editor e;
        e.coordinator.sync(QStringLiteral("old"), false, false, QStringLiteral("s1"), false);
        typeAtEnd(e.view, QStringLiteral("!"));
        e.coordinator.sync(QStringLiteral("other"), false, false, QStringLiteral("s2"), false);
        // Waits for the save of "old!" although the view already shows the other session's text,
        // so what is sent cannot be read from the view at that moment.
        QTRY_COMPARE(e.edits, QStringList {QStringLiteral("old!")});
        QCOMPARE(e.sessions, QStringList {QStringLiteral("s1")});
        QCOMPARE(textOf(e.view), QStringLiteral("other"));
    }

    // The first text gets no tint, so a second sync is needed to make one. Only the added line is
    // selected, without the line break before it. When the time is up, both the view's selections
    // and the coordinator's ranges must be empty.
    void tintGoesAfterItsTime()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("a"), true, false, QStringLiteral("s1"), false);
        e.coordinator.sync(QStringLiteral("a\nb"), true, false, QStringLiteral("s1"), false);
        QCOMPARE(e.view.extraSelections().size(), 1);
        QCOMPARE(e.view.extraSelections().first().cursor.selectedText(), QStringLiteral("b"));
        QTRY_COMPARE(e.view.extraSelections().size(), 0);
        QVERIFY(e.coordinator.washed().empty());
    }

    // Restyling after any edit equals a fresh styling of the final text.
    void incrementalEqualsFresh_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("markdown");
        // Offsets into this table: the heading starts at 0, the header row at 4, the rule at 14
        // and the body row at 24. Position 28 is the pipe after "c", so text put there widens that
        // cell, and position 15 is just inside the rule, where an "x" stops it from being one.
        const QString table = QStringLiteral("# T\n| a | b |\n|---|---|\n| c | d |\ntail");
        // Position 9 is the end of the first row. The rule goes in below it, so a block above the
        // edit has to be restyled as well.
        QTest::newRow("rule under a row") << "| a | b |\n| c | d |" << 9 << "\n|---|---|" << false;
        QTest::newRow("widen a body cell") << table << 28 << " much longer" << false;
        QTest::newRow("break the rule") << table << 15 << "x" << false;
        // A fence opened at the very top changes the meaning of all the blocks below it, though
        // none of them is edited.
        QTest::newRow("open a fence") << "a **b**\n| x |\n|-|\nc" << 0 << "```\n" << false;
        QTest::newRow("markdown table") << table << 28 << "zz" << true;
        QTest::newRow("heading and inline") << "plain\n**b** `c`" << 0 << "## " << false;
    }
    void incrementalEqualsFresh()
    {
        QFETCH(QString, start);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(bool, markdown);
        Editor edited;
        edited.coordinator.sync(start, false, markdown, QStringLiteral("s1"), true);
        QTextCursor c(edited.view.document());
        c.setPosition(at);
        // One insertion per character, so the styling passes through each half-typed state, such
        // as "|-" on the way to a rule. Anything left over from such a state would show in the
        // comparison.
        for (const QChar ch : typed)
            c.insertText(QString(ch));
        Editor fresh;
        fresh.coordinator.sync(textOf(edited.view), false, markdown, QStringLiteral("s1"), true);
        QCOMPARE(styling(edited.view), styling(fresh.view));
    }

    // Position 2 is the "a" of the first cell. Its weight is read before and after, though the
    // keys only touch the line below it.
    void aTypedRuleMakesTheRowAHeader()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("| a | b |"), false, false, QStringLiteral("s1"), false);
        QVERIFY(formatAt(e.view, 2).fontWeight() < QFont::DemiBold);
        e.view.setFocus();
        // textCursor returns a copy, so the moved cursor has to be set back for the keys to land
        // at the end.
        QTextCursor c = e.view.textCursor();
        c.movePosition(QTextCursor::End);
        e.view.setTextCursor(c);
        QTest::keyClick(&e.view, Qt::Key_Return);
        QTest::keyClicks(&e.view, QStringLiteral("|---|---|"));
        // Also shows that Return after a table row adds nothing of its own to the new line.
        QCOMPARE(textOf(e.view), QStringLiteral("| a | b |\n|---|---|"));
        QVERIFY(formatAt(e.view, 2).fontWeight() >= QFont::DemiBold);
    }

    // Counts undo steps relative to the start, then goes back through them with real key presses.
    void undoGivesTextBackAndNeverOnlyFormats()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("# Plan\n- one"), false, false, QStringLiteral("s1"), false);
        e.view.setFocus();
        QTextCursor c = e.view.textCursor();
        c.movePosition(QTextCursor::End);
        e.view.setTextCursor(c);
        const int before = e.view.document()->availableUndoSteps();
        QTest::keyClicks(&e.view, QStringLiteral(" **two**"));
        const int typedSteps = e.view.document()->availableUndoSteps();
        QVERIFY(typedSteps > before);
        // Switching the styling adds nothing to undo.
        e.coordinator.sync(QStringLiteral("# Plan\n- one"), false, true, QStringLiteral("s1"), false);
        QCOMPARE(e.view.document()->availableUndoSteps(), typedSteps);
        const QString typed = textOf(e.view);
        QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
        const QString undone = textOf(e.view);
        QVERIFY(undone != typed);
        // How many typed characters one undo takes back is left open. It must change the text, and
        // what remains must be a beginning of the typed text.
        QVERIFY(QStringLiteral("# Plan\n- one **two**").startsWith(undone));
        while (e.view.document()->isUndoAvailable())
            QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
        // With no steps left the synced text is still there, so loading it was not itself an undo
        // step.
        QCOMPARE(textOf(e.view), QStringLiteral("# Plan\n- one"));
    }

    // The first line is ten characters long, so the unmarked "bold x" starts at 11. Position 2 is
    // the "b" behind the two asterisks; if they take no room, it stands at the same x as position
    // 11. One pixel of difference is allowed for rounding.
    void hiddenMarkupTakesNoWidth()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("**bold** x\nbold x\n`code`\ncode"), false, false, QStringLiteral("s1"), false);
        QVERIFY(qAbs(xAt(e.view, 2) - xAt(e.view, 11)) <= 1);
        // After the bold word: the same place as after the same word in bold without marks
        // is not asked; the marks only must vanish.
        const int code = 18;
        QVERIFY(qAbs(xAt(e.view, code + 1) - xAt(e.view, code)) <= 1);
        // The marks are fully transparent as well as narrow, so no trace of them is painted.
        QVERIFY(formatAt(e.view, 0).foreground().color().alpha() == 0);
    }

    void tableColumnsAlign()
    {
        Editor e;
        e.view.show();
        const QString text = QStringLiteral("| a | b | c |\n|---|---|---|\n| a much longer cell | d | e |\n| mid | ff |\n| single |");
        e.coordinator.sync(text, false, false, QStringLiteral("s1"), false);
        // The x of a row's pipe, both counted from 0; seen starts at -1 so that the first pipe
        // found is number 0. For a pipe that is not there it returns a value far outside the view,
        // which cannot pass as aligned with a real one.
        auto pipeX = [&](int row, int pipe) {
            const QTextBlock b = e.view.document()->findBlockByNumber(row);
            int seen = -1;
            for (int i = 0; i < b.text().size(); ++i)
                if (b.text().at(i) == u'|' && ++seen == pipe)
                    return xAt(e.view, b.position() + i);
            return qreal(-1000);
        };
        // The header's pipe 1 is its 5th character and that of the long row its 22nd, so they can
        // only line up if the short cell is widened.
        QVERIFY(qAbs(pipeX(0, 1) - pipeX(2, 1)) <= 1);
        QVERIFY(qAbs(pipeX(0, 1) - pipeX(3, 1)) <= 1);
        QVERIFY(qAbs(pipeX(0, 2) - pipeX(2, 2)) <= 1);
        // The rule row collapses.
        const QTextBlock rule = e.view.document()->findBlockByNumber(1);
        // The rule's characters stay in the document; only the height of its layout shrinks.
        QVERIFY(rule.layout()->boundingRect().height() < 5);
    }

    // The marks hidden on screen must still be in the copied text. The HTML form, which a rich
    // text editor would offer beside it, has to be absent, or a paste elsewhere could bring the
    // styling along.
    void copyIsPlainText()
    {
        Editor e;
        e.coordinator.sync(QStringLiteral("# Plan **bold**"), false, false, QStringLiteral("s1"), false);
        e.view.selectAll();
        e.view.copy();
        const QMimeData *m = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(m->text(), QStringLiteral("# Plan **bold**"));
        QVERIFY(!m->hasHtml());
        // A locked editor's cut copies and removes nothing.
        e.coordinator.sync(QStringLiteral("locked"), true, false, QStringLiteral("s1"), false);
        e.view.show();
        e.view.setFocus();
        e.view.selectAll();
        QTest::keyClick(&e.view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("locked"));
        QCOMPARE(textOf(e.view), QStringLiteral("locked"));
    }

    // No coordinator here: the inset follows from the view's own width, 80 at 1400 and 64 at 900.
    void textColumnInset()
    {
        PlanTextEdit v;
        v.resize(1400, 400);
        v.show();
        QCOMPARE(v.horizontalInset(), 80);
        v.resize(900, 400);
        QTRY_COMPARE(v.horizontalInset(), 64);
    }

    void commentPassagesOpenTheirThread()
    {
        Editor e;
        e.view.show();
        e.coordinator.sync(QStringLiteral("Keep the cache small."), false, false, QStringLiteral("s1"), false);
        CommentThread open;
        open.id = QStringLiteral("t1");
        open.anchor.value = CommentAnchor::Passage {QStringLiteral("cache"), std::nullopt, std::nullopt, 1};
        // A copy on the same words, differing in id and state. It must yield no passage, so
        // exactly one is left, and that one is open because its id is the one passed in.
        CommentThread resolved = open;
        resolved.id = QStringLiteral("t2");
        resolved.resolved = true;
        const auto passages = PlanCommentPassage::passages({open, resolved}, QStringLiteral("t1"));
        QCOMPARE(passages.size(), size_t(1));
        QVERIFY(passages.front().isOpen);
        e.coordinator.update(textOf(e.view), false, false, false, QStringLiteral("s1"), passages);
        QCOMPARE(e.view.commentRanges().size(), size_t(1));
        QStringList opened;
        QObject::connect(&e.view, &PlanTextEdit::commentOpened, [&](const QString &id) { opened << id; });
        // The caret at the block's start lies on "Keep", outside the passage, so this click must
        // not report a thread.
        QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, e.view.cursorRect(QTextCursor(e.view.document()->findBlock(0))).center());
        QVERIFY(opened.isEmpty());
        QTextCursor c(e.view.document());
        // "cache" covers positions 9 to 13, so 11 is inside it. The extra pixel to the right puts
        // the click on the character itself, not on the edge between two.
        c.setPosition(11);
        QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, e.view.cursorRect(c).center() + QPoint(1, 0));
        QCOMPARE(opened, QStringList {QStringLiteral("t1")});
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<bool>("dark");
        QTest::newRow("preview light") << false << false;
        QTest::newRow("preview dark") << false << true;
        QTest::newRow("markdown light") << true << false;
        QTest::newRow("markdown dark") << true << true;
    }
    // Saves one picture per row for looking at, such as plan-editor-preview-dark; apart from the
    // window being shown, nothing in it is checked.
    void screenshots()
    {
        QFETCH(bool, markdown);
        QFETCH(bool, dark);
        // Comes before the palette is read below, because current() gives the colour of the scheme
        // in force at that moment.
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        QWidget frame;
        frame.setAutoFillBackground(true);
        QPalette p = frame.palette();
        p.setColor(QPalette::Window, ui::Palette::background.current());
        frame.setPalette(p);
        frame.resize(1000, 760);
        auto *e = new Editor;
        // The view is a member of Editor, yet the frame now counts it as a child and would delete
        // it. The Editor therefore has to be deleted before the frame goes out of scope; the
        // view's destructor takes it off the frame.
        e->view.setParent(&frame);
        e->view.setGeometry(frame.rect());
        const QString text = QStringLiteral(
            "# Plan: Cache the readers\n\nKeep the **reader cache** small and _easy_ to drop.\n\n## Steps\n"
            "1. Add `CacheStore` with a size cap\n2. Move the readers over\n- [ ] Measure the hit rate\n\n"
            "| Part | Owner | State |\n|---|---|---|\n| Store | me | `done` |\n| Readers of the index | you | open |\n\n"
            "```cpp\nauto store = CacheStore(512);\n```\n");
        CommentThread thread;
        thread.id = QStringLiteral("t1");
        thread.anchor.value = CommentAnchor::Passage {QStringLiteral("Move the readers over"), std::nullopt, std::nullopt, 7};
        e->coordinator.update(text, false, false, markdown, QStringLiteral("s1"), PlanCommentPassage::passages({thread}, std::nullopt));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        test::saveArtifact(&frame, QStringLiteral("plan-editor-%1-%2").arg(markdown ? "markdown" : "preview", dark ? "dark" : "light"));
        delete e;
        // The chosen scheme is global, so it is cleared again for whatever runs next.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

// The class is declared in a .cpp, so its moc output is included after it; QTest finds the slots
// through that data.
QTEST_MAIN(TestPlanEditor)
#include "test_plan_editor.moc"
