// Publishing against the stand-in over a real WebSocket: the publish popover, the published
// links sheet and the Sharing page, with the stand-in's share-link pages fetched over HTTP.

#include "SharePeers.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"

#include "Features/Comments/Model/MacComments.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Publishing/Views/PublishedLinksSheet.h"
#include "Features/Publishing/Views/PublishKit.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Features/Publishing/Views/SharingSettingsView.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Gives an empty string when the label is missing or hidden. isVisibleTo asks whether the label
// would show if w did, so this also works on a popover that was never shown.
QString stateWordOf(QWidget *w)
{
    auto *word = w->findChild<QLabel *>(QStringLiteral("stateWord"));
    return word && word->isVisibleTo(w) ? word->text() : QString();
}

// Comparing the full set of keys catches a field that should have been left out as well as one
// that is missing.
QStringList keysOf(const QJsonValue &frame)
{
    QStringList keys = frame.toObject().keys();
    keys.sort();
    return keys;
}

// Counts the boards in the page as served, by their markup, and so checks what a visitor gets and
// not what the client believes.
int boardsOn(const Page &page)
{
    return int(page.body.count("class=\"board\""));
}

// Searches depth first and also matches the entry that opens a submenu, so both "Shows" and a
// choice inside a submenu can be found. Returns null when nothing has that text, which the tests
// use to show that an entry is absent.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = action(a->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

// Each test gets its own service, link and context from init(), so links published in one are not
// seen in the next. Only the project folder with its three boards is shared; it is written once
// and the tests leave it as it is.
class TestPublishingStandin : public QObject {
    Q_OBJECT

    QTemporaryDir m_project;
    QString m_folder;
    // Declared in the order they depend on each other: the link talks to the service, and the
    // context holds clients that belong to the link. Members are destroyed in reverse order, which
    // matches cleanup().
    std::unique_ptr<ShareService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<FixedPublishingContext> m_context;

    // The client belongs to m_link. It is asked for each time because a test may replace m_link,
    // which would leave a stored pointer dangling.
    MacPublishing *publishing() const { return m_link->client<MacPublishing>(); }

private slots:
    void initTestCase()
    {
        // Comes before any widget is built, since the picture checks below look at drawn text.
        ui::loadFonts();
        // The .quorvel/canvas ending matters: the project sent as cwd is derived from it, here the
        // "site" folder.
        m_folder = m_project.path() + QStringLiteral("/site/.quorvel/canvas");
        QVERIFY(QDir().mkpath(m_folder));
        // Two boards in the newest revision and three in all, so the number of boards on a page
        // tells which scope was published.
        for (const char *name : {"R1-a.html", "R2-a.html", "R2-b.html"}) {
            QFile f(m_folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<main>board ");
            f.write(name);
            f.write("</main>");
        }
    }

    void init()
    {
        m_service = std::make_unique<ShareService>();
        QVERIFY(m_service->start());
        m_link = m_service->connectedLink(LinkClock::system());
        QVERIFY(m_link);
        m_context = std::make_unique<FixedPublishingContext>(m_link->client<MacPublishing>(), m_link->client<MacComments>());
    }
    void cleanup()
    {
        // The context goes first because it points at clients inside the link, and the service
        // last because the link is connected to it. Tests that need another service call this
        // themselves; the call after the test then just clears the new objects.
        m_context.reset();
        m_link.reset();
        m_service.reset();
    }

    void aConnectAsksForTheListOnce()
    {
        // The list comes over the socket, so the test has to run the event loop until it is there.
        // An empty list that has arrived is checked below; before that links() holds nothing.
        QTRY_VERIFY(publishing()->links().has_value());
        const QJsonArray lists = m_service->received(QStringLiteral("publish.list"));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].toObject().value(QLatin1String("id")).toString(), QStringLiteral("pub_1"));
        QVERIFY(publishing()->links()->empty());
    }

    void publishScopeExpiryAndExpiry()
    {
        QTRY_VERIFY(publishing()->links().has_value());
        // The popover gets a group but no canvas id. Its frame below then carries neither group
        // nor canvas, only the project's cwd; with a canvas id, as in the next test, both are
        // sent.
        PublishPopover popover(publishing(), QStringLiteral("g1"), std::nullopt, m_folder);
        popover.show();
        QCOMPARE(popover.findChild<QLabel *>(QStringLiteral("summary"))->text(), QStringLiteral("R2 \u00b7 2 boards"));
        saveArtifact(&popover, QStringLiteral("publish-popover-unpublished"));
        // A label can hold the right text and still be covered or cut off, so the drawn picture is
        // checked too.
        QVERIFY(test::textInk(test::picture(&popover), &popover, QStringLiteral("R2 \u00b7 2 boards")) >= 40);
        // Clears the recorded frames, so that the counts and indexes below start at zero again.
        m_service->forget();

        // Return presses Publish.
        QTest::keyClick(&popover, Qt::Key_Return);
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.canvas")).size(), 1);
        const QJsonValue sent = m_service->received(QStringLiteral("publish.canvas"))[0];
        QCOMPARE(keysOf(sent), (QStringList {"cwd", "expiry", "id", "scope", "type"}));
        QCOMPARE(sent.toObject().value(QLatin1String("cwd")).toString(), m_project.path() + QStringLiteral("/site"));
        // A first publish names its expiry even when the user chose none.
        QCOMPARE(sent.toObject().value(QLatin1String("expiry")).toString(), QStringLiteral("never"));
        // The two waits must stay in this order: the first has to see the upload while it runs,
        // and the second sees it end.
        QTRY_COMPARE(stateWordOf(&popover), QStringLiteral("Uploading\u2026"));
        QTRY_COMPARE(stateWordOf(&popover), QStringLiteral("Live"));
        saveArtifact(&popover, QStringLiteral("publish-popover-live"));
        QVERIFY(test::textInk(test::picture(&popover), &popover, QStringLiteral("Live")) >= 20);
        // A copy of the link, so its token and address stay at hand while the popover's own link
        // changes.
        const PublishedLink live = *popover.link();
        QCOMPARE(live.token.size(), 16);
        QCOMPARE(boardsOn(fetchPage(live.url)), 2);

        // Copy keeps the scheme.
        popover.copyLink();
        // Views show the address without https, but a pasted link needs it.
        QCOMPARE(QGuiApplication::clipboard()->text(), live.url.toString());
        QVERIFY(popover.isCopied());

        // The current scope sends nothing; another one goes and shows all three boards.
        m_service->forget();
        popover.chooseScope(PublishScope::newest);
        // A check that nothing was sent has to wait a fixed time. QTRY_COMPARE with 0 would
        // succeed at once, before a wrong frame could arrive.
        QTest::qWait(200);
        QCOMPARE(m_service->received(QStringLiteral("publish.canvas")).size(), 0);
        popover.chooseScope(PublishScope::all);
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.canvas")).size(), 1);
        // Only the scope goes out for a link that exists. There is no expiry key, as the user did
        // not touch that choice.
        QCOMPARE(keysOf(m_service->received(QStringLiteral("publish.canvas"))[0]), (QStringList {"cwd", "id", "scope", "type"}));
        QTRY_COMPARE(popover.link()->state, PublishState::live);
        // The state may still be live from the first upload when the line above looks at it. This
        // check does the real waiting: it fetches the page again until the third board is there,
        // at the same address as before.
        QTRY_COMPARE(boardsOn(fetchPage(live.url)), 3);

        // The same expiry is sent each time it is chosen.
        popover.chooseExpiry(PublishExpiry::sevenDays);
        // Waits for the first answer, so that the second choice is made on an idle popover.
        QTRY_VERIFY(!popover.isWorking());
        popover.chooseExpiry(PublishExpiry::sevenDays);
        // One frame for the scope and two for the expiry since the last forget(). Unlike the
        // scope, an expiry equal to the current one is not skipped.
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.canvas")).size(), 3);
        QTRY_VERIFY(!popover.isWorking());
        QTRY_COMPARE(popover.findChild<QToolButton *>(QStringLiteral("expiry"))->text(), QStringLiteral("In 7 days"));

        // The sheet and the popover use the same client, so a change made through one shows in the
        // other without a reload.
        PublishedLinksSheet sheet(m_context.get());
        sheet.show();
        QTRY_VERIFY(sheet.findChild<QWidget *>(QStringLiteral("row-") + live.token));
        QWidget *row = sheet.findChild<QWidget *>(QStringLiteral("row-") + live.token);
        QVERIFY(row->findChild<ui::ElidedLabel *>(QStringLiteral("scopeLine"))->text().endsWith(QStringLiteral("expires in 7 days")));
        saveArtifact(&sheet, QStringLiteral("published-links-sheet"));
        QVERIFY(test::textInk(test::picture(&sheet), &sheet, QStringLiteral("expires in 7 days"), row) >= 40);

        // Seven days and a second later the link has expired and its page is gone.
        m_service->publishHook({{QStringLiteral("advanceSeconds"), 7 * 86400 + 1}});
        QTRY_COMPARE(stateWordOf(&popover), QStringLiteral("Expired"));
        // An expired link answers 410. The next test gets 404 for a link that was replaced or
        // unpublished.
        QCOMPARE(fetchPage(live.url).status, 410);
        // The row is looked up again on every try, so the check does not depend on the earlier
        // pointer if the sheet builds its rows anew.
        QTRY_COMPARE(sheet.findChild<QWidget *>(QStringLiteral("row-") + live.token)->findChild<QLabel *>(QStringLiteral("state"))->text(),
                     QStringLiteral("Expired"));
    }

    void newLinkUnpublishAndFailure()
    {
        QTRY_VERIFY(publishing()->links().has_value());
        PublishPopover popover(publishing(), QStringLiteral("g1"), QStringLiteral("c1"), m_folder);
        // Publishes without showing the popover, which the logic does not need. It is shown
        // further down, where its picture is taken.
        popover.publish();
        QTRY_VERIFY(popover.link() && popover.link()->state == PublishState::live);
        QCOMPARE(keysOf(m_service->received(QStringLiteral("publish.canvas"))[0]),
                 (QStringList {"canvas", "cwd", "expiry", "group", "id", "scope", "type"}));
        const PublishedLink first = *popover.link();
        QCOMPARE(fetchPage(first.url).status, 200);

        // New Link in the sheet: a fresh token, and the old address stops.
        PublishedLinksSheet sheet(m_context.get());
        sheet.show();
        QTRY_VERIFY(sheet.findChild<QWidget *>(QStringLiteral("row-") + first.token));
        auto *more = sheet.findChild<QWidget *>(QStringLiteral("row-") + first.token)->findChild<QToolButton *>(QStringLiteral("more"));
        QVERIFY(action(more->menu(), QStringLiteral("Shows")));
        QVERIFY(action(more->menu(), QStringLiteral("Show in Files")));
        action(more->menu(), QStringLiteral("New Link"))->trigger();
        // Checked before the event loop runs again: the row has to count as busy from the click
        // on, not from the first answer.
        QVERIFY(sheet.working().contains(first.token));
        // The popover moves to the new link by itself, so it finds its link by canvas and not by
        // token.
        QTRY_VERIFY(popover.link() && popover.link()->token != first.token);
        // Takes the last frame because nothing was forgotten in this test; the first one is the
        // original publish.
        const QJsonValue fresh = m_service->received(QStringLiteral("publish.canvas")).last();
        QCOMPARE(fresh.toObject().value(QLatin1String("newLink")).toBool(), true);
        // The row was marked busy under the old token, which no longer has a link. The mark must
        // go all the same.
        QTRY_VERIFY(sheet.working().isEmpty());
        QCOMPARE(fetchPage(first.url).status, 404);
        const PublishedLink second = *popover.link();
        // The new page is there only once its upload has come through, so this waits where the
        // check of the old address need not.
        QTRY_COMPARE(fetchPage(second.url).status, 200);

        // A share port switched off fails the upload with the service's sentence.
        m_service->publishHook({{QStringLiteral("sharing"), false}});
        // Any change to the link starts an upload, and with sharing off that upload fails. The
        // link itself stays, so the popover reads "Couldn't update" and not unpublished.
        popover.chooseExpiry(PublishExpiry::thirtyDays);
        QTRY_COMPARE(stateWordOf(&popover), QStringLiteral("Couldn't update"));
        auto *problem = popover.findChild<QLabel *>(QStringLiteral("problem"));
        QTRY_COMPARE(problem->text(), QStringLiteral("The share host did not answer. Trying again in a minute."));
        popover.show();
        saveArtifact(&popover, QStringLiteral("publish-popover-failed"));
        QVERIFY(test::textInk(test::picture(&popover), &popover, QStringLiteral("The share host did not answer.")) >= 40);
        // Sharing has to be on again, since the last fetch expects a 404 from a host that answers.
        m_service->publishHook({{QStringLiteral("sharing"), true}});

        // Unpublish goes only after the alert.
        m_service->forget();
        // The alert is returned while it is open and does not block, so the test can look at the
        // service meanwhile. The QPointer turns null if the box is deleted after it closes.
        QPointer<QMessageBox> alert = popover.askToUnpublish();
        QTest::qWait(200);
        QCOMPARE(m_service->received(QStringLiteral("publish.remove")).size(), 0);
        alert->button(QMessageBox::Cancel)->click();
        QTest::qWait(200);
        QCOMPARE(m_service->received(QStringLiteral("publish.remove")).size(), 0);
        alert = popover.askToUnpublish();
        // Unpublish is found by its text, as it has no standard button to ask for, unlike Cancel.
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == QStringLiteral("Unpublish"))
                b->click();
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.remove")).size(), 1);
        QTRY_VERIFY(!popover.link());
        QCOMPARE(fetchPage(second.url).status, 404);
        QTRY_COMPARE(sheet.message(), QStringLiteral("Nothing is published. Open a group's canvas and click Publish in its bar."));
    }

    void theButtonOpensOnePopover()
    {
        QTRY_VERIFY(publishing()->links().has_value());
        // The button keeps no popover state of its own: the context holds the one group whose
        // popover is open. That is how setting another group further down closes this popover, and
        // popover() then turns null.
        PublishButton button(m_context.get(), QStringLiteral("g1"), std::nullopt, m_folder);
        button.show();
        QVERIFY(button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Publish"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Publish canvas"));
        button.click();
        QCOMPARE(m_context->popoverGroup(), std::optional<QString>(QStringLiteral("g1")));
        QTRY_VERIFY(button.popover() && button.popover()->isVisible());
        button.popover()->publish();
        // The button reads "Published" as soon as a link exists, so the state word is waited for
        // separately.
        QTRY_COMPARE(button.text(), QStringLiteral("Published"));
        QTRY_COMPARE(stateWordOf(button.popover()), QStringLiteral("Live"));
        // Another group's popover closes this one.
        m_context->setPopoverGroup(QStringLiteral("g2"));
        QTRY_VERIFY(!button.popover());
        // With another computer shown the button keeps its help but is off.
        m_context->setShowsOtherComputer(true);
        QTRY_VERIFY(!button.isEnabled());
        QCOMPARE(button.toolTip(), QStringLiteral("Publish this canvas to a secret link anyone can open"));
    }

    void planLinksInTheSheet()
    {
        // A service whose script has a plan for session qv-1.
        cleanup();
        m_service = std::make_unique<ShareService>();
        const QJsonObject plans {{QStringLiteral("qv-1"), QJsonObject {{QStringLiteral("title"), QStringLiteral("Login plan")},
                                                                      {QStringLiteral("text"), QStringLiteral("1. Build the <form>")},
                                                                      {QStringLiteral("cwd"), m_project.path()},
                                                                      {QStringLiteral("folder"), m_project.path() + QStringLiteral("/plans")},
                                                                      {QStringLiteral("file"), QStringLiteral("login.md")}}}};
        QVERIFY(m_service->start({{QStringLiteral("plans"), plans}}));
        m_link = m_service->connectedLink(LinkClock::system());
        QVERIFY(m_link);
        m_context = std::make_unique<FixedPublishingContext>(m_link->client<MacPublishing>(), m_link->client<MacComments>());
        QTRY_VERIFY(publishing()->links().has_value());

        // No expiry is given, and the key is then left out of the frame instead of being sent as
        // "never". The new link flag is left out in the same way when it is false.
        auto planned = publishing()->publishPlan(QStringLiteral("qv-1"), std::nullopt, false);
        QTRY_VERIFY(planned.isFinished());
        QVERIFY(planned.result().ok());
        QCOMPARE(keysOf(m_service->received(QStringLiteral("publish.plan"))[0]), (QStringList {"id", "sessionId", "type"}));
        // The request is answered before the page is known to be up, so the live state is waited
        // for on its own. The first half guards the second, as there may be no link yet.
        QTRY_VERIFY(publishing()->linkForPlanSession(QStringLiteral("qv-1")) &&
                    publishing()->linkForPlanSession(QStringLiteral("qv-1"))->state == PublishState::live);
        const PublishedLink plan = *publishing()->linkForPlanSession(QStringLiteral("qv-1"));
        QVERIFY(plan.url.path().startsWith(QStringLiteral("/p/")));
        const Page page = fetchPage(plan.url);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("1. Build the &lt;form&gt;"));

        PublishedLinksSheet sheet(m_context.get());
        QTRY_VERIFY(sheet.findChild<QWidget *>(QStringLiteral("row-") + plan.token));
        QMenu *menu = sheet.findChild<QWidget *>(QStringLiteral("row-") + plan.token)->findChild<QToolButton *>(QStringLiteral("more"))->menu();
        // The scope submenu makes no sense for a plan of a session, which has just one text.
        QVERIFY(!action(menu, QStringLiteral("Shows")));
        QCOMPARE(PublishedLinksSheet::revealedPath(plan), m_project.path() + QStringLiteral("/plans/login.md"));
        // The entry lies in a submenu, which action() searches too.
        action(menu, QStringLiteral("In 7 days"))->trigger();
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.plan")).size(), 2);
        // Index 1 is the second plan frame, as the first publish is still on record. It holds the
        // short form "7d" for seven days and no newLink key, so the link keeps its address.
        const QJsonObject again = m_service->received(QStringLiteral("publish.plan"))[1].toObject();
        QCOMPARE(again.value(QLatin1String("expiry")).toString(), QStringLiteral("7d"));
        QVERIFY(!again.contains(QLatin1String("newLink")));
        QTRY_VERIFY(sheet.working().isEmpty());

        // A later copy takes the "Copied" from an earlier one at once.
        PublishedLink other = plan;
        other.token = QStringLiteral("otherToken123456");
        // copied() holds one token at most, so the second copy takes the mark over without waiting
        // for the first to run out. A link that is not in the list, as this one, can be copied as
        // well.
        sheet.copyLink(plan);
        QCOMPARE(sheet.copied(), std::optional<QString>(plan.token));
        sheet.copyLink(other);
        QCOMPARE(sheet.copied(), std::optional<QString>(other.token));
        QCOMPARE(QGuiApplication::clipboard()->text(), other.url.toString());
    }

    void sheetMessagesAndPlanMenu()
    {
        // An older service offers no publishing.
        FixedPublishingContext none(nullptr, nullptr);
        PublishedLinksSheet old(&none);
        QCOMPARE(old.message(), QStringLiteral("Update Quorvel on this computer to publish a canvas: run quorvel update."));

        MacPublishing offline;
        offline.setOffered(true);
        FixedPublishingContext asking(&offline, nullptr);
        PublishedLinksSheet waiting(&asking);
        QCOMPARE(waiting.message(), QStringLiteral("Asking this computer\u2026"));

        PublishedLink plan;
        plan.token = QStringLiteral("p3Wn8cHy5JzA1eGu");
        plan.kind = QStringLiteral("plan");
        plan.sessionId = QStringLiteral("qv-1");
        plan.folder = QStringLiteral("~/.quorvel/plans");
        plan.file = QStringLiteral("plan.md");
        plan.title = QStringLiteral("The plan");
        plan.url = QUrl(QStringLiteral("https://share.example/p/p3Wn8cHy5JzA1eGu"));
        QMenu *menu = waiting.moreMenu(plan, &waiting);
        QVERIFY(!action(menu, QStringLiteral("Shows")));
        QVERIFY(!action(menu, QStringLiteral("Open"))->isEnabled());
        // The folder comes with a leading ~, which is not a path Qt can open, so it is replaced by
        // the home folder. With a session the plan's file is added to it.
        QCOMPARE(PublishedLinksSheet::revealedPath(plan), QDir::homePath() + QStringLiteral("/.quorvel/plans/plan.md"));
        // The session id decides here, not the kind. Without it the same plan gets the "Shows"
        // submenu back, and only the folder is revealed, although file is still set.
        plan.sessionId.reset();
        QVERIFY(action(waiting.moreMenu(plan, &waiting), QStringLiteral("Shows")));
        QCOMPARE(PublishedLinksSheet::revealedPath(plan), QDir::homePath() + QStringLiteral("/.quorvel/plans"));
    }

    void openTakesOnlyWebAddresses()
    {
        // A peer's address with another scheme is never handed to the desktop.
        PublishedLink link;
        link.state = PublishState::live;
        for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
            link.url = QUrl(QString::fromLatin1(url));
            // The optional keeps "not answered yet" apart from "answered no". It is declared
            // before the context object and so outlives it.
            std::optional<bool> opened;
            QObject context;
            publishkit::open(link.url, &context, [&](bool o) { opened = o; });
            // The answer may come later through the event loop, hence the wait. The address is
            // given as the message, so a failure tells which one it was.
            QTRY_VERIFY2(opened.has_value(), url);
            QVERIFY2(!*opened, url);
        }
    }

    void sharingPageSavesOnlyChangedNames()
    {
        MacComments comments;
        std::vector<ClientFrame::OwnerName> named;
        // Records only frames that carry a name. One without a name sets nothing and must not
        // count as a save.
        comments.send = [&](const ClientFrame &f) {
            if (auto *o = f.as<ClientFrame::OwnerName>(); o && o->name)
                named.push_back(*o);
        };
        comments.isConnected = [] { return true; };
        comments.setOffered(true);
        FixedPublishingContext context(nullptr, &comments);
        SharingSettingsView view(&context);
        view.show();
        // Before the service told its name, nothing is saved, and the name then replaces the text.
        view.field()->setText(QStringLiteral("Typed early"));
        view.save();
        QVERIFY(named.empty());
        // A name with no request id is the service telling its current name, not the answer to a
        // save. It is what marks the page as loaded.
        comments.received(QStringLiteral("Ada"), std::nullopt);
        QTRY_COMPARE(view.field()->text(), QStringLiteral("Ada"));
        QVERIFY(view.isLoaded());

        // Names are compared without the white space around them, so this text equals "Ada" and
        // nothing is sent.
        view.field()->setText(QStringLiteral("  Ada\t"));
        view.save();
        QVERIFY(named.empty());
        view.field()->setText(QStringLiteral(" Grace "));
        view.save();
        QCOMPARE(named.size(), size_t(1));
        // The frame carries the text as typed. The trimming serves the comparison only, and the
        // name shown afterwards is the one in the service's answer.
        QCOMPARE(*named[0].name, QStringLiteral(" Grace "));
        QVERIFY(view.isSaving());
        // The answer has to carry the id of the frame that was sent; that ends the saving state.
        comments.received(QStringLiteral("Grace"), named[0].id);
        QTRY_VERIFY(!view.isSaving());
        QVERIFY(!view.problem());
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("shownName"))->text(), QStringLiteral("Grace"));
    }

    void sharingPage_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("a service with comments") << true;
        QTest::newRow("an older service") << false;
    }
    void sharingPage()
    {
        QFETCH(bool, offered);
        if (!offered) {
            cleanup();
            m_service = std::make_unique<ShareService>();
            // Calls the base class's start directly, because that one takes the extra arguments
            // which switch comments off.
            QVERIFY(m_service->LinkService::start({}, {}, {}, {QStringLiteral("--without"), QStringLiteral("comments")}));
            m_link = m_service->connectedLink(LinkClock::system());
            QVERIFY(m_link);
            m_context = std::make_unique<FixedPublishingContext>(m_link->client<MacPublishing>(), m_link->client<MacComments>());
        }
        QTRY_COMPARE(m_link->client<MacComments>()->isOffered(), offered);
        SharingSettingsView view(m_context.get());
        view.show();
        QCOMPARE(view.field()->isEnabled(), offered);
        auto *hint = view.findChild<QLabel *>(QStringLiteral("hint"));
        QVERIFY(hint);
        QCOMPARE(hint->text().startsWith(QStringLiteral("Update Quorvel on this computer")), !offered);
        // The preview follows the text in the field before anything is saved, and it does so even
        // when the field is off.
        view.field()->setText(QStringLiteral("Ada Lovelace"));
        view.refresh();
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("shownName"))->text(), QStringLiteral("Ada Lovelace"));
        if (!offered)
            return;
        saveArtifact(&view, QStringLiteral("sharing-settings"));
        QVERIFY(test::textInk(test::picture(&view), &view, QStringLiteral("Ada Lovelace")) >= 40);
        // The hint is tested as a plain function of two values. Without the service's support the
        // name plays no part, a name of white space only counts as empty, and "  Ada " is trimmed
        // before it is quoted.
        QCOMPARE(SharingSettingsView::hint(false, QStringLiteral("x")), QStringLiteral("Update Quorvel on this computer to set it: run quorvel update."));
        QCOMPARE(SharingSettingsView::hint(true, QStringLiteral(" \t")),
                 QStringLiteral("Left empty, your published pages name no one and your replies say \u201cOwner\u201d."));
        QVERIFY(SharingSettingsView::hint(true, QStringLiteral("  Ada ")).contains(QStringLiteral("\u201cShared by Ada\u201d at the top")));
    }
};

// Widgets, key presses and the clipboard need a full QApplication, which this main creates.
QTEST_MAIN(TestPublishingStandin)
#include "test_publishing_standin.moc"
