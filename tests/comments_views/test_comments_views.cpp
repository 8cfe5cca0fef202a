// The share-link comment views on hand-written records: the message and dismissed line, the
// thread row closed and open (its reply against a real comments client whose frames the
// test catches and answers), the column (counts, order, empty texts, dismissing and undo,
// errors, scrolling, rows kept by thread id), with screenshots in both appearances.

#include "CommentsFixtures.h"
#include "TestArtifacts.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Comments/Views/ShareCommentChip.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "tests/support/PictureProbe.h"

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

// Qt Test carries a data column's value inside a QVariant, so each type named in addColumn and
// QFETCH must be known to the metatype system. These three are used as columns below: a comment, a
// whole thread and an optional author. A new column type needs its own declaration here, at global
// scope and before the first use, or addColumn does not compile.
Q_DECLARE_METATYPE(ThreadComment)
Q_DECLARE_METATYPE(CommentThread)
Q_DECLARE_METATYPE(std::optional<CommentAuthor>)

namespace {

// The one link the helpers below agree on: published() puts it in the record, inputs() in the row
// and list() in the service's answer. The context's maps and sets are keyed by it too, so a test
// that wants another link has to change the token itself, as buttonFollowsEachTokenOnce does.
const QString token = QStringLiteral("tok1");

// A comments client that looks connected; the frames it sends are kept.
struct Client {
    MacComments comments;
    std::vector<ClientFrame> frames;
    Client()
    {
        comments.isConnected = [] { return true; };
        comments.mac = [] { return QStringLiteral("studio"); };
        comments.send = [this](const ClientFrame &f) { frames.push_back(f); };
        comments.setOffered(true);
    }
    // Picks the frames whose payload holds a T and copies them out in the order they were sent.
    // Frames of other kinds are passed over, so a count taken here is not disturbed by the list
    // requests that following a link brings. The result is a snapshot: a frame sent later shows up
    // only in a new call.
    template <class T>
    std::vector<T> sent() const
    {
        std::vector<T> out;
        for (const ClientFrame &f : frames)
            if (const T *t = std::get_if<T>(&f.payload()))
                out.push_back(*t);
        return out;
    }
    // The service's list of the link's threads, as it answers a follow (made here when no view
    // made it).
    void list(std::vector<CommentThread> threads, std::optional<QString> id = {}, std::optional<QString> error = {})
    {
        comments.follow(token);
        comments.received(CommentsList {id, token, std::move(threads), error});
    }
};

// The kind defaults to a canvas link; the tests about passages in a plan pass "plan". The record
// carries no comment counts, so buttonCounts sets them itself.
PublishedLink published(const QString &kind = QStringLiteral("canvas"))
{
    PublishedLink l;
    l.token = token;
    l.kind = kind;
    l.title = QStringLiteral("Landing");
    l.url = QUrl(QStringLiteral("https://share.example/t/tok1"));
    return l;
}

// Builds a row's inputs by hand, for tests that have no column to do it. The place is worked out
// from the thread's anchor through CommentWords. The client goes in as a plain pointer, so the
// Client must outlive the row that takes these inputs.
ThreadRowInputs inputs(const CommentThread &t, Client &c, bool open)
{
    ThreadRowInputs in;
    in.thread = t;
    in.place = CommentWords::place(t);
    in.isOpen = open;
    in.token = token;
    in.comments = &c.comments;
    in.group = QStringLiteral("g1");
    in.tab = ToolTab {Tool::canvas, QStringLiteral("shared")};
    return in;
}

// Makes n comments with ids "c1" to "cn" and the matching text, all by Ann except the one at index
// firstOwnerAt, which is the owner's. Just that one index changes hands, not the ones after it:
// comments(4, 3) gives Ann, Ann, Ann, owner. The default -1 matches no index, so every comment is
// Ann's.
std::vector<ThreadComment> comments(int n, qint64 firstOwnerAt = -1)
{
    std::vector<ThreadComment> out;
    for (int i = 0; i < n; ++i)
        out.push_back(comment(QStringLiteral("c%1").arg(i + 1), i == firstOwnerAt ? ownerAuthor() : reviewer(QStringLiteral("Ann")),
                              QStringLiteral("Comment number %1").arg(i + 1)));
    return out;
}

// Two passes, because handling an event in the first may post another that the second then
// delivers. Views that gather several changes into one later refresh are up to date after this.
// What needs real time to pass, such as the dismiss hold, is waited for with the QTRY macros
// instead.
void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

} // namespace

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, and cleanup() runs after each
// of those runs. The column names given in the table must match the variable names in QFETCH
// exactly, or the lookup fails at run time.
class CommentsViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The default locale is fixed to US English so that the ages
    // compared below read the same whatever the machine is set to.
    void initTestCase()
    {
        ui::loadFonts();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The colour scheme is one setting for the whole process. The screenshot tests leave it dark,
    // and may also return early on a failed check, so it is put back here rather than at the end
    // of each test.
    void cleanup() { ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light); }

    // ---- ages whatever the locale -----------------------------------------------------------

    // The age as the message shows it, with the process's locale set to each of these; a locale
    // that names no language (C, POSIX) reads as English, with English plurals.
    void agesReadRightInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("age");
        // Pairs each writing time with the age expected for it, by position, and names the table
        // row after the locale and the time. A list given here may hold at most five ages, the
        // number of times in the array.
        const auto rows = [](const QString &locale, const QStringList &ages) {
            // The expected ages place the context's clock at noon on 2026-03-01: 11:59:43 is 17
            // seconds before it, 11:59:00 one minute and 09:00:00 three hours. One and two minutes
            // are both there, and one and three hours, so that the singular and the plural are
            // each checked.
            const char *written[] = {"2026-03-01T11:59:43Z", "2026-03-01T11:59:00Z", "2026-03-01T11:58:00Z", "2026-03-01T11:00:00Z",
                                     "2026-03-01T09:00:00Z"};
            for (int i = 0; i < ages.size(); ++i)
                QTest::newRow(qPrintable(locale + u' ' + QString::fromLatin1(written[i]))) << locale << QString::fromLatin1(written[i]) << ages[i];
        };
        const QStringList english {u"17 seconds ago"_s, u"1 minute ago"_s, u"2 minutes ago"_s, u"1 hour ago"_s, u"3 hours ago"_s};
        rows(u"C"_s, english);
        rows(u"POSIX"_s, english);
        rows(u"en_US"_s, english);
        rows(u"de_DE"_s, {u"vor 17 Sekunden"_s, u"vor 1 Minute"_s, u"vor 2 Minuten"_s, u"vor 1 Stunde"_s, u"vor 3 Stunden"_s});
    }
    void agesReadRightInEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, written);
        QFETCH(QString, age);
        // A QLocale built without arguments is a copy of the current default, the one initTestCase
        // set. It is kept so that this run's locale can be undone.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The message is both built and asked for its age while the tested locale is the default,
        // so it does not matter at which of the two moments the words are made. The temporary
        // holding the Latin-1 bytes lives until the end of this declaration, long enough for
        // comment() to read the pointer.
        CommentMessage message(comment(u"a"_s, reviewer(u"Ann"_s), u"hi"_s, written.toLatin1().constData()), false, FieldCommentsContext().times());
        const QString shown = message.shownAge();
        // Restored before the comparison, since a failing QCOMPARE returns from the function at
        // once and would leave the wrong locale to the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(shown, age);
    }

    // ---- message and dismissed line --------------------------------------------------------

    void message_data()
    {
        // The isNew column is what the message is told, the dot column what it then shows. They
        // differ in the first row, where an owner's comment passed in as new gets no dot.
        QTest::addColumn<ThreadComment>("comment");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("age");
        // An owner with an empty name is shown as "Owner" and takes the initial "O" from that
        // word. The comment has no time of its own here, and the fixture's usual one gives "1 hour
        // ago".
        QTest::newRow("owner without a name, never new")
            << comment(QStringLiteral("a"), ownerAuthor(QString()), QStringLiteral("hi")) << true << QStringLiteral("O")
            << QStringLiteral("Owner") << true << false << QStringLiteral("1 hour ago");
        // A name made of spaces counts as no name. The initial comes from the word shown in its
        // place, so "Someone" gives "S".
        QTest::newRow("reviewer of spaces") << comment(QStringLiteral("b"), reviewer(QStringLiteral("   ")), QStringLiteral("x"))
                                            << true << QStringLiteral("S") << QStringLiteral("Someone") << false << true
                                            << QStringLiteral("1 hour ago");
        // Spaces and tabs around the name are dropped while its lower case stays, giving "ann
        // lee". The initials are raised to capitals: "AL".
        QTest::newRow("padded name kept as written")
            << comment(QStringLiteral("c"), reviewer(QStringLiteral("  ann lee\t")), QStringLiteral("x"), "2026-03-01T09:00:00Z")
            << false << QStringLiteral("AL") << QStringLiteral("ann lee") << false << false << QStringLiteral("3 hours ago");
        // Exactly 24 hours before the clock's noon the age turns from hours to a named day, so
        // this reads "yesterday" and not a number of hours.
        QTest::newRow("a day before is named")
            << comment(QStringLiteral("d"), reviewer(QStringLiteral("Bo")), QStringLiteral("x"), "2026-02-28T12:00:00Z") << false
            << QStringLiteral("B") << QStringLiteral("Bo") << false << false << QStringLiteral("yesterday");
    }
    void message()
    {
        // Inside this function the fetched value named comment hides the fixture function
        // comment(), so another comment cannot be made here by an unqualified call. The variable's
        // name has to stay as it is, since it is also the column's name.
        QFETCH(ThreadComment, comment);
        QFETCH(bool, isNew);
        QFETCH(QString, initials);
        QFETCH(QString, name);
        QFETCH(bool, badge);
        QFETCH(bool, dot);
        QFETCH(QString, age);
        CommentMessage m(comment, isNew, FieldCommentsContext().times());
        QCOMPARE(m.shownInitials(), initials);
        QCOMPARE(m.shownName(), name);
        QCOMPARE(m.showsOwnerBadge(), badge);
        QCOMPARE(m.isNew(), dot);
        QCOMPARE(m.shownAge(), age);
        QVERIFY(m.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(ui::componentName(&m), QStringLiteral("CommentMessage"));
    }

    // The label must hold the text with its blank line and its single line break unchanged, so
    // neither trimming between paragraphs nor joining of lines may creep in. Word wrap is checked
    // as well, because without it a long paragraph would ask for its full width on one line.
    void messageKeepsEveryParagraph()
    {
        const QString text = QStringLiteral("First paragraph.\n\nSecond one\nand a third line.");
        CommentMessage m(comment(QStringLiteral("a"), reviewer(QStringLiteral("Ann")), text), false, FieldCommentsContext().times());
        QCOMPARE(m.textLabel()->text(), text);
        QVERIFY(m.textLabel()->wordWrap());
    }

    // The count is checked after each of two clicks. A signal sent twice per click would give 2 on
    // the first check, and a line that falls silent after its first click would stay at 1 on the
    // second.
    void dismissedLineCallsUndoOncePerClick()
    {
        int undos = 0;
        DismissedLine line;
        QObject::connect(&line, &DismissedLine::undoAsked, [&] { ++undos; });
        line.clickUndo();
        QCOMPARE(undos, 1);
        line.clickUndo();
        QCOMPARE(undos, 2);
    }

    // ---- thread row ------------------------------------------------------------------------

    void closedRow_data()
    {
        // A thread's first comment is its opening and the rest are replies, so five comments read
        // "4 replies". One comment and none both give an empty text; an empty thread must not end
        // up with a count of minus one.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("replies");
        QTest::newRow("one") << 1 << QString();
        QTest::newRow("two") << 2 << QStringLiteral("1 reply");
        QTest::newRow("five") << 5 << QStringLiteral("4 replies");
        QTest::newRow("none") << 0 << QString();
    }
    void closedRow()
    {
        QFETCH(int, count);
        QFETCH(QString, replies);
        // The row keeps pointers to the context and, through its inputs, to the client. Locals are
        // destroyed in reverse order, so declaring the row last makes it go first. The other tests
        // with rows, columns and buttons declare theirs in the same order.
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), boardAnchor(QStringLiteral("login.html")), comments(count)), c, false));
        QCOMPARE(row.replyCountText(), replies);
        // A closed row builds a message for the opening comment alone, "c1", however many follow,
        // and none for an empty thread. Calling front() on that empty list would be undefined,
        // hence the condition around the next check.
        QCOMPARE(int(row.messages().size()), count > 0 ? 1 : 0);
        if (count > 0)
            QCOMPARE(row.messages().front()->comment().id, QStringLiteral("c1"));
        // The board's file name loses its ending for display: "login.html" becomes "login".
        QCOMPARE(row.placeText(), QStringLiteral("login"));
        QVERIFY(!row.showsReplyField());
        QVERIFY(!row.dismissButton());
    }

    // Once open, the row builds all three messages, and the reply count goes because the replies
    // themselves are on view. The anchor made without arguments points at neither a board nor a
    // passage, so the row has no place to name.
    void openRow()
    {
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(3)), c, true));
        QCOMPARE(int(row.messages().size()), 3);
        QVERIFY(row.showsReplyField());
        QVERIFY(row.replyCountText().isEmpty());
        QVERIFY(row.sendToChatButton());
        QVERIFY(row.dismissButton());
        QVERIFY(!row.reopenButton());
        QVERIFY(row.placeText().isEmpty());
        QVERIFY(!row.showsOutdated());
        QCOMPARE(row.replyField()->placeholderText(), QStringLiteral("Reply…"));
    }

    void resolvedRow_data()
    {
        QTest::addColumn<std::optional<CommentAuthor>>("by");
        QTest::addColumn<QString>("text");
        // The first two rows show that "Resolved by" uses the same fallback names as a message:
        // "Owner" for a nameless owner and a capital "Someone" for a reviewer whose name is blank.
        // When no author was recorded at all the word is a lower-case "someone", so the two cases
        // can be told apart.
        QTest::newRow("owner without name") << std::optional<CommentAuthor>(ownerAuthor(QString())) << QStringLiteral("Resolved by Owner");
        QTest::newRow("reviewer of spaces") << std::optional<CommentAuthor>(reviewer(QStringLiteral("  "))) << QStringLiteral("Resolved by Someone");
        QTest::newRow("nobody recorded") << std::optional<CommentAuthor>() << QStringLiteral("Resolved by someone");
        QTest::newRow("named") << std::optional<CommentAuthor>(reviewer(QStringLiteral(" Bo "))) << QStringLiteral("Resolved by Bo");
    }
    void resolvedRow()
    {
        QFETCH(std::optional<CommentAuthor>, by);
        QFETCH(QString, text);
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        // The row is open and its thread resolved. In that state replying, sending to chat and
        // dismissing all give way to reopening, the one action left.
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(2), 0, true, by), c, true));
        QCOMPARE(row.resolvedByText(), text);
        QVERIFY(!row.showsReplyField());
        QVERIFY(!row.sendToChatButton());
        QVERIFY(!row.dismissButton());
        QVERIFY(row.reopenButton());
    }

    void newMarks_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<int>("ownerAt");
        QTest::addColumn<QString>("marked");
        // Unread is a number, not a list of ids, so the marks are counted back from the end of the
        // thread. With four comments and two unread, the third and fourth are marked: "0011".
        QTest::newRow("last two") << qint64(2) << -1 << QStringLiteral("0011");
        // The owner's comment at index 3 uses up one of the last two places without being marked,
        // and the count does not reach further back to make up for it. The result is "0010", not
        // "0110".
        QTest::newRow("owner among the last two") << qint64(2) << 3 << QStringLiteral("0010");
        // A count larger than the thread stops at its start. All four comments fall within the
        // nine, and the first stays unmarked because it is the owner's: "0111".
        QTest::newRow("more than there are") << qint64(9) << 0 << QStringLiteral("0111");
        QTest::newRow("none") << qint64(0) << -1 << QStringLiteral("0000");
    }
    void newMarks()
    {
        QFETCH(qint64, unread);
        QFETCH(int, ownerAt);
        QFETCH(QString, marked);
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(4, ownerAt), unread), c, true));
        // One digit per message in display order, so that a failed comparison prints the whole
        // pattern of marks at once.
        QString got;
        for (CommentMessage *m : row.messages())
            got += m->isNew() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, marked);
    }

    // Being outdated is not part of the thread; it is told to the row through its inputs. The same
    // row is given both values in turn, which shows that the mark also goes away again. A passage
    // has no place text, unlike a board.
    void passageHeader()
    {
        Client c;
        FieldCommentsContext ctx;
        const CommentThread t = makeThread(QStringLiteral("t1"), passageAnchor(QStringLiteral("ship on Friday")), comments(1));
        CommentThreadRow row(&ctx);
        ThreadRowInputs in = inputs(t, c, false);
        in.isOutdated = true;
        row.setInputs(in);
        QVERIFY(row.showsOutdated());
        QVERIFY(row.placeText().isEmpty());
        in.isOutdated = false;
        row.setInputs(in);
        QVERIFY(!row.showsOutdated());
    }

    void blankReplyIsNotSent()
    {
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1)), c, true));
        // The row offers three ways to send: the button, the Return key and send() itself. An
        // empty field and one holding spaces both leave the button disabled, and the two calls
        // further down go past the button, so the check for blank text has to hold in send() as
        // well.
        QVERIFY(!row.sendButton()->isEnabled());
        row.replyField()->setPlainText(QStringLiteral("   "));
        QVERIFY(!row.sendButton()->isEnabled());
        QTest::keyClick(row.replyField(), Qt::Key_Return);
        row.send();
        QVERIFY(c.sent<ClientFrame::CommentReply>().empty());
        QVERIFY(!row.isSending());
    }

    void replySucceeds()
    {
        Client c;
        FieldCommentsContext ctx;
        CommentThread t = makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1));
        // The client is given the thread before the row is built, as it would be in use. The
        // answer further down then replaces a list the client already holds.
        c.list({t});
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(t, c, true));
        // Spaces and the line break around the reply are there to be stripped: the frame must
        // carry "On it". The blank check and this trimming together mean no reply goes out with
        // nothing but spaces in it.
        row.replyField()->setPlainText(QStringLiteral("  On it \n"));
        QVERIFY(row.sendButton()->isEnabled());
        QTest::keyClick(row.replyField(), Qt::Key_Return);
        QVERIFY(row.isSending());
        QVERIFY(!row.replyField()->isEnabled());
        QVERIFY(!row.sendButton()->isEnabled());
        // A second Return while it is on its way sends nothing more.
        row.send();
        // The copy is taken after both attempts, so one frame here means the second was held back
        // by the sending state. The frame's id is needed below to answer this very request.
        const auto replies = c.sent<ClientFrame::CommentReply>();
        QCOMPARE(int(replies.size()), 1);
        QCOMPARE(replies[0].text, QStringLiteral("On it"));
        QCOMPARE(replies[0].thread, QStringLiteral("t1"));
        t.comments.push_back(comment(QStringLiteral("c9"), ownerAuthor(), QStringLiteral("On it")));
        // The service answers a reply with the link's new list under the request's id. That id is
        // what ends the sending state. The row learns of it a little later, so the next check
        // waits rather than looking at once.
        c.list({t}, replies[0].id);
        QTRY_VERIFY(!row.isSending());
        QVERIFY(row.replyField()->toPlainText().isEmpty());
        QVERIFY(!row.problem());
    }

    void replyFailureKeepsTheText()
    {
        Client c;
        FieldCommentsContext ctx;
        // With the connection reported as down the reply fails without an answer from the service.
        // The sentence names the computer as the client's mac callback gives it, here "studio".
        c.comments.isConnected = [] { return false; };
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1)), c, true));
        row.replyField()->setPlainText(QStringLiteral("Looks good"));
        row.send();
        QTRY_VERIFY(!row.isSending());
        QCOMPARE(row.problem(), std::optional<QString>(QStringLiteral("Not connected to studio.")));
        // The typed text stays in the field after a failure, so it can be sent again without being
        // retyped. In replySucceeds the field is emptied, which ties the clearing to success and
        // not to sending.
        QCOMPARE(row.replyField()->toPlainText(), QStringLiteral("Looks good"));
        // A new attempt clears the sentence first.
        c.comments.isConnected = [] { return true; };
        // This attempt goes out and is left unanswered. The problem is checked straight after the
        // call, so it must have been cleared when the attempt began, not when a result came in.
        row.send();
        QVERIFY(!row.problem());
    }

    void sendToChatTarget_data()
    {
        QTest::addColumn<std::optional<Session>>("session");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("help");
        // The two sessions differ in their title alone. The tooltip names a session by its title
        // when it has one, "Fix login", and by its name "claude-1" otherwise.
        Session titled;
        titled.id = QStringLiteral("s1");
        titled.name = QStringLiteral("claude-1");
        titled.title = QStringLiteral("Fix login");
        Session plain = titled;
        plain.title.reset();
        QTest::newRow("none") << std::optional<Session>() << false << QStringLiteral("No session in this group can take it");
        QTest::newRow("titled") << std::optional<Session>(titled) << true
                                << QStringLiteral("Put it in Fix login's field, to send with your words");
        QTest::newRow("untitled") << std::optional<Session>(plain) << true
                                  << QStringLiteral("Put it in claude-1's field, to send with your words");
    }
    void sendToChatTarget()
    {
        QFETCH(std::optional<Session>, session);
        QFETCH(bool, enabled);
        QFETCH(QString, help);
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        ctx.session = session;
        const CommentThread t = makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1));
        c.list({t});
        // Opens the thread in the context before the column exists, since an open row is what has
        // the send button. The list was delivered earlier for the same reason: the column then
        // builds its rows while it is constructed, and the test needs no event loop in between.
        ctx.active[token] = QStringLiteral("t1");
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        CommentThreadRow *row = column.row(QStringLiteral("t1"));
        QVERIFY(row && row->sendToChatButton());
        QCOMPARE(row->sendToChatButton()->isEnabled(), enabled);
        QCOMPARE(row->sendToChatButton()->toolTip(), help);
        // A disabled button ignores click(), so without a session nothing would be logged, and
        // last() must not be called on an empty list.
        if (enabled) {
            row->sendToChatButton()->click();
            QCOMPARE(ctx.log.last(), QStringLiteral("sendToChat:t1"));
        }
    }

    void dismissTellsTheColumnFirst()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.comments.isConnected = [] { return false; };
        QStringList order;
        CommentThreadRow row(&ctx);
        // The handler writes down the context's log as it stands at the moment the signal arrives.
        // An empty log there proves that the column hears of the dismissal before the request to
        // resolve is made, which lets it put up its line in the row's place first.
        QObject::connect(&row, &CommentThreadRow::dismissed,
                         [&](const QString &id) { order << QStringLiteral("dismissed:") + id + QStringLiteral(" log:") + ctx.log.join(QLatin1Char(',')); });
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1)), c, true));
        row.dismissButton()->click();
        QCOMPARE(order, QStringList {QStringLiteral("dismissed:t1 log:")});
        QCOMPARE(ctx.log, QStringList {QStringLiteral("resolve:t1:true")});
        // The client is disconnected, so the resolve that follows the signal fails. The sentence
        // arrives later and goes to the context rather than to the row, whose own place in the
        // column may be gone by then.
        QTRY_COMPARE(ctx.problem, std::optional<QString>(QStringLiteral("Not connected to studio.")));
    }

    void reopenFailureGoesToTheProblem()
    {
        Client c;
        FieldCommentsContext ctx;
        CommentThreadRow row(&ctx);
        row.setInputs(inputs(makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1), 0, true), c, true));
        row.reopenButton()->click();
        // Reopening uses the same frame as dismissing, with resolved set to false. The refusal
        // names the kind of request and its id, which is how the client finds the waiting caller
        // to hand the sentence to.
        const auto resolves = c.sent<ClientFrame::CommentResolve>();
        QCOMPARE(int(resolves.size()), 1);
        QCOMPARE(resolves[0].resolved, false);
        c.comments.refused(QStringLiteral("comment.resolve"), resolves[0].id, QStringLiteral("That thread is gone."));
        QTRY_COMPARE(ctx.problem, std::optional<QString>(QStringLiteral("That thread is gone.")));
    }

    void clickOpensAClosedRowOnly()
    {
        Client c;
        FieldCommentsContext ctx;
        CommentThread t = makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(2), 1);
        c.list({t});
        ctx.link = CommentsLink {{}, &c.comments, published()};
        CommentThreadRow row(&ctx);
        // A row does not open itself. A click asks the context to show the thread, logged as
        // "show:t1", and reports it as seen, since one comment is unread. The open state comes
        // back through the inputs, which this test plays by hand with the second setInputs.
        row.setInputs(inputs(t, c, false));
        row.click();
        QCOMPARE(ctx.log, QStringList {QStringLiteral("show:t1")});
        QCOMPARE(c.sent<ClientFrame::CommentSeen>().size(), std::size_t(1));
        row.setInputs(inputs(t, c, true));
        row.click();
        // The log still holds the one entry from the first click, so a click on a row already open
        // asks for nothing.
        QCOMPARE(ctx.log.size(), 1);
    }

    // ---- column ----------------------------------------------------------------------------

    void columnWithoutLinkTakesNoWidth()
    {
        FieldCommentsContext ctx;
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        QVERIFY(!column.hasLink());
        QCOMPARE(column.width(), 0);
        QCOMPARE(column.sizeHint().width(), 0);
    }

    void columnBeforeThreadsArrive()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        // Until a first list arrives the column shows a spinner, and both counts stand at zero. A
        // list that did arrive but is empty gives the empty text instead, as emptyTexts checks.
        QVERIFY(column.showsSpinner());
        QCOMPARE(column.header()->openSegment()->text(), QStringLiteral("Open 0"));
        QCOMPARE(column.header()->resolvedSegment()->text(), QStringLiteral("Resolved 0"));
        QVERIFY(!column.sendAllButton());
        // It follows the link: one list request.
        QCOMPARE(c.sent<ClientFrame::CommentsList>().size(), std::size_t(1));
        c.list({makeThread(QStringLiteral("t1"), CommentAnchor {}, comments(1))});
        settle();
        QVERIFY(!column.showsSpinner());
        QCOMPARE(int(column.rows().size()), 1);
        // Still the one request made by the column when it was built. The helper's list() follows
        // the token once more, and the client does not ask the service again for a link it follows
        // already.
        QCOMPARE(c.sent<ClientFrame::CommentsList>().size(), std::size_t(1));
    }

    void emptyTexts_data()
    {
        // The tool travels through the table as an int and is turned back with Tool(tool) where
        // the tab is made, so the enum needs no metatype of its own.
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("text");
        QTest::newRow("canvas open") << int(Tool::canvas) << false
                                     << QStringLiteral("No comments yet. Reviewers click anything on a board on the share link to comment on it.");
        QTest::newRow("plan open") << int(Tool::plan) << false
                                   << QStringLiteral("No comments yet. Reviewers select words on the share link to comment on them.");
        QTest::newRow("canvas resolved") << int(Tool::canvas) << true << QStringLiteral("Nothing resolved yet.");
        QTest::newRow("plan resolved") << int(Tool::plan) << true << QStringLiteral("Nothing resolved yet.");
    }
    void emptyTexts()
    {
        QFETCH(int, tool);
        QFETCH(bool, resolved);
        QFETCH(QString, text);
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        // The choice between open and resolved threads is kept in the context under the link's
        // token. Setting it before the column is built makes a change signal unnecessary.
        if (resolved)
            ctx.showsResolvedSet.insert(token);
        c.list({});
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool(tool), QStringLiteral("s1")});
        QCOMPARE(column.emptyText(), text);
        QVERIFY(!column.showsSpinner());
    }

    void openAndResolvedCounts()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        // A session with nothing filled in is enough: the test needs a target to exist so that the
        // button is enabled, and does not read its name.
        ctx.session = Session {};
        // The resolved thread sits between two open ones, and the open thread "a" has three
        // comments. The header counts threads, so the result is "Open 3" and "Resolved 1", and the
        // ids sent to chat are "a,b,c": the list's order with "r" left out.
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(3)), makeThread(QStringLiteral("b"), CommentAnchor {}, comments(1)),
                makeThread(QStringLiteral("r"), CommentAnchor {}, comments(2), 0, true), makeThread(QStringLiteral("c"), CommentAnchor {}, comments(1))});
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        QCOMPARE(column.header()->openSegment()->text(), QStringLiteral("Open 3"));
        QCOMPARE(column.header()->resolvedSegment()->text(), QStringLiteral("Resolved 1"));
        QVERIFY(column.sendAllButton());
        QCOMPARE(column.sendAllButton()->text(), QStringLiteral("Send All 3 to Chat"));
        column.sendAllButton()->click();
        QCOMPARE(ctx.log.last(), QStringLiteral("sendToChat:a,b,c"));
        // Clicking the selected segment changes nothing.
        column.header()->openSegment()->click();
        QVERIFY(!ctx.log.contains(QStringLiteral("showsResolved:false")));
        column.header()->resolvedSegment()->click();
        settle();
        QCOMPARE(int(column.rows().size()), 1);
        QCOMPARE(column.rows().front()->inputs().thread.id, QStringLiteral("r"));
        // Sending all is offered for open threads, so the button goes when the resolved ones are
        // on view.
        QVERIFY(!column.sendAllButton());
    }

    void sendAllNeedsTwoAndASession()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1))});
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        // With a single open thread the row's own button does the same job, and the column offers
        // none. From two threads on it is there, but disabled as long as the context has no
        // session to send to. The two conditions are thus told apart: too few threads removes the
        // button, a missing session greys it.
        QVERIFY(!column.sendAllButton());
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1)), makeThread(QStringLiteral("b"), CommentAnchor {}, comments(1))});
        settle();
        QVERIFY(column.sendAllButton());
        QVERIFY(!column.sendAllButton()->isEnabled());
    }

    void outdatedPassagesComeFirst()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published(QStringLiteral("plan"))};
        // A passage is outdated when its words are not found in the plan's text. "alpha and gamma"
        // lacks "beta", so p2 moves to the front, while p1 and p3 keep the order of the list.
        c.list({makeThread(QStringLiteral("p1"), passageAnchor(QStringLiteral("alpha")), comments(1)),
                makeThread(QStringLiteral("p2"), passageAnchor(QStringLiteral("beta")), comments(1)),
                makeThread(QStringLiteral("p3"), passageAnchor(QStringLiteral("gamma")), comments(1))});
        const ToolTab plan {Tool::plan, QStringLiteral("s1")};
        CommentsColumn column(&ctx, QStringLiteral("g1"), plan, QStringLiteral("alpha and gamma"));
        QStringList ids;
        for (CommentThreadRow *r : column.rows())
            ids << r->inputs().thread.id + (r->inputs().isOutdated ? QStringLiteral("*") : QString());
        QCOMPARE(ids, (QStringList {QStringLiteral("p2*"), QStringLiteral("p1"), QStringLiteral("p3")}));
        // New plan text is compared again during this call, and the rows are read right after it
        // without waiting for events. With "beta" back nothing is outdated and the list's own
        // order returns: p1, p2, p3.
        column.setPlanText(QStringLiteral("alpha beta gamma"));
        ids.clear();
        for (CommentThreadRow *r : column.rows())
            ids << r->inputs().thread.id + (r->inputs().isOutdated ? QStringLiteral("*") : QString());
        QCOMPARE(ids, (QStringList {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
    }

    void places_data()
    {
        QTest::addColumn<CommentThread>("thread");
        QTest::addColumn<QString>("place");
        // A file name that starts with a revision, here "R3b" before the dash, is shown as that
        // revision in capitals, and the rest of the name is dropped. The element's label follows
        // after a dot.
        QTest::newRow("revision with label") << makeThread(QStringLiteral("a"), boardAnchor(QStringLiteral("R3b-login.html"), QStringLiteral("Sign in")), {})
                                             << QStringLiteral("R3B · Sign in");
        QTest::newRow("plain file") << makeThread(QStringLiteral("a"), boardAnchor(QStringLiteral("login.html")), {}) << QStringLiteral("login");
        // A label that is given but empty is treated as present, so the separator stays with
        // nothing after it: "R12 · ". Without the label argument, as in the row above, there is no
        // separator.
        QTest::newRow("empty label still joins") << makeThread(QStringLiteral("a"), boardAnchor(QStringLiteral("r12.html"), QString()), {})
                                                 << QStringLiteral("R12 · ");
        // Digits followed by several letters do not make a revision. The name is then shown as it
        // is, without its ending and without capitals: "r3abcd".
        QTest::newRow("letters after digits run on") << makeThread(QStringLiteral("a"), boardAnchor(QStringLiteral("r3abcd.html")), {})
                                                     << QStringLiteral("r3abcd");
        QTest::newRow("passage has none") << makeThread(QStringLiteral("a"), passageAnchor(QStringLiteral("q")), {}) << QString();
    }
    void places()
    {
        QFETCH(CommentThread, thread);
        QFETCH(QString, place);
        // A thread without a place gives no value, which value_or turns into an empty text so that
        // one column of strings covers every row of the table.
        QCOMPARE(CommentWords::place(thread).value_or(QString()), place);
    }

    void dismissHoldsTheLine()
    {
        Client c;
        FieldCommentsContext ctx;
        // The hold is cut to 200 milliseconds so that the test can wait for its end. It is set
        // before the column is built, so the column cannot pick up the usual time first.
        ctx.timesGiven.dismissHold = std::chrono::milliseconds(200);
        ctx.link = CommentsLink {{}, &c.comments, published()};
        ctx.session = Session {};
        // Thread "a" is opened because a closed row has no dismiss button to click.
        ctx.active[token] = QStringLiteral("a");
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1)), makeThread(QStringLiteral("b"), CommentAnchor {}, comments(1)),
                makeThread(QStringLiteral("c"), CommentAnchor {}, comments(1))});
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        column.row(QStringLiteral("a"))->dismissButton()->click();
        QVERIFY(column.dismissedLine());
        // Three open threads and a session would normally bring the button. It is kept away while
        // the line is up, so the thread just dismissed cannot be sent along with the others.
        QVERIFY(!column.sendAllButton());
        QCOMPARE(column.dismissed(), std::optional<QString>(QStringLiteral("a")));
        // A second dismissal replaces the first and keeps the line up its own full time.
        column.dismiss(QStringLiteral("b"));
        QCOMPARE(column.dismissed(), std::optional<QString>(QStringLiteral("b")));
        // The line goes when the hold runs out, with no click and no news from the service. The
        // client's list was not changed in this test, so all three threads are open again and the
        // button for sending them returns.
        QTRY_VERIFY(!column.dismissed());
        QVERIFY(!column.dismissedLine());
        QVERIFY(column.sendAllButton());
    }

    void undoReopensOnce()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1))});
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        // Called directly, dismiss() puts up the line but sends no request; the row is the one
        // that asks for the resolve. That is why the single resolve frame found below, with
        // resolved set to false, must come from the undo.
        column.dismiss(QStringLiteral("a"));
        column.dismissedLine()->clickUndo();
        // The line goes at the click and does not wait for the service. Should the reopening be
        // refused, as it is below, the sentence appears as the context's problem and the line does
        // not come back.
        QVERIFY(!column.dismissed());
        QVERIFY(!column.dismissedLine());
        const auto resolves = c.sent<ClientFrame::CommentResolve>();
        QCOMPARE(int(resolves.size()), 1);
        QCOMPARE(resolves[0].thread, QStringLiteral("a"));
        QCOMPARE(resolves[0].resolved, false);
        c.comments.refused(QStringLiteral("comment.resolve"), resolves[0].id, QStringLiteral("No can do."));
        QTRY_COMPARE(ctx.problem, std::optional<QString>(QStringLiteral("No can do.")));
    }

    void errorLineFollowsTheList()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        // The list brings threads and an error together. Both are shown: the row stays readable
        // while the line tells why it may be out of date. The next list carries no error, and that
        // alone takes the line away.
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1))}, {}, QStringLiteral("The share server is down."));
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        QCOMPARE(column.errorText(), std::optional<QString>(QStringLiteral("The share server is down.")));
        QCOMPARE(int(column.rows().size()), 1);
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1))});
        settle();
        QVERIFY(!column.errorText());
    }

    // The column does not hide itself. Its button takes the link's token out of the context's set
    // of shown columns, and whoever holds the column acts on that, as the slot does in
    // slotBuildsTheColumnWhileShown.
    void hideButtonHidesTheLinksColumn()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        ctx.shown.insert(token);
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        QCOMPARE(column.header()->hideButton()->toolTip(), QStringLiteral("Hide comments"));
        column.header()->hideButton()->click();
        QVERIFY(!ctx.columnShown(token));
    }

    void twoColumnsShareTheChoice()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1)), makeThread(QStringLiteral("r"), CommentAnchor {}, comments(1), 0, true)});
        // The two columns belong to different groups and tabs and share just the link. The choice
        // of resolved threads is stored by token, so a click in one changes the other as well.
        CommentsColumn one(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        CommentsColumn two(&ctx, QStringLiteral("g2"), ToolTab {Tool::canvas, QStringLiteral("x")});
        one.header()->resolvedSegment()->click();
        settle();
        QCOMPARE(two.rows().front()->inputs().thread.id, QStringLiteral("r"));
    }

    void scrollsWhenTheOpenThreadChanges()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        std::vector<CommentThread> threads;
        // Thirty threads in a column 400 pixels high are far more than fit, so the scroll bar has
        // a range to move in.
        for (int i = 0; i < 30; ++i)
            threads.push_back(makeThread(QStringLiteral("t%1").arg(i), CommentAnchor {}, comments(2)));
        c.list(threads);
        ctx.active[token] = QStringLiteral("t20");
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        column.resize(300, 400);
        column.show();
        settle();
        // Opening with a thread already open scrolls nothing.
        QVERIFY(!column.scrollTarget());
        // Editing the map tells nobody. The signal on the next line is what makes the column look
        // again and notice that the open thread moved from t20 to t25.
        ctx.active[token] = QStringLiteral("t25");
        emit ctx.changed();
        settle();
        QTRY_VERIFY(column.scrollTarget());
        QScrollBar *bar = column.scrollArea()->verticalScrollBar();
        // The row is brought to the top of the view where the range allows it. Row t25 is near the
        // end of thirty, so its position can lie beyond the bar's maximum, and the expected value
        // is then that maximum.
        QTRY_COMPARE(bar->value(), std::min(column.row(QStringLiteral("t25"))->y(), bar->maximum()));
        QVERIFY(bar->value() > 0);
        const auto before = column.scrollTarget();
        // Closing the open thread leaves no row to scroll to. The last target has to stay as it
        // was, so the reader's position is not moved by a close.
        ctx.active.erase(token);
        emit ctx.changed();
        settle();
        QCOMPARE(column.scrollTarget(), before);
    }

    void onlyTheChangedRowIsRebuilt()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        std::vector<CommentThread> threads;
        for (int i = 0; i < 5; ++i)
            threads.push_back(makeThread(QStringLiteral("t%1").arg(i), CommentAnchor {}, comments(2)));
        c.list(threads);
        ctx.active[token] = QStringLiteral("t2");
        CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")});
        // A QPointer turns null when its row is deleted. Together with the comparison of addresses
        // below, this tells a row that was kept from one that was thrown away and made anew.
        std::vector<QPointer<CommentThreadRow>> rows;
        std::vector<int> builds;
        for (CommentThreadRow *r : column.rows()) {
            rows.emplace_back(r);
            builds.push_back(r->builds());
        }
        column.row(QStringLiteral("t2"))->replyField()->setPlainText(QStringLiteral("half typed"));
        // One comment is added to t3, and the whole list is then delivered again, as the service
        // does. Four of the five threads in it are equal to what the rows already show.
        threads[3].comments.push_back(comment(QStringLiteral("new"), reviewer(QStringLiteral("Cy")), QStringLiteral("More")));
        c.list(threads);
        settle();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(rows[i]);
            QCOMPARE(column.rows()[i], rows[i].data());
            // Each row counts how often it built its contents. Row 3 must have done so exactly
            // once more and the others not at all; a needless rebuild would cost a reader the
            // focus or the selection in a row they are using.
            QCOMPARE(rows[i]->builds(), builds[i] + (i == 3 ? 1 : 0));
        }
        // Closing and opening again keeps the typed reply.
        ctx.active[token] = QStringLiteral("t0");
        emit ctx.changed();
        settle();
        ctx.active[token] = QStringLiteral("t2");
        emit ctx.changed();
        settle();
        // The typed text outlives the row's closing, in which its reply field goes off view. It
        // has to be kept with the row or its thread, so a rebuild must not start from an empty
        // field.
        QCOMPARE(column.row(QStringLiteral("t2"))->replyField()->toPlainText(), QStringLiteral("half typed"));
    }

    // ---- comments button ---------------------------------------------------------------------

    void buttonIsAbsentWithoutLinkOrFeature()
    {
        Client c;
        FieldCommentsContext ctx;
        QWidget bar;
        CommentsButton button(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")}, &bar);
        // The button needs both a link in the context and a client whose service offers comments.
        // The test adds the link first while the feature is off, to show that a link alone is not
        // enough.
        QVERIFY(!button.isPresent());
        QVERIFY(button.isHidden());
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.comments.setOffered(false);
        emit ctx.changed();
        settle();
        QVERIFY(!button.isPresent());
        // No context signal is sent this time, so the button has to be listening to the client
        // itself to appear.
        c.comments.setOffered(true);
        settle();
        QVERIFY(button.isPresent());
        QVERIFY(!button.isHidden());
    }

    void buttonCounts()
    {
        Client c;
        FieldCommentsContext ctx;
        PublishedLink record = published();
        // The link's record says 4 open and 2 unread. The button uses these numbers for as long as
        // the client has no list for the link, so it can show a count before any thread is
        // fetched.
        record.comments = LinkComments {4, 2};
        ctx.link = CommentsLink {{}, &c.comments, record};
        QWidget bar;
        CommentsButton button(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")}, &bar);
        QCOMPARE(button.openCount(), 4);
        QCOMPARE(button.unreadCount(), 2);
        QVERIFY(!button.badge()->isHidden());
        QCOMPARE(button.badge()->accessibleName(), QStringLiteral("2 unread comments"));
        QCOMPARE(button.toolTip(), QStringLiteral("2 new on the share link"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Comments, 4 open, 2 unread"));
        // On screen the badge is a round capsule at its own size, centred and whole in the button.
        bar.resize(200, 40);
        button.move(10, 6);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        CommentCount *badge = button.badge();
        QCOMPARE(badge->size(), badge->sizeHint());
        QVERIFY(badge->width() >= badge->height());
        // The badge's corner is translated into the button's coordinates so that its rectangle can
        // be compared with the button's own. A badge cut off at an edge would fail the contains()
        // check.
        const QRect badgeAt(badge->mapTo(&button, QPoint(0, 0)), badge->size());
        QVERIFY(button.rect().contains(badgeAt));
        // One pixel of difference is allowed, since the centre of a rectangle with whole-number
        // sides is rounded.
        QVERIFY(qAbs(badgeAt.center().y() - button.height() / 2) <= 1);
        const QImage shot = test::picture(&bar);
        // The point lies two pixels in from the left at half height, where a capsule is already
        // filled; nearer a corner the curve would show the background. The fill must be the
        // palette's blue.
        QCOMPARE(test::colourAt(shot, &bar, badge, QPointF(2, badge->height() / 2.0)).rgb(), QColor(ui::Palette::blue).rgb());
        bar.hide();
        // The open count is of comments, not of threads: 2 + 1 + 1 makes 4 from three open
        // threads, whereas the column's header would say "Open 3". The resolved thread's five
        // comments and three unread ones are left out, so the unread count drops to 0 and the
        // badge hides.
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(2)), makeThread(QStringLiteral("b"), CommentAnchor {}, comments(1)),
                makeThread(QStringLiteral("c"), CommentAnchor {}, comments(1)), makeThread(QStringLiteral("r"), CommentAnchor {}, comments(5), 3, true)});
        settle();
        QCOMPARE(button.openCount(), 4);
        QCOMPARE(button.unreadCount(), 0);
        QVERIFY(button.badge()->isHidden());
        QCOMPARE(button.toolTip(), QStringLiteral("Comments on the share link"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Comments, 4 open"));
        // A loaded empty list wins over the record's counts.
        c.list({});
        settle();
        QCOMPARE(button.openCount(), 0);
    }

    void buttonTogglesTheLinksColumn()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(1), 1)});
        QWidget bar;
        // Two buttons in different groups point at the same link. Whether the column is shown is
        // stored by token, so either button may open it and the other may close it, and both
        // report the same state.
        CommentsButton one(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")}, &bar);
        CommentsButton two(&ctx, QStringLiteral("g2"), ToolTab {Tool::canvas, QStringLiteral("x")}, &bar);
        one.click();
        settle();
        QVERIFY(ctx.columnShown(token));
        QVERIFY(one.isShown() && two.isShown());
        // The thread has an unread comment, but while the column is shown the tooltip tells what a
        // click would do instead of how many are new.
        QCOMPARE(one.toolTip(), QStringLiteral("Hide comments"));
        two.click();
        settle();
        QVERIFY(!ctx.columnShown(token));
        QVERIFY(!one.isShown());
    }

    void buttonFollowsEachTokenOnce()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        QWidget bar;
        auto *button = new CommentsButton(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")}, &bar);
        bar.show();
        settle();
        // An explicit refresh and a change signal with the same link both pass without another
        // request. The button has to remember which token it follows; asking on every refresh
        // would send a list request for each change in the context.
        button->refresh();
        emit ctx.changed();
        settle();
        QCOMPARE(c.sent<ClientFrame::CommentsList>().size(), std::size_t(1));
        PublishedLink other = published();
        other.token = QStringLiteral("tok2");
        // A new token under the same button counts as a new link and brings exactly one more
        // request, for "tok2".
        ctx.link = CommentsLink {{}, &c.comments, other};
        emit ctx.changed();
        settle();
        const auto lists = c.sent<ClientFrame::CommentsList>();
        QCOMPARE(lists.size(), std::size_t(2));
        QCOMPARE(lists.back().token, QStringLiteral("tok2"));
    }

    void badgeSizes()
    {
        CommentCount seven(7);
        // One digit gives a circle of 16 by 16. Longer numbers widen the badge and leave its
        // height alone, so the row of controls around it does not change height with the count.
        QCOMPARE(seven.sizeHint(), QSize(16, 16));
        CommentCount many(120);
        QVERIFY(many.sizeHint().width() > 16);
        QCOMPARE(many.sizeHint().height(), 16);
    }

    void slotBuildsTheColumnWhileShown()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        QWidget pane;
        CommentsColumnSlot slot(&ctx, QStringLiteral("g1"), ToolTab {Tool::canvas, QStringLiteral("shared")}, &pane);
        QVERIFY(!slot.column());
        // The column appears during this call, with no events handled in between, and goes just as
        // directly when the column is hidden or the feature withdrawn below.
        ctx.toggleColumn(token);
        QVERIFY(slot.column());
        QPointer<CommentsColumn> first = slot.column();
        first->dismiss(QStringLiteral("a"));
        first->header()->hideButton()->click();
        QVERIFY(!slot.column());
        // The slot forgets the column at once, but the object itself is deleted a little later.
        // The delay matters because the hide button that started all this is inside the column and
        // its click is still being handled.
        QTRY_VERIFY(!first);
        ctx.toggleColumn(token);
        QVERIFY(slot.column());
        // The dismissal made in the first column went with it. A column shown again is a new one,
        // without the old line.
        QVERIFY(!slot.column()->dismissed());
        c.comments.setOffered(false);
        QVERIFY(!slot.column());
        QVERIFY(slot.isHidden());
    }

    void buttonScreenshots()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published()};
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // The scheme is chosen before the widgets are made, because the palette colour for the
            // background is read once through current() and copied into the palette.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            QWidget bar;
            bar.setAutoFillBackground(true);
            QPalette pal = bar.palette();
            pal.setColor(QPalette::Window, ui::Palette::background.current());
            bar.setPalette(pal);
            auto *row = new QHBoxLayout(&bar);
            // Puts the client and the context back to the quiet state. The first pass leaves two
            // unread comments and the column shown, so without this the dark pass would begin with
            // a badge, and the toggle at its end would hide the column instead of showing it.
            c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(3), 0)});
            ctx.shown.clear();
            auto *quiet = new CommentsButton(&ctx, QStringLiteral("g"), ToolTab {Tool::canvas, QStringLiteral("a")}, &bar);
            row->addWidget(quiet);
            bar.show();
            settle();
            saveArtifact(&bar, QStringLiteral("comments-button-read-") + suffix);
            c.list({makeThread(QStringLiteral("a"), CommentAnchor {}, comments(3), 2)});
            settle();
            saveArtifact(&bar, QStringLiteral("comments-button-unread-") + suffix);
            ctx.toggleColumn(token);
            settle();
            saveArtifact(&bar, QStringLiteral("comments-button-shown-") + suffix);
        }
    }

    // ---- share comment chip ------------------------------------------------------------------

    void chipTexts_data()
    {
        QTest::addColumn<CommentThread>("thread");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detailsTitle");
        QTest::addColumn<QString>("initials");
        // Makes a thread's single comment by Ann Lee. Every row that uses it expects her name in
        // the title and "AL" as initials, so the rows differ by their anchors.
        const auto one = [](const QString &text) {
            return std::vector<ThreadComment> {comment(QStringLiteral("c1"), reviewer(QStringLiteral("Ann Lee")), text)};
        };
        // The chip has room for the revision alone, "R3B"; the title of the details adds the
        // element's label.
        QTest::newRow("revision board with element")
            << makeThread(QStringLiteral("t"), boardAnchor(QStringLiteral("r3b.html"), QStringLiteral("Hero")), one(QStringLiteral("x")))
            << QStringLiteral("Ann Lee · R3B") << QStringLiteral("R3B · Hero") << QStringLiteral("AL");
        QTest::newRow("plain board") << makeThread(QStringLiteral("t"), boardAnchor(QStringLiteral("pricing.html")), one(QStringLiteral("x")))
                                     << QStringLiteral("Ann Lee · pricing") << QStringLiteral("pricing") << QStringLiteral("AL");
        // A passage of 100 letters is cut twice. The chip keeps 22 of them and adds an ellipsis,
        // inside straight quotes; the details keep 80 inside curly quotes, with no ellipsis.
        QTest::newRow("long passage") << makeThread(QStringLiteral("t"), passageAnchor(QString(100, QLatin1Char('q'))), one(QStringLiteral("x")))
                                      << QStringLiteral("Ann Lee · \"") + QString(22, QLatin1Char('q')) + QStringLiteral("…\"")
                                      << QStringLiteral("“") + QString(80, QLatin1Char('q')) + QStringLiteral("”") << QStringLiteral("AL");
        // With no comment there is no name, so the title starts with the bare separator and the
        // initials become "?". An anchor that is neither board nor passage reads "a comment" on
        // the chip, and the details take the link's own title, "Landing".
        QTest::newRow("other anchor, no comment") << makeThread(QStringLiteral("t"), CommentAnchor {}, {}) << QStringLiteral(" · a comment")
                                                  << QStringLiteral("Landing") << QStringLiteral("?");
    }
    void chipTexts()
    {
        QFETCH(CommentThread, thread);
        QFETCH(QString, title);
        QFETCH(QString, detailsTitle);
        QFETCH(QString, initials);
        QueuedShareComment item {thread, token, QUrl(), QStringLiteral("Landing"), {}, {}};
        ShareCommentChip chip(item, [] {});
        QCOMPARE(chip.titleText(), title);
        QCOMPARE(chip.initialsText(), initials);
        QCOMPARE(ShareCommentDetails::title(item), detailsTitle);
        QCOMPARE(chip.toolTip(), QStringLiteral("Comments from the share link go with this message · click to read them"));
        QCOMPARE(ui::componentName(&chip), QStringLiteral("ShareCommentChip"));
    }

    void detailsCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("0 comments");
        QTest::newRow("one") << 1 << QStringLiteral("1 comment");
        QTest::newRow("two") << 2 << QStringLiteral("2 comments");
    }
    void detailsCount()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        // The second argument is left empty, and the details then have no remove button. The chip
        // in chipRemoving, which can be removed, brings details that do have one.
        ShareCommentDetails details(QueuedShareComment {makeThread(QStringLiteral("t"), CommentAnchor {}, comments(n)), token, {}, {}, {}, {}}, {});
        QCOMPARE(details.shownCount(), text);
        QCOMPARE(int(details.messages().size()), n);
        // Queued comments are shown for reading back, so none carries the mark for new ones.
        for (CommentMessage *m : details.messages())
            QVERIFY(!m->isNew());
        QVERIFY(!details.removeButton());
    }

    void sentPromptChip_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        // A single thread is not counted in the title; from two on the number is added. With no
        // names the title falls back to "Comments", while the accessible name keeps its trailing
        // space because the empty list of names is joined on as it is.
        QTest::newRow("nobody, one") << QString() << qint64(1) << QStringLiteral("Comments") << QStringLiteral("Comments from ");
        QTest::newRow("nobody, three") << QString() << qint64(3) << QStringLiteral("Comments · 3 threads") << QStringLiteral("Comments from ");
        QTest::newRow("named") << QStringLiteral("Ann, Bo") << qint64(2) << QStringLiteral("Ann, Bo · 2 threads") << QStringLiteral("Comments from Ann, Bo");
    }
    void sentPromptChip()
    {
        QFETCH(QString, names);
        QFETCH(qint64, count);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QWidget host;
        // This form of the chip stands for a prompt already sent. It holds names and a count but
        // no queued thread, so there is nothing to open on a click and nothing to take out.
        auto *chip = new ShareCommentChip(std::nullopt, false, names, count, &host);
        QCOMPARE(chip->titleText(), title);
        QCOMPARE(chip->accessibleName(), label);
        QCOMPARE(chip->toolTip(), QStringLiteral("Comments from the share link"));
        QVERIFY(!chip->removeButton());
        host.show();
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!chip->showsThread());
    }

    void chipRemoving()
    {
        QWidget host;
        QStringList log;
        // Starts as true so that the check below passes only if the handler ran and found the
        // popover closed. Had it started as false, a signal that never came would look the same as
        // a right order.
        bool openAtRemoval = true;
        // Declared before it is made because the handler captures the variable by reference and
        // reads it when the signal comes. The host widget owns the chip.
        ShareCommentChip *chip = nullptr;
        const QueuedShareComment item {makeThread(QStringLiteral("t"), CommentAnchor {}, comments(2)), token, {}, QStringLiteral("Landing"), {}, {}};
        chip = new ShareCommentChip(item, true, {}, 1, &host);
        QObject::connect(chip, &ShareCommentChip::removeClicked, chip, [&] {
            log << QStringLiteral("removed");
            openAtRemoval = chip->showsThread();
        });
        host.show();
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(chip->showsThread());
        QVERIFY(chip->details());
        QCOMPARE(int(chip->details()->messages().size()), 2);
        // "Remove from Message" closes the popover first.
        chip->details()->removeButton()->click();
        QCOMPARE(log, QStringList {QStringLiteral("removed")});
        QVERIFY(!openAtRemoval);
        // The chip's own x removes and leaves the popover as it was.
        chip->removeButton()->click();
        // The signal came a second time: the chip reports each removal and does not take itself
        // away. That is left to whoever owns the chip, which is why the same object can still be
        // asked for its tooltip afterwards.
        QCOMPARE(log.size(), 2);
        QVERIFY(!chip->showsThread());
        QCOMPARE(chip->removeButton()->toolTip(), QStringLiteral("Take it out of this message"));
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove comment"));
    }

    void chipScreenshots()
    {
        const QueuedShareComment item {
            makeThread(QStringLiteral("t"), boardAnchor(QStringLiteral("r3b-login.html"), QStringLiteral("Sign in")),
                       {comment(QStringLiteral("a"), reviewer(QStringLiteral("Ann Lee")), QStringLiteral("The button colour is off against the hero."), "2026-03-01T09:00:00Z"),
                        comment(QStringLiteral("b"), ownerAuthor(), QStringLiteral("Fixing it."), "2026-03-01T10:00:00Z")}),
            token, {}, QStringLiteral("Landing"), {}, {}};
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette pal = host.palette();
            pal.setColor(QPalette::Window, ui::Palette::surface.current());
            host.setPalette(pal);
            auto *row = new QHBoxLayout(&host);
            auto *chip = new ShareCommentChip(item, true, {}, 1, &host);
            row->addWidget(chip);
            // A chip for a sent prompt is placed beside the removable one, so that one picture
            // shows both forms.
            row->addWidget(new ShareCommentChip(std::nullopt, false, QStringLiteral("Ann Lee, Bo"), 2, &host));
            host.show();
            settle();
            saveArtifact(&host, QStringLiteral("share-chip-") + suffix);
            QTest::mouseClick(chip, Qt::LeftButton);
            QTRY_VERIFY(chip->details());
            settle();
            // The popover is saved as a widget of its own, since a picture of the host does not
            // include it.
            saveArtifact(chip->popover(), QStringLiteral("share-chip-popover-") + suffix);
            chip->close();
        }
    }

    void screenshots()
    {
        Client c;
        FieldCommentsContext ctx;
        ctx.link = CommentsLink {{}, &c.comments, published(QStringLiteral("plan"))};
        Session s;
        s.name = QStringLiteral("claude-1");
        ctx.session = s;
        // The four threads cover the states worth seeing: o1 is open with a reply and an unread
        // comment, o2 has a passage missing from the plan text given below and so is outdated, o3
        // sits on a board, and r1 is resolved by the owner.
        std::vector<CommentThread> threads {
            makeThread(QStringLiteral("o1"), passageAnchor(QStringLiteral("Move the login form above the fold")),
                   {comment(QStringLiteral("a"), reviewer(QStringLiteral("Ann Lee")), QStringLiteral("Can we do this in the first sprint?"), "2026-03-01T09:00:00Z"),
                    comment(QStringLiteral("b"), ownerAuthor(), QStringLiteral("Yes, planned."), "2026-03-01T10:00:00Z"),
                    comment(QStringLiteral("c"), reviewer(QStringLiteral("Ann Lee")), QStringLiteral("Great, thanks!"), "2026-03-01T11:30:00Z")},
                   1),
            makeThread(QStringLiteral("o2"), passageAnchor(QStringLiteral("a passage that was removed")),
                   {comment(QStringLiteral("d"), reviewer(QStringLiteral("Bo")), QStringLiteral("This part is gone now."), "2026-02-28T12:00:00Z")}),
            makeThread(QStringLiteral("o3"), boardAnchor(QStringLiteral("r3b-login.html"), QStringLiteral("Sign in")),
                   {comment(QStringLiteral("e"), reviewer(QStringLiteral("Cy")), QStringLiteral("Button colour is off."))}, 1),
            makeThread(QStringLiteral("r1"), boardAnchor(QStringLiteral("pricing.html")),
                   {comment(QStringLiteral("f"), reviewer(QStringLiteral("Di")), QStringLiteral("Typo in the heading."))}, 0, true, ownerAuthor()),
        };
        c.list(threads);
        ctx.active[token] = QStringLiteral("o1");
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            // The first pass ends with a dismissal but also switched to the resolved threads on
            // the way. Clearing the set here means each column starts on the open ones, where o1's
            // reply field can be checked.
            ctx.showsResolvedSet.clear();
            CommentsColumn column(&ctx, QStringLiteral("g1"), ToolTab {Tool::plan, QStringLiteral("s1")},
                                  QStringLiteral("Move the login form above the fold"));
            column.resize(300, 640);
            column.show();
            settle();
            QVERIFY(column.row(QStringLiteral("o1"))->replyField()->isVisible());
            saveArtifact(&column, QStringLiteral("comments-column-open-") + suffix);
            // Goes through the context's own setter, as the column is already built and has to be
            // told of the change. Clearing the set directly is enough before a column exists.
            ctx.setShowsResolved(token, true);
            settle();
            saveArtifact(&column, QStringLiteral("comments-column-resolved-") + suffix);
            ctx.showsResolvedSet.clear();
            // Called on the column directly, because o2's row is closed and has no dismiss button
            // to click.
            column.dismiss(QStringLiteral("o2"));
            settle();
            saveArtifact(&column, QStringLiteral("comments-column-dismissed-") + suffix);
        }
    }
};

// QTEST_MAIN makes the application object, a QApplication since widgets are in use, and runs the
// class's slots. The class with Q_OBJECT is defined in this source file and not in a header, so
// its generated moc code has to be included at the end, after the class is complete.
QTEST_MAIN(CommentsViewsTest)
#include "test_comments_views.moc"
