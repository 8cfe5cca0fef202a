/*
 * Checks what leaves the composer, and by which route, when a prompt is sent: text, comments,
 * picked elements, files, canvas blocks and marks are joined into one message that goes to the
 * queue or becomes plan feedback. Every test builds a Rig, sets fields of its environment, acts on
 * the model and reads the recorded calls. Sends that need plan mode or annotations finish in tasks
 * of their own, so those results have to be awaited. The remaining tests cover the state around a
 * send, such as chips, placeholders, shared drafts, history and the stop key.
 */
#include "ComposerFixtures.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::TestEnvironment;

namespace {

// Takes the place of typed text when only queued comments are sent, and is also what history then
// records.
const QString kSentence = QStringLiteral("Reviewers commented on this on the share link. Address their comments.");
const QString kShare1 = QStringLiteral("<share-comments link=\"https://share.example/x\" count=\"1\">\n<thread id=\"t1\">\nAna (reviewer, now): Bigger\n</thread>\n</share-comments>");
const QString kShare2 = QStringLiteral("<share-comments link=\"https://share.example/x\" count=\"1\">\n<thread id=\"t2\">\nBen (reviewer, now): Blue\n</thread>\n</share-comments>");
const QString kDesign = QStringLiteral("<design-canvas folder=\"/w/.quorvel/canvas\" name=\"Landing\">\nDraw it.\n</design-canvas>");
const QString kMarks = QStringLiteral("<canvas-annotations count=\"1\">\nBoard home.html: /up/annotated-1.jpg\n</canvas-annotations>");
// The exact block for an element with just a tag and a page, so selector and sizes keep their
// defaults. The literal is split before the last 0 because a hex escape takes every hex digit
// after it: "\x970" would be read as one character.
const QString kButton = QString::fromUtf8("<picked-element name=\"button\" page=\"/\" viewport=\"0px\">\nselector:  \xC2\xB7 0\xC3\x97" "0\n</picked-element>");

// Passes image data through unchanged and only adds ".png" to the name, so an image called "shot"
// ends up at "/up/shot.png". The clock is not set; no element in these tests carries a screenshot.
AttachmentUplink instantUplink()
{
    AttachmentUplink u;
    u.encode = [](QByteArray data, QString name) -> QCoro::Task<std::optional<EncodedImage>> {
        co_return EncodedImage {data, QStringLiteral("image/png"), name + QStringLiteral(".png")};
    };
    u.upload = [](QString, QString name, QString, QByteArray) -> QCoro::Task<UploadOutcome> {
        // Even this short wait returns to the event loop, so an added image is still uploading
        // until the loop runs.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return UploadOutcome::saved(QStringLiteral("/up/") + name);
    };
    u.sessionIsLocal = [] { return true; };
    u.computerName = [] { return QStringLiteral("Studio"); };
    return u;
}

QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One composer of session s1 with its surroundings.
struct Rig {
    std::shared_ptr<TestEnvironment> env = std::make_shared<TestEnvironment>();
    PromptHistory history {nullptr, {}};
    SessionDrafts drafts;
    ComposerAttachments *attachments = new ComposerAttachments(instantUplink());
    std::unique_ptr<ComposerModel> model;

    // The model becomes the parent of the attachments and deletes them. As it is the last member
    // it is destroyed first, while the history and drafts it points to still exist.
    Rig() { model = std::make_unique<ComposerModel>(env, &history, &drafts, attachments, QString()); attachments->setParent(model.get()); }

    bool settle()
    {
        // Nothing running means no signal to wait for, so waiting would only end in the timeout.
        if (attachments->runningUploads() == 0)
            return true;
        QSignalSpy s(attachments, &ComposerAttachments::uploadsSettled);
        return s.wait(5000);
    }
};

} // namespace

class ComposerSendTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase();
    void send_data();
    void send();
    void canSend_data();
    void canSend();
    void stopAndDraftFlags();
    void placeholder_data();
    void placeholder();
    void canvasChip();
    void textTypedDuringAnnotationsIsKept();
    void planFeedbackNeverCutSilently();
    void tooLongPlanFeedbackIsNotSent();
    void chipDismissals();
    void sharedDrafts();
    void handOvers();
    void historyWalkAndReset();
    void stopKey();
};

void ComposerSendTest::initTestCase()
{
    // Shared by all tests of the class; the temporary directory lives as long as the test object.
    m_file = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("notes");
}

// Columns: what the composer holds and where it stands, then what leaves and how.
void ComposerSendTest::send_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("setup"); // letters: c comment, C canvas comment, e element, f file, i image,
                                        // p plan in front, o no open plan prompt, m plan mode offered,
                                        // k marks, s shell, 2 service 1.0.2, u service version unknown
    QTest::addColumn<QString>("enqueued");     // "-" for nothing
    QTest::addColumn<QString>("feedback");     // "-" for nothing
    QTest::addColumn<QString>("recorded");     // history's newest entry, "-" for none
    QTest::addColumn<QString>("design");       // what the canvas was asked, "-" for nothing

    QTest::newRow("typed only") << "Fix the header" << "" << "Fix the header" << "-" << "Fix the header" << "-";
    QTest::newRow("typed kept as typed in history") << "  Fix it \n" << "" << "Fix it" << "-" << "Fix it" << "-";
    // Blank text counts as none, so the stock sentence leads the message and the comment block
    // follows.
    QTest::newRow("spaces and a comment") << "   " << "c" << kSentence + "\n\n" + kShare1 << "-" << kSentence << "-";
    QTest::newRow("typed and a comment") << "Please do" << "c" << "Please do\n\n" + kShare1 << "-" << "Please do" << "-";
    // Version 1.0.2 gets the lines joined with a space, while history keeps the line break as
    // typed.
    QTest::newRow("two lines, 1.0.2") << "one\ntwo" << "2" << "one two" << "-" << "one\ntwo" << "-";
    // An unknown version is treated like the older one: the line break is given up.
    QTest::newRow("two lines, unknown version") << "one\ntwo" << "u" << "one two" << "-" << "one\ntwo" << "-";
    QTest::newRow("two lines, 1.0.3") << "one\ntwo" << "" << "one\ntwo" << "-" << "one\ntwo" << "-";
    // With neither typed text nor comments there is nothing worth recalling, so history stays
    // empty.
    QTest::newRow("an element alone") << "" << "e" << kButton << "-" << "-" << "-";
    QTest::newRow("typed and an element") << "Bolder" << "e" << "Bolder\n\n" + kButton << "-" << "Bolder" << "-";
    QTest::newRow("a file") << "Read this" << "f" << "Read this (attached file: $FILE)" << "-" << "Read this" << "-";
    // Without typed text the message opens with a phrase of its own for the image, and the file
    // follows in parentheses.
    QTest::newRow("an image and a file alone") << "" << "if" << "Look at the attached image: /up/shot.png (attached file: $FILE)" << "-" << "-" << "-";
    QTest::newRow("design request, new canvas") << "design a landing page" << "" << "design a landing page\n\n" + kDesign << "-" << "design a landing page" << "new:New Canvas";
    // A comment made on the canvas brings the canvas block along even though the text asks for no
    // design. That block goes before the comments, and the request names the open tab.
    QTest::newRow("canvas comment") << "Fix" << "C" << "Fix\n\n" + kDesign + "\n\n" + kShare1 << "-" << "Fix" << "tab:Board A";
    QTest::newRow("plan feedback") << "Shorter steps" << "p" << "-" << "Shorter steps" << "Shorter steps" << "-";
    QTest::newRow("plan feedback with a comment") << "Shorter" << "pc" << "-" << "Shorter\n\n" + kShare1 << "Shorter" << "-";
    // Feedback to the plan prompt takes text and comments only. An element, or a file as in the
    // next row, sends the whole message through the queue instead.
    QTest::newRow("plan in front with an element") << "Shorter" << "pe" << "Shorter\n\n" + kButton << "-" << "Shorter" << "-";
    QTest::newRow("plan in front with a file") << "Shorter" << "pf" << "Shorter (attached file: $FILE)" << "-" << "Shorter" << "-";
    // The plan is shown but its prompt does not accept the answer, so the same text must go to the
    // queue and not be lost.
    QTest::newRow("no open plan prompt") << "Shorter" << "po" << "Shorter" << "-" << "Shorter" << "-";
    // A shell session ignores the plan in front, and the command is queued as it stands.
    QTest::newRow("shell with the plan in front") << "ls" << "ps" << "ls" << "-" << "ls" << "-";
    QTest::newRow("plan mode") << "plan first, then build" << "m" << "plan first, then build" << "-" << "plan first, then build" << "-";
    // Marks win over plan mode: the message goes out with the annotations, and send() expects no
    // request for plan mode here.
    QTest::newRow("plan mode with marks") << "plan first" << "mk" << "plan first\n\n" + kMarks << "-" << "plan first" << "-";
    QTest::newRow("marks") << "Apply these" << "k" << "Apply these\n\n" + kMarks << "-" << "Apply these" << "-";
    // Fixes the order when everything is present: typed text, elements, comments, annotations, and
    // the image path in parentheses at the very end.
    QTest::newRow("marks, comment, element, image") << "All" << "kcei"
                                                    << "All\n\n" + kButton + "\n\n" + kShare1 + "\n\n" + kMarks + " (attached image: /up/shot.png)"
                                                    << "-" << "All" << "-";
}

void ComposerSendTest::send()
{
    QFETCH(QString, typed);
    QFETCH(QString, setup);
    QFETCH(QString, enqueued);
    QFETCH(QString, feedback);
    QFETCH(QString, recorded);
    QFETCH(QString, design);
    // The rows write $FILE where the path of m_file belongs, as the temporary directory differs
    // from run to run.
    enqueued.replace(QStringLiteral("$FILE"), m_file);

    Rig rig;
    TestEnvironment &env = *rig.env;
    env.design = kDesign;
    env.annotations = kMarks;
    env.shareTexts[QStringLiteral("t1")] = kShare1;
    // The match is case-sensitive, so "c" and "C" set up two different kinds of comment with the
    // same thread id.
    if (setup.contains(QLatin1Char('c')))
        env.queued.push_back({QStringLiteral("t1"), false});
    if (setup.contains(QLatin1Char('C'))) {
        // The second value marks the comment as made on the canvas, which is what makes the model
        // ask for the design block.
        env.queued.push_back({QStringLiteral("t1"), true});
        env.canvasName = QStringLiteral("Board A");
    }
    if (setup.contains(QLatin1Char('p')))
        env.planShown = true;
    if (setup.contains(QLatin1Char('o')))
        env.openPlanPrompt = false;
    if (setup.contains(QLatin1Char('m')))
        env.planOffered = true;
    if (setup.contains(QLatin1Char('k'))) {
        env.marks = {QStringLiteral("m1")};
        env.designSession = true;
    }
    if (setup.contains(QLatin1Char('s')))
        env.s.agent = QStringLiteral("shell");
    if (setup.contains(QLatin1Char('2')))
        env.version = QStringLiteral("1.0.2");
    if (setup.contains(QLatin1Char('u')))
        env.version.reset();
    if (setup.contains(QLatin1Char('e'))) {
        PickedElement button;
        button.tag = QStringLiteral("button");
        button.page = QStringLiteral("/");
        rig.attachments->addElement({button, std::nullopt});
    }
    if (setup.contains(QLatin1Char('i')))
        rig.attachments->addImage(png(), QStringLiteral("shot"));
    if (setup.contains(QLatin1Char('f')))
        rig.attachments->addFile(QUrl::fromLocalFile(m_file));
    // Has to come before the send: an image still uploading makes canSend() false.
    QVERIFY(rig.settle());
    rig.model->setText(typed);
    QVERIFY(rig.model->canSend());

    rig.model->send();
    QCOMPARE(env.touched, 1);
    // Plan mode and annotations finish in their own tasks.
    if (enqueued != QLatin1String("-"))
        QTRY_COMPARE_WITH_TIMEOUT(env.enqueued.size(), 1, 5000);
    // Outlasts the 20 ms of plan mode and the 5 ms of the annotations, so an unwanted second
    // message, or one where none is expected, would show up in the checks below.
    QTest::qWait(30);
    QCOMPARE(env.enqueued, enqueued == QLatin1String("-") ? QStringList {} : QStringList {enqueued});
    QCOMPARE(env.feedback, feedback == QLatin1String("-") ? QStringList {} : QStringList {feedback});
    QCOMPARE(rig.history.entries().isEmpty() ? QStringLiteral("-") : rig.history.entries().last(), recorded);
    QCOMPARE(env.designAsks, design == QLatin1String("-") ? QStringList {} : QStringList {design});
    // Compares the whole setup, not a single letter, because "mk" offers plan mode too but must
    // not ask for it.
    QCOMPARE(env.planModeAsks, setup == QLatin1String("m") ? 1 : 0);
    // Marks are reported as sent only in rows that had some; otherwise the model must not make the
    // call with ids.
    QCOMPARE(env.sentMarks, setup.contains(QLatin1Char('k')) ? QStringList {QStringLiteral("m1")} : QStringList {});

    // What went is gone from the composer.
    QCOMPARE(rig.model->text(), QString());
    QVERIFY(rig.attachments->attachments().empty());
    QVERIFY(rig.attachments->elements().empty());
    QVERIFY(env.queued.empty());
    // The flag must be dropped when the task ends, or the composer would refuse every later
    // prompt.
    QVERIFY(!rig.model->sendingMarks());
    QVERIFY(!rig.model->notice());
    QCOMPARE(rig.model->walk(), PromptHistory::Walk {});
}

void ComposerSendTest::canSend_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("setup"); // g gone, t trust prompt, c comment, e element, k marks, F failed file, U uploading image
    QTest::addColumn<bool>("can");
    QTest::newRow("text") << "hi" << "" << true;
    QTest::newRow("spaces only") << "  \n" << "" << false;
    QTest::newRow("ended") << "hi" << "g" << false;
    QTest::newRow("trust prompt") << "hi" << "t" << false;
    QTest::newRow("spaces and a comment") << " " << "c" << true;
    // A queued comment cannot make an ended session sendable, although it is enough on its own in
    // a live one.
    QTest::newRow("ended with a comment") << " " << "gc" << false;
    QTest::newRow("an element") << "" << "e" << true;
    QTest::newRow("marks") << "" << "k" << true;
    // A failed file stays in the list but adds nothing that could be sent, so by itself it does
    // not allow a send.
    QTest::newRow("a failed file only") << "" << "F" << false;
    // Typed text does not help here: sending now would leave the image behind.
    QTest::newRow("an image still uploading") << "hi" << "U" << false;
}

void ComposerSendTest::canSend()
{
    QFETCH(QString, typed);
    QFETCH(QString, setup);
    QFETCH(bool, can);
    Rig rig;
    if (setup.contains(QLatin1Char('g')))
        rig.env->s.ended = true;
    if (setup.contains(QLatin1Char('t')))
        rig.env->trustPrompt = true;
    if (setup.contains(QLatin1Char('c')))
        rig.env->queued.push_back({QStringLiteral("t1"), false});
    if (setup.contains(QLatin1Char('k'))) {
        rig.env->marks = {QStringLiteral("m1")};
        rig.env->designSession = true;
    }
    if (setup.contains(QLatin1Char('e')))
        rig.attachments->addElement({PickedElement {}, std::nullopt});
    // Deliberately not settled: no event loop runs before canSend() is checked, so the image is
    // still uploading.
    if (setup.contains(QLatin1Char('U')))
        rig.attachments->addImage(png(), QStringLiteral("slow"));
    if (setup.contains(QLatin1Char('F'))) {
        AttachmentUplink far = instantUplink();
        // Makes the session remote, where a text file fails at once; that gives a failed
        // attachment without waiting.
        far.sessionIsLocal = [] { return false; };
        auto *remote = new ComposerAttachments(far);
        remote->addFile(QUrl::fromLocalFile(m_file));
        Rig other;
        // Replacing the model deletes the old one along with the attachments it owns, so
        // other.attachments must not be used from here on.
        other.model = std::make_unique<ComposerModel>(other.env, &other.history, &other.drafts, remote, QString());
        remote->setParent(other.model.get());
        QCOMPARE(other.model->canSend(), can);
        return;
    }
    rig.model->setText(typed);
    QCOMPARE(rig.model->canSend(), can);
    const int before = rig.env->enqueued.size();
    if (!can) {
        // send() has to guard itself, as it can be called while sending is not allowed. Neither
        // the queue nor the recent mark may change.
        rig.model->send();
        QCOMPARE(rig.env->enqueued.size(), before);
        QCOMPARE(rig.env->touched, 0);
    }
    // Lets the upload of the "U" row finish before the Rig is torn down; its result does not
    // matter.
    rig.settle();
}

void ComposerSendTest::stopAndDraftFlags()
{
    Rig rig;
    rig.env->s.working = true;
    QVERIFY(rig.model->showsStop());
    QVERIFY(!rig.model->holdsDraft());
    // A single space cannot be sent, yet it counts as a draft and takes the stop button away.
    // These flags therefore look at the raw text, unlike canSend().
    rig.model->setText(QStringLiteral(" "));
    QVERIFY(!rig.model->showsStop());
    QVERIFY(rig.model->holdsDraft());
    rig.model->setText(QString());
    // Background work hides the stop button even though the session is still marked as working and
    // the text is empty.
    rig.env->s.hasBackgroundWork = true;
    QVERIFY(!rig.model->showsStop());
    rig.env->s.hasBackgroundWork = false;
    // A waiting comment is treated like typed text: it is a draft, and it replaces stop.
    rig.env->queued.push_back({QStringLiteral("t1"), false});
    QVERIFY(!rig.model->showsStop());
    QVERIFY(rig.model->holdsDraft());
    // An ended session's comments count for nothing.
    rig.env->s.ended = true;
    QVERIFY(!rig.model->holdsDraft());
    // Listening counts as holding a draft even in an ended session, where comments no longer do.
    rig.env->listening = true;
    QVERIFY(rig.model->holdsDraft());
}

void ComposerSendTest::placeholder_data()
{
    QTest::addColumn<QString>("setup"); // g gone, d disconnected, p plan in front, s shell, n no title
    QTest::addColumn<QString>("placeholder");
    // All three conditions hold at once, so the row proves the order: ended wins over offline, and
    // the next row shows offline winning over the plan.
    QTest::newRow("ended") << "gdp" << "This session has ended";
    QTest::newRow("offline") << "dp" << QString::fromUtf8("Not connected \xC2\xB7 sends when the computer is back");
    QTest::newRow("plan") << "p" << QString::fromUtf8("Tell Claude what to change in the plan\xE2\x80\xA6");
    QTest::newRow("reply") << "" << QString::fromUtf8("Reply to Tidy the header\xE2\x80\xA6");
    // The plan is in front here too, but a shell keeps its own wording, just as it ignores the
    // plan when sending.
    QTest::newRow("shell") << "sp" << QString::fromUtf8("Run in zsh-1\xE2\x80\xA6");
}

void ComposerSendTest::placeholder()
{
    QFETCH(QString, setup);
    QFETCH(QString, placeholder);
    Rig rig;
    rig.env->s.ended = setup.contains(QLatin1Char('g'));
    rig.env->isConnected = !setup.contains(QLatin1Char('d'));
    rig.env->planShown = setup.contains(QLatin1Char('p'));
    if (setup.contains(QLatin1Char('s'))) {
        rig.env->s.agent = QStringLiteral("shell");
        // The shell's placeholder uses this display name, whereas the reply row above uses the
        // session's title.
        rig.env->s.displayName = QStringLiteral("zsh-1");
    }
    QCOMPARE(rig.model->placeholder(), placeholder);
}

void ComposerSendTest::canvasChip()
{
    Rig rig;
    QVERIFY(!rig.model->showsCanvasChip());
    QVERIFY(!rig.model->hasChips());
    rig.model->setText(QStringLiteral("design the page"));
    QVERIFY(rig.model->showsCanvasChip());
    QVERIFY(rig.model->startsNewCanvas());
    QCOMPARE(rig.model->canvasChipName(), QStringLiteral("New Canvas"));
    // Marks in a design session mean a canvas already exists, so the same text no longer starts a
    // new one. The chip says "Canvas" until the tab has a name.
    rig.env->marks = {QStringLiteral("m1")};
    rig.env->designSession = true;
    QVERIFY(!rig.model->startsNewCanvas());
    QCOMPARE(rig.model->canvasChipName(), QStringLiteral("Canvas"));
    rig.env->canvasName = QStringLiteral("Board A");
    QCOMPARE(rig.model->canvasChipName(), QStringLiteral("Board A"));
    // Dismissing removes only the canvas chip.
    rig.model->dismissDesign();
    QVERIFY(!rig.model->showsCanvasChip());
    QVERIFY(rig.model->hasChips()); // the marks still show
    rig.env->s.agent = QStringLiteral("shell");
    // The marks are still set in the environment; the model leaves them out for a shell.
    QVERIFY(rig.model->marksToSend().isEmpty());
}

// What arrives while the board pictures are taken and uploaded waits for the next prompt.
void ComposerSendTest::textTypedDuringAnnotationsIsKept()
{
    Rig rig;
    TestEnvironment &env = *rig.env;
    // Parks the send inside annotationsBlock, which opens a stretch of time for the changes made
    // below.
    env.holdAnnotations = true;
    env.annotations = kMarks;
    env.marks = {QStringLiteral("m1")};
    env.designSession = true;
    env.shareTexts[QStringLiteral("t1")] = kShare1;
    env.queued.push_back({QStringLiteral("t1"), false});
    rig.model->setText(QStringLiteral("Apply"));
    rig.model->send();
    // send() has returned but the message is still being put together. A second send is blocked
    // until it has gone, so the two cannot mix.
    QVERIFY(rig.model->sendingMarks());
    QVERIFY(!rig.model->canSend());
    // History is written when the send starts, not when the message reaches the queue.
    QCOMPARE(rig.history.entries(), QStringList {QStringLiteral("Apply")});

    // Extends the text that was sent. Afterwards "Apply" and the space behind it are cut from the
    // front, leaving "and then tidy".
    rig.model->setText(QStringLiteral("Apply and then tidy"));
    rig.attachments->addFile(QUrl::fromLocalFile(m_file));
    env.queued.push_back({QStringLiteral("t2"), false});
    // The release function exists only once the coroutine waits at its gate, so it must not be
    // called before this check passes.
    QTRY_VERIFY(env.releaseAnnotations);
    env.releaseAnnotations();
    QTRY_COMPARE(env.enqueued.size(), 1);
    // Built from what was there at the start of the send: no added text, no file and no t2.
    QCOMPARE(env.enqueued[0], QStringLiteral("Apply\n\n") + kShare1 + QStringLiteral("\n\n") + kMarks);
    QTRY_VERIFY(!rig.model->sendingMarks());
    QCOMPARE(rig.model->text(), QStringLiteral("and then tidy"));
    // The shared draft must be trimmed as well, or the sent words would come back from there.
    QCOMPARE(rig.drafts.text(QStringLiteral("s1")), QStringLiteral("and then tidy"));
    QCOMPARE(rig.attachments->attachments().size(), size_t(1));
    // Only the comment that went out is taken; t2 stays queued for the next prompt.
    QCOMPARE(env.taken, QStringList {QStringLiteral("t1")});
    QCOMPARE(env.queued.size(), size_t(1));

    // Text rewritten altogether during the send stays whole.
    Rig again;
    again.env->holdAnnotations = true;
    again.env->marks = {QStringLiteral("m1")};
    again.env->designSession = true;
    again.model->setText(QStringLiteral("first"));
    again.model->send();
    // Does not begin with the sent "first", so there is no sent part to cut off and nothing may be
    // removed.
    again.model->setText(QStringLiteral("something else"));
    QTRY_VERIFY(again.env->releaseAnnotations);
    again.env->releaseAnnotations();
    QTRY_VERIFY(!again.model->sendingMarks());
    QCOMPARE(again.model->text(), QStringLiteral("something else"));
}

// The answer keeps only 2000 characters: comments that would be cut stay queued.
void ComposerSendTest::planFeedbackNeverCutSilently()
{
    Rig rig;
    TestEnvironment &env = *rig.env;
    env.planShown = true;
    // At 2100 characters plus its tags, the block for both comments can never fit the limit, while
    // the one for t1 alone does.
    const QString huge = QStringLiteral("<share-comments count=\"2\">") + QString(2100, QLatin1Char('x')) + QStringLiteral("</share-comments>");
    env.shareTexts[QStringLiteral("t1")] = kShare1;
    env.shareTexts[QStringLiteral("t1+t2")] = huge;
    // Trying t1 and t2 together gives the oversized block, so the model has to drop to t1 and
    // leave t2 in the queue.
    env.queued = {{QStringLiteral("t1"), false}, {QStringLiteral("t2"), false}};
    rig.model->setText(QStringLiteral("Shorter"));
    rig.model->send();
    QCOMPARE(env.feedback, QStringList {QStringLiteral("Shorter\n\n") + kShare1});
    // Too many comments are no reason to switch routes: the shortened feedback still answers the
    // plan.
    QVERIFY(env.enqueued.isEmpty());
    QCOMPARE(env.taken, QStringList {QStringLiteral("t1")});
    QCOMPARE(env.queued.size(), size_t(1));
    QCOMPARE(env.queued[0].threadId, QStringLiteral("t2"));
    // The user is told that a comment was held back, since the send otherwise looks complete and
    // the text field is empty.
    QVERIFY(rig.model->notice());
    QCOMPARE(rig.model->text(), QString());
    // The kept comment shows and can go next.
    QVERIFY(rig.model->canSend());
}

void ComposerSendTest::tooLongPlanFeedbackIsNotSent()
{
    Rig rig;
    rig.env->planShown = true;
    // One character over the limit. Comments can be held back, but typed text is never shortened,
    // so the whole send is refused.
    const QString longText = QString(2001, QLatin1Char('a'));
    rig.model->setText(longText);
    rig.model->send();
    QVERIFY(rig.env->feedback.isEmpty());
    QVERIFY(rig.env->enqueued.isEmpty());
    // A refused send leaves no trace: nothing is recorded, and the text stays for the user to cut
    // down.
    QVERIFY(rig.history.entries().isEmpty());
    QCOMPARE(rig.model->text(), longText);
    QVERIFY(rig.model->notice());
    QVERIFY(rig.model->notice()->contains(QStringLiteral("2000")));
    // Changing the text clears the notice, which no longer fits what is in the field.
    rig.model->setText(QStringLiteral("short"));
    QVERIFY(!rig.model->notice());
    rig.model->send();
    QCOMPARE(rig.env->feedback, QStringList {QStringLiteral("short")});
}

void ComposerSendTest::chipDismissals()
{
    Rig rig;
    TestEnvironment &env = *rig.env;
    env.planOffered = true;
    env.planShown = true;
    // This phrase triggers the plan-mode chip in the test environment, while the plan chip comes
    // from planShown.
    rig.model->setText(QStringLiteral("plan first"));
    QVERIFY(rig.model->showsPlanChip());
    QVERIFY(rig.model->showsPlanModeChip());
    rig.model->dismissPlan();
    rig.model->dismissPlanMode();
    QVERIFY(!rig.model->showsPlanChip());
    QVERIFY(!rig.model->showsPlanModeChip());
    // The plan leaves the front before the send, so the calls to planShownChanged below can play
    // its absence and its return.
    env.planShown = false;
    env.s.planning = true;
    rig.model->send();
    QTRY_COMPARE(env.enqueued.size(), 1);
    // Plan mode comes back after a send; the plan chip only when the plan returns to the front.
    QVERIFY(!rig.model->planModeDismissed());
    QVERIFY(rig.model->planDismissed());
    // Being told that the plan is away must not undo the dismissal; only the change to shown does.
    rig.model->planShownChanged(false);
    QVERIFY(rig.model->planDismissed());
    rig.model->planShownChanged(true);
    QVERIFY(!rig.model->planDismissed());
    // A session already planning shows no plan-mode chip.
    rig.model->setText(QStringLiteral("plan first"));
    QVERIFY(!rig.model->showsPlanModeChip());
}

void ComposerSendTest::sharedDrafts()
{
    auto env = std::make_shared<TestEnvironment>();
    SessionDrafts drafts;
    PromptHistory history(nullptr, {});
    // Both models have the same session and the same drafts, with no attachments given. The text
    // lives in the drafts under the id s1, so each sees what the other types.
    ComposerModel one(env, &history, &drafts, nullptr, QString());
    ComposerModel two(env, &history, &drafts, nullptr, QString());
    QSignalSpy twoChanged(&two, &ComposerModel::textChanged);
    one.setText(QStringLiteral("typing"));
    QCOMPARE(two.text(), QStringLiteral("typing"));
    QCOMPARE(drafts.text(QStringLiteral("s1")), QStringLiteral("typing"));
    // Exactly one signal for one edit: the second composer must hear of the change without echoing
    // it.
    QCOMPARE(twoChanged.count(), 1);
    two.setText(QString());
    QCOMPARE(one.text(), QString());
    // Clearing the text removes the session's entry instead of keeping an empty one.
    QVERIFY(drafts.texts().empty());
}

void ComposerSendTest::handOvers()
{
    Rig rig;
    rig.model->appendSpoken(QStringLiteral("hello"));
    QCOMPARE(rig.model->text(), QStringLiteral("hello"));
    // Spoken text is joined with a space, as it continues the sentence, and a handed-over draft
    // with a line break.
    rig.model->appendSpoken(QStringLiteral("world"));
    QCOMPARE(rig.model->text(), QStringLiteral("hello world"));
    rig.model->appendHandedDraft(QStringLiteral("from changes"));
    QCOMPARE(rig.model->text(), QStringLiteral("hello world\nfrom changes"));
    rig.model->setText(QString());
    // With an empty field no separator is put in front.
    rig.model->appendHandedDraft(QStringLiteral("alone"));
    QCOMPARE(rig.model->text(), QStringLiteral("alone"));
}

void ComposerSendTest::historyWalkAndReset()
{
    Rig rig;
    for (const char *p : {"A", "B", "C"})
        rig.history.record(QLatin1String(p));
    rig.model->setText(QStringLiteral("typed"));
    // The first step back sets the typed text aside; it is not in history but must be found again
    // on the way forward.
    QVERIFY(rig.model->historyBack());
    QCOMPARE(rig.model->text(), QStringLiteral("C"));
    QVERIFY(rig.model->historyBack());
    QVERIFY(rig.model->historyBack());
    // At the oldest entry a further step back reports false and leaves "A" in place.
    QVERIFY(!rig.model->historyBack());
    QCOMPARE(rig.model->text(), QStringLiteral("A"));
    QVERIFY(rig.model->historyForward());
    QVERIFY(rig.model->historyForward());
    // Three steps forward from "A" pass "B" and "C" and end at the text that was being typed,
    // beyond which there is nothing.
    QVERIFY(rig.model->historyForward());
    QCOMPARE(rig.model->text(), QStringLiteral("typed"));
    QVERIFY(!rig.model->historyForward());

    QVERIFY(rig.model->historyBack());
    // Editing a recalled entry and sending it records a new one at the end. The walk starts
    // afresh, so the next step back begins at the newest entry.
    rig.model->setText(QStringLiteral("C edited"));
    rig.model->send();
    QCOMPARE(rig.model->walk(), PromptHistory::Walk {});
    QCOMPARE(rig.history.entries().last(), QStringLiteral("C edited"));
}

void ComposerSendTest::stopKey()
{
    Rig rig;
    // The default session is an agent and is stopped with Escape; a shell gets Ctrl+C instead. The
    // order of the recorded keys shows which call sent which.
    rig.model->stop();
    rig.env->s.agent = QStringLiteral("shell");
    rig.model->stop();
    QCOMPARE(rig.env->keys, (std::vector<KeyName> {KeyName::escape, KeyName::ctrlC}));
}

QTEST_MAIN(ComposerSendTest)
#include "test_composer_send.moc"
