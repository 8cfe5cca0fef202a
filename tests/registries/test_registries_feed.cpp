// A frame shown in the feed, the way a feature brings one (PlanTitleCard.h): its client attached
// to a link on the stand-in service with one line, its card for pushes registered with one
// line, and the session pane's feed on that link drawing the card in the push's row, in sight,
// then following the client when the service sends the session's plan.

#include "PlanTitleCard.h"

#include "tests/link/LinkPeers.h"

#include "Features/Changes/Views/PushCard.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "UI/Typography.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestRegistriesFeed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::loadFonts(); }

    void aNewFrameShowsInTheFeed()
    {
        const QJsonObject asked {{QStringLiteral("kind"), QStringLiteral("asked")},
                                 {QStringLiteral("text"), QStringLiteral("Ship the login fix")},
                                 {QStringLiteral("at"), QStringLiteral("2026-01-01T10:00:00Z")}};
        const QJsonObject push {{QStringLiteral("kind"), QStringLiteral("push")},
                                {QStringLiteral("text"), QStringLiteral("Pushed 2 commits")},
                                {QStringLiteral("at"), QStringLiteral("2026-01-01T10:02:00Z")},
                                {QStringLiteral("upstream"), QStringLiteral("origin/main")},
                                {QStringLiteral("commits"),
                                 QJsonArray {QJsonObject {{QStringLiteral("hash"), QStringLiteral("a1f3c9e")},
                                                          {QStringLiteral("subject"), QStringLiteral("Fix the login")}},
                                             QJsonObject {{QStringLiteral("hash"), QStringLiteral("b27d410")},
                                                          {QStringLiteral("subject"), QStringLiteral("<b>Tidy</b> the form")}}}}};
        const QJsonArray sessions {QJsonObject {{QStringLiteral("session"), sessionJson(QStringLiteral("a"))},
                                                {QStringLiteral("activity"), QJsonArray {asked, push}}}};
        LinkService service;
        QVERIFY(service.start(QJsonObject {{QStringLiteral("plans"), 1}}, {}, QJsonObject {{QStringLiteral("sessions"), sessions}}));

        // The link as `makeLink` makes it, with the feature's line among the clients'. The plan
        // frame it reads is the plans feature's too, and a frame goes to the first client that
        // takes it, so its line comes first; a frame of the feature's own could go anywhere.
        MacLink link(service.record());
        attachPlanTitles(link);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QVERIFY(waitConnected(link));
        QTRY_VERIFY(link.session(QStringLiteral("a")).has_value());

        // The feed's cards as the application fills them, with the feature's line.
        SamplePaneHost host;
        host.setLocalLink(&link);
        addPushedPlanCard(host.feedCards());
        PaneView pane(&link, *link.session(QStringLiteral("a")), &host);
        pane.resize(560, 800);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        PushedPlanCard *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = pane.findChild<PushedPlanCard *>(QStringLiteral("PushedPlanCard"))) && card->isVisible(), 10000);
        // The service's words as it sent them, as plain text; no plan yet.
        QCOMPARE(card->text(), QStringLiteral("Pushed to origin/main: Fix the login, <b>Tidy</b> the form"));
        QCOMPARE(card->textFormat(), Qt::PlainText);
        // In the feed, in the push's row, in sight, where the feed's own push card is not.
        auto *feed = qobject_cast<PaneActivity *>(card->parentWidget());
        QVERIFY(feed && feed->isVisible());
        const QString pushedRow = QStringLiteral("pushed-")
            + ActivityTimeline::entryTime(QDateTime::fromString(QStringLiteral("2026-01-01T10:02:00Z"), Qt::ISODate));
        QCOMPARE(feed->row(pushedRow), card);
        QTRY_VERIFY(!card->visibleRegion().isEmpty());
        QVERIFY(pane.rect().intersects(QRect(card->mapTo(&pane, QPoint(0, 0)), card->size())));
        QVERIFY(!pane.findChild<views::PushCard *>());

        // The frame arrives: the client keeps the plan's title and the card shows it.
        service.push(parse(jq("{'type':'plan','sessionId':'a','file':'plan.md','folder':'/home/me/.plans',"
                              "'text':'# <i>Login</i> fix\\n\\nSteps','modified':'2026-01-01T10:03:00.000Z','by':'agent','writing':false}")));
        QTRY_COMPARE(link.client<MacPlanTitles>()->title(QStringLiteral("a")), std::optional(QStringLiteral("<i>Login</i> fix")));
        QTRY_COMPARE(card->text(), QStringLiteral("Pushed to origin/main: Fix the login, <b>Tidy</b> the form\nFor the plan: <i>Login</i> fix"));
        QCOMPARE(feed->row(pushedRow), card);
    }
};

QTEST_MAIN(TestRegistriesFeed)
#include "test_registries_feed.moc"
