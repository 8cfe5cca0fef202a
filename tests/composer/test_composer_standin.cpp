// The card and the composer in real use against the stand-in service: prompts answered from
// the card with the mouse and the keyboard, a typed prompt with a pasted image, and a prompt
// typed while the service is away.

#include "ComposerViewSupport.h"
#include "TestComposerHost.h"
#include "tests/link/LinkPeers.h"

#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Composer/Views/QueuedPromptsView.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Palette.h"
#include "tests/support/PictureProbe.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

// Four sessions: s1 waits on a permission, s2 on two questions, s3 on a plan, and s4 is idle with
// no prompt, which leaves it free for the composer tests. `jq` turns the single quotes into JSON,
// and the doubled backslashes leave the plan's line breaks as JSON escapes. Adding or removing a
// prompt changes the count that `initTestCase` waits for.
const char *kScript =
    "{'daemon':{'name':'Studio','id':'studio'},'tokens':['dev-token'],'sessions':["
    "{'session':{'id':'s1','name':'api','agent':'claude','cwd':'/home/me/api','status':'waiting','waitingFor':'answer',"
    "'statusSince':'now-1m','lastLine':'','createdAt':'now-1h','title':'Migrate the orders table'},"
    "'prompts':[{'promptId':'p1','kind':'permission','tool':'Bash','detail':'psql -f migrate.sql','note':'Runs the migration.','since':'now-1m'}]},"
    "{'session':{'id':'s2','name':'docs','agent':'claude','cwd':'/home/me/docs','status':'waiting','waitingFor':'answer',"
    "'statusSince':'now-1m','lastLine':'','createdAt':'now-1h'},"
    "'prompts':[{'promptId':'q1','kind':'question','since':'now-1m','questions':["
    "{'question':'Which format?','header':'Format','multiSelect':false,'options':[{'label':'Markdown'},{'label':'HTML','description':'For the site'}]},"
    "{'question':'What else should change?','multiSelect':true,'options':[{'label':'Index'},{'label':'Links'}]}]}]},"
    "{'session':{'id':'s3','name':'plan','agent':'claude','cwd':'/home/me/plan','status':'waiting','waitingFor':'answer',"
    "'statusSince':'now-1m','lastLine':'','createdAt':'now-1h'},"
    "'prompts':[{'promptId':'r1','kind':'plan','plan':'# Refunds\\n\\n1. Add the table\\n2. Add the endpoint','since':'now-1m'}]},"
    "{'session':{'id':'s4','name':'web','agent':'claude','cwd':'/home/me/web','status':'idle','statusSince':'now-1m','lastLine':'','createdAt':'now-1h'}}"
    "]}";

// Works on a copy, so the caller's frame stays whole. It takes out fields that a test cannot
// predict, such as a generated id, and leaves the rest to be compared exactly; a key that is not
// present is simply skipped.
QJsonObject frameWithout(QJsonObject frame, const QStringList &keys)
{
    for (const QString &k : keys)
        frame.remove(k);
    return frame;
}

// Encodes a plain 120 by 80 picture straight into a byte array, with no file involved. The paste
// test calls it once for the clipboard and again for the expected upload, so it must give the same
// bytes each time.
QByteArray png()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(0x3d, 0xbf, 0xa8));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The slots run in the order they are declared and, except for the last test, share one service
// and one link. Each of the prompts in s1, s2 and s3 can be answered once, so every card test
// keeps to its own session. The offline test stops the service and must leave it running and
// connected again.
class TestComposerStandin : public QObject {
    Q_OBJECT

private:
    // Declared before the link, so that without an explicit reset the link would still be
    // destroyed first.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<MacLink> m_link;
    quint16 m_port = 0;

    // The port really in use is read back and kept after a start. A later start passes it in
    // again, so the service returns at the address the existing link already knows.
    bool startService(quint16 port = 0)
    {
        Standin::Setup setup;
        setup.script = jq(kScript);
        setup.wsPort = port;
        if (!m_service->standin().start(setup))
            return false;
        m_port = m_service->standin().wsPort();
        return true;
    }

    // Waits up to five seconds, as the card appears only once the slot has its prompt, and returns
    // null on timeout. Callers check the result themselves, because a failed check in a helper
    // would not end the test. A pointer obtained here goes stale when the prompt is closed.
    PanePromptCard *cardOf(PanePromptSlot &slot)
    {
        return QTest::qWaitFor([&] { return slot.card() != nullptr; }, 5000) ? slot.card() : nullptr;
    }

private slots:
    void initTestCase()
    {
        prepareViews();
        m_service = std::make_unique<LinkService>();
        QVERIFY(startService());
        // The record describes the running service, so the service has to be started before the
        // link is made.
        m_link = std::unique_ptr<MacLink>(makeLink(m_service->record()));
        m_link->setConnectionTimings(fastTimings());
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        // Being connected does not mean that the prompts have arrived, so they are waited for
        // separately: one each from s1, s2 and s3.
        QTRY_COMPARE(m_link->prompts().all.size(), size_t(3));
    }

    void permissionDeniedWithANote()
    {
        // Clears what the service has recorded, so that the count of one below refers to this
        // test's answer alone.
        m_service->forget();
        PanePromptSlot slot(m_link.get(), QStringLiteral("s1"));
        slot.resize(520, 400);
        slot.show();
        // `hasFocus` is true only inside the active window, so without this the check on the note
        // field could fail although the card had set the focus.
        QApplication::setActiveWindow(&slot);
        QVERIFY(QTest::qWaitForWindowActive(&slot));
        PanePromptCard *card = cardOf(slot);
        QVERIFY(card);
        QCOMPARE(card->secondaryButton()->text(), QStringLiteral("Deny"));
        QTest::mouseClick(card->linkButton(), Qt::LeftButton);
        QVERIFY(card->showsNote());
        // The note field takes the keyboard as it opens.
        QVERIFY(card->noteField()->hasFocus());
        QTest::keyClicks(card->noteField(), QStringLiteral("Use the staging database first"));
        // The same button changes its label once a note is typed, and pressing it sends the note
        // as `feedback` with `allow` set to false.
        QCOMPARE(card->secondaryButton()->text(), QStringLiteral("Deny with note"));
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        // The answer travels through the event loop, so it is polled for. Comparing the whole
        // object afterwards also catches a field too many.
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        QCOMPARE(m_service->received(QStringLiteral("prompt.answer")).first().toObject(),
                 parse(jq("{'type':'prompt.answer','sessionId':'s1','promptId':'p1','allow':false,"
                          "'feedback':'Use the staging database first'}")));
        // The service closes the prompt: the card goes and the link keeps the receipt.
        QTRY_VERIFY(slot.card() == nullptr);
        QVERIFY(m_link->receipt());
        QCOMPARE(m_link->receipt()->text, QStringLiteral("Denied"));
    }

    void questionsAnsweredWithMouseAndReturn()
    {
        m_service->forget();
        PanePromptSlot slot(m_link.get(), QStringLiteral("s2"));
        slot.resize(520, 700);
        slot.show();
        PanePromptCard *card = cardOf(slot);
        QVERIFY(card);
        QuestionPromptView *q = card->questionView();
        QVERIFY(q);
        // With nothing chosen the card cannot be submitted; after both questions have an answer
        // the same button is enabled.
        QVERIFY(!card->primaryButton()->isEnabled());
        // The first question takes a single choice, so the click on HTML replaces Markdown and
        // only "HTML" is sent.
        QTest::mouseClick(q->optionRow(0, QStringLiteral("Markdown")), Qt::LeftButton);
        QTest::mouseClick(q->optionRow(0, QStringLiteral("HTML")), Qt::LeftButton);
        // The second question takes several, and they are sent in the order clicked, not the order
        // offered: Links, then Index. The typed text follows with its outer spaces removed, so "
        // the footer " arrives as "the footer".
        QTest::mouseClick(q->optionRow(1, QStringLiteral("Links")), Qt::LeftButton);
        QTest::mouseClick(q->optionRow(1, QStringLiteral("Index")), Qt::LeftButton);
        QTest::keyClicks(q->typedField(1), QStringLiteral("  the footer "));
        QVERIFY(card->primaryButton()->isEnabled());
        // Return in the card's own field presses the card's primary button.
        QTest::keyClick(q->typedField(1), Qt::Key_Return);
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        // `answers` holds one list per question, even where only a single choice was possible.
        QCOMPARE(m_service->received(QStringLiteral("prompt.answer")).first().toObject(),
                 parse(jq("{'type':'prompt.answer','sessionId':'s2','promptId':'q1','allow':true,"
                          "'answers':[['HTML'],['Links','Index','the footer']]}")));
        QTRY_VERIFY(slot.card() == nullptr);
        QCOMPARE(m_link->receipt()->text, QStringLiteral("Answered"));
    }

    void planSentBackThenTheNextOneApproved()
    {
        m_service->forget();
        PanePromptSlot slot(m_link.get(), QStringLiteral("s3"));
        slot.resize(520, 500);
        slot.show();
        PanePromptCard *card = cardOf(slot);
        QVERIFY(card);
        QCOMPARE(card->secondaryButton()->text(), QStringLiteral("Send back"));
        // The first "Send back" only opens the note.
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        QVERIFY(card->showsNote());
        // That nothing was sent cannot be polled for, so the test allows a stray answer some time
        // to reach the service before checking that there is none.
        QTest::qWait(100);
        QVERIFY(m_service->received(QStringLiteral("prompt.answer")).isEmpty());
        QTest::keyClicks(card->noteField(), QStringLiteral("Split step 2"));
        // The same button as before, but now the note is open and filled in, so this click sends
        // the answer.
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        QCOMPARE(m_service->received(QStringLiteral("prompt.answer")).first().toObject(),
                 parse(jq("{'type':'prompt.answer','sessionId':'s3','promptId':'r1','allow':false,'feedback':'Split step 2'}")));
        QTRY_VERIFY(slot.card() == nullptr);
        QCOMPARE(m_link->receipt()->text, QStringLiteral("Sent back"));

        // A second plan arrives; the focused card takes Return and approves it.
        m_service->forget();
        m_service->pushText("{'type':'prompt','sessionId':'s3','promptId':'r2','kind':'plan','plan':'1. One step','since':'2026-01-01T10:00:00.000Z'}");
        // The slot stays and gets a new card for the new prompt; the earlier pointer must not be
        // used after the first card has gone.
        card = cardOf(slot);
        QVERIFY(card);
        // Makes sure that the card belongs to the second plan before a key press answers it.
        QCOMPARE(card->prompt().promptId, QStringLiteral("r2"));
        // Clicks near the corner instead of the default middle, to give the card itself the focus
        // and not a control inside it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        QCOMPARE(m_service->received(QStringLiteral("prompt.answer")).first().toObject(),
                 parse(jq("{'type':'prompt.answer','sessionId':'s3','promptId':'r2','allow':true,'build':'acceptEdits'}")));
    }

    void typedPromptWithAPastedImage()
    {
        m_service->forget();
        // Keeps the service from answering uploads by itself. The test can then look at the
        // composer while the upload is still open and send the reply when it chooses.
        m_service->quiet({QStringLiteral("attachment")});
        PromptHistory history(nullptr, {});
        TestComposerHost host;
        // The history and the host are passed by address, so they are declared first and outlive
        // the composer.
        PaneComposer composer(m_link.get(), QStringLiteral("s4"), &history, &host);
        composer.resize(560, 320);
        composer.show();
        composer.activateWindow();
        composer.textField()->setFocus();

        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), png());
        // The clipboard takes ownership of the data object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(composer.textField(), Qt::Key_V, Qt::ControlModifier);
        // Decoded off the main thread, then shown.
        QTRY_COMPARE(composer.attachments()->attachments().size(), size_t(1));
        // Named "Pasted image" until encoded, then after the encoded file.
        QVERIFY(composer.attachments()->attachments().front().name.startsWith(QStringLiteral("Pasted image")));
        QTest::keyClicks(composer.textField(), QStringLiteral("Fix the header"));
        // Still uploading: Return sends nothing.
        QVERIFY(!composer.model()->canSend());

        QTRY_COMPARE(m_service->received(QStringLiteral("attachment")).size(), 1);
        const QJsonObject upload = m_service->received(QStringLiteral("attachment")).first().toObject();
        // The id is generated and the data is long, so both are left out of this comparison; the
        // data is decoded and checked on its own below.
        QCOMPARE(frameWithout(upload, {QStringLiteral("id"), QStringLiteral("data")}),
                 parse(jq("{'type':'attachment','sessionId':'s4','name':'Pasted image.png','mime':'image/png'}")));
        QCOMPARE(QByteArray::fromBase64(upload.value(QStringLiteral("data")).toString().toLatin1()), png());
        QJsonObject saved = parse(jq("{'type':'attachment.saved','sessionId':'s4','path':'/home/me/.quorvel/attachments/s4/Pasted image.png','bytes':1}"));
        // The reply carries the id of the upload it answers, which is known only after the request
        // has been received.
        saved.insert(QStringLiteral("id"), upload.value(QStringLiteral("id")));
        m_service->push(saved);
        // The reply has to travel back first. Only then may the prompt be sent, since its text
        // needs the saved path.
        QTRY_VERIFY(composer.model()->canSend());
        QCOMPARE(composer.attachments()->attachments().front().caption.endsWith(QStringLiteral("uploaded")), true);
        saveArtifact(&composer, QStringLiteral("composer-standin-uploaded"));
        {
            // The typed prompt reads in the field, and the tile says its picture is uploaded.
            const QImage shot = picture(&composer);
            QVERIFY(inkedPixels(shot, &composer, composer.textField()->viewport(), ui::Palette::ink.current()) >= 40);
            QVERIFY2(textInk(shot, &composer, QStringLiteral("uploaded")) >= 30, qPrintable(shownWords(&composer)));
        }

        QTest::keyClick(composer.textField(), Qt::Key_Return);
        QTRY_COMPARE(m_service->received(QStringLiteral("input")).size(), 1);
        const QJsonObject input = m_service->received(QStringLiteral("input")).first().toObject();
        // The picture itself is not part of this frame: the path from the service's reply is added
        // to the typed text in brackets.
        QCOMPARE(frameWithout(input, {QStringLiteral("id")}),
                 parse(jq("{'type':'input','sessionId':'s4','submit':true,"
                          "'text':'Fix the header (attached image: /home/me/.quorvel/attachments/s4/Pasted image.png)'}")));
        QCOMPARE(composer.textField()->toPlainText(), QString());
        QVERIFY(composer.attachments()->attachments().empty());
        // The history keeps what was typed, without the added path, so recalling the entry does
        // not bring back a reference to the old attachment.
        QCOMPARE(history.entries(), QStringList {QStringLiteral("Fix the header")});
        // The service is shared with the tests that follow, so its automatic replies are switched
        // back on.
        m_service->quiet({});
    }

    void promptWaitsWhileTheServiceIsAway()
    {
        PromptHistory history(nullptr, {});
        TestComposerHost host;
        PaneComposer composer(m_link.get(), QStringLiteral("s4"), &history, &host);
        composer.resize(560, 260);
        composer.show();
        m_service->standin().stop();
        // Waits for the link itself to notice the loss; until then the composer would treat the
        // service as present.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isConnected(), 10000);
        QCOMPARE(composer.textField()->placeholder(), QStringLiteral("Not connected · sends when the computer is back"));

        composer.textField()->setFocus();
        QTest::keyClicks(composer.textField(), QStringLiteral("Run the tests"));
        QTest::keyClick(composer.textField(), Qt::Key_Return);
        // The prompt is in the outbox as soon as the key press returns, so a plain comparison is
        // enough. The row in the composer is built from it later and has to be polled for.
        QCOMPARE(m_link->outbox().shown(QStringLiteral("s4")).size(), size_t(1));
        QTRY_COMPARE(composer.queued()->rows().size(), size_t(1));
        QCOMPARE(composer.queued()->rows().front()->captionLabel()->fullText(),
                 QStringLiteral("Waiting for Studio · sends when it reconnects"));
        saveArtifact(&composer, QStringLiteral("composer-offline-queued"));
        QVERIFY(textInk(picture(&composer), &composer, QStringLiteral("Waiting for Studio")) >= 40);
        QVERIFY2(textInk(picture(&composer), &composer, QStringLiteral("Run the tests")) >= 40, qPrintable(shownWords(&composer)));

        // Starts on the remembered port because the link goes on trying the address it was made
        // with. On another port it would never reconnect.
        QVERIFY(startService(m_port));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), 15000);
        // Nothing is pressed after the restart: the waiting prompt must go out by itself, and
        // exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("input")).size(), 1, 10000);
        QCOMPARE(frameWithout(m_service->received(QStringLiteral("input")).first().toObject(), {QStringLiteral("id")}),
                 parse(jq("{'type':'input','sessionId':'s4','submit':true,'text':'Run the tests'}")));
    }

    // A computer that offers plans: the card views the plan outside itself and builds it.
    void planBuiltWhereThePlansAreOffered()
    {
        // A service of its own, since its greeting must carry `plans`, which the shared script
        // leaves out. It is declared before the link, so the link is destroyed first.
        LinkService service;
        Standin::Setup setup;
        setup.script = jq("{'daemon':{'name':'Studio','id':'studio','plans':1},'tokens':['dev-token'],'sessions':["
                          "{'session':{'id':'s9','name':'plan','agent':'claude','cwd':'/home/me/plan','status':'waiting','waitingFor':'answer',"
                          "'statusSince':'now-1m','lastLine':'','createdAt':'now-1h'},"
                          "'prompts':[{'promptId':'b1','kind':'plan','plan':'Refunds get a table.\\n\\n1. Table\\n2. Endpoint','since':'now-1m'}]}]}");
        QVERIFY(service.standin().start(setup));
        MacLink link(service.record());
        // This link is constructed directly and not through `makeLink`, so the feature clients are
        // attached here, before it connects.
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QVERIFY(waitConnected(link));
        QTRY_COMPARE(link.prompts().all.size(), size_t(1));
        service.forget();
        int opened = 0;
        PanePromptSlot slot(&link, QStringLiteral("s9"));
        connect(&slot, &PanePromptSlot::openPlanRequested, &slot, [&opened] { ++opened; });
        // Tells the slot that the plan can be opened elsewhere. The second button then reads "View
        // Plan", where the plan card of s3 had "Send back".
        slot.setOffersPlan(true);
        slot.resize(520, 300);
        slot.show();
        PanePromptCard *card = cardOf(slot);
        QVERIFY(card);
        QTRY_COMPARE(card->primaryButton()->text(), QStringLiteral("Build"));
        // The label may settle only after the card first appears, and the slot may have replaced
        // the card meanwhile, so the pointer is fetched again before it is used.
        card = slot.card();
        QCOMPARE(card->secondaryButton()->text(), QStringLiteral("View Plan"));
        QTest::mouseClick(card->secondaryButton(), Qt::LeftButton);
        // Viewing only raises the signal. The single answer counted further down confirms that
        // this click sent nothing to the service.
        QCOMPARE(opened, 1);
        QTest::mouseClick(card->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(service.received(QStringLiteral("prompt.answer")).size(), 1);
        QCOMPARE(service.received(QStringLiteral("prompt.answer")).first().toObject(),
                 parse(jq("{'type':'prompt.answer','sessionId':'s9','promptId':'b1','allow':true,'build':'acceptEdits'}")));
        QTRY_VERIFY(slot.card() == nullptr);
        QCOMPARE(link.receipt()->text, QStringLiteral("Approved"));
    }

    void cleanupTestCase()
    {
        // The link goes first, while the service it is connected to still exists.
        m_link.reset();
        m_service.reset();
    }
};

QTEST_MAIN(TestComposerStandin)
#include "test_composer_standin.moc"
