// A past conversation's detail against the stand-in, from a hand-written history the service
// answers as the conversation's preview: the feed's own rows (asked, past with the rail and the
// time each reply took, stopped, the now card, push cards with their commits and link), the
// agent's markdown drawn, the person's and the agent's text never read as markup, an empty
// history as an empty feed, and the header buttons' icons with the spinner while Resume or Move
// to Trash waits. Pictures in both appearances, probed for what they must show.

#include "UrlsOpened.h"
#include "ViewHost.h"
#include "tests/launcher_model/LauncherPeers.h"
#include "Features/Changes/Views/PushCard.h"
#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "PictureProbe.h"
#include "ShownText.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
namespace P = ui::Palette;

namespace {


QJsonObject entry(const QString &kind, const QString &text, const QString &at, const QJsonObject &extra = {})
{
    QJsonObject o {{"kind", kind}, {"text", text}, {"at", at}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QDateTime at(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODate); }

// A whole turn of work, as a service keeps it: two replies one after the other, a push between
// turns, a stop, and a last reply still on the now card.
const QJsonArray &history()
{
    static const QJsonArray h {
        entry("asked", "Fix the <b>login</b> redirect", "2026-01-01T10:00:00Z"),
        entry("said", "Looking at `auth.ts` first.", "2026-01-01T10:01:00Z"),
        entry("said", "**Found it**: the redirect drops the `next` parameter.\n\n```ts\nredirect(next)\n```", "2026-01-01T10:02:00Z"),
        entry("push", "Pushed 2 commits to origin/main", "2026-01-01T10:05:00Z",
              {{"commits", QJsonArray {QJsonObject {{"hash", "a1b2c3d"}, {"subject", "Keep next on redirect"}, {"url", "http://git.example/c/a1b2c3d"}},
                                       QJsonObject {{"hash", "e4f5a6b"}, {"subject", "Test the redirect"}, {"url", "https://git.example/c/e4f5a6b"}}}}}),
        entry("asked", "Stop there", "2026-01-01T10:06:00Z"),
        entry("stopped", "", "2026-01-01T10:07:00Z"),
        entry("asked", "Go on <i>please</i> &amp; finish", "2026-01-01T10:08:00Z"),
        entry("said", "Done: the login keeps <a href=\"https://evil.example\">the page</a> you came from.", "2026-01-01T10:09:00Z"),
    };
    return h;
}

QJsonObject conversation(const QString &id, const QString &title)
{
    return QJsonObject {{"id", id}, {"cwd", QDir::homePath() + "/code/app"}, {"title", title}, {"updatedAt", "now-5m"}, {"agent", "claude"}};
}

} // namespace

class TestConversationDetail : public QObject {
    Q_OBJECT

    std::unique_ptr<LauncherService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<ViewHost> m_host;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    int m_count = 0;

    bool connect(const QJsonObject &previews)
    {
        m_host.reset();
        m_link.reset();
        m_service = std::make_unique<LauncherService>();
        const QJsonObject launcher {{"conversations", QJsonArray {conversation("c1", "Fix the login redirect"), conversation("empty", "Nothing yet")}},
                                    {"previews", previews}};
        if (!m_service->start(launcher))
            return false;
        m_link = connectLink(*m_service, &m_clock);
        if (!m_link)
            return false;
        m_host = std::make_unique<ViewHost>(m_link.get(), m_dir.filePath(QStringLiteral("d%1.conf").arg(++m_count)),
                                            m_service->standin().controlPort());
        m_link->loadConversations();
        return QTest::qWaitFor([&] { return m_link->conversations().has_value(); }, 10000);
    }
    Conversation find(const QString &id) const
    {
        for (const Conversation &c : *m_link->conversations())
            if (c.id == id)
                return c;
        return {};
    }
    std::unique_ptr<ConversationDetail> shownDetail(const QString &id)
    {
        auto detail = std::make_unique<ConversationDetail>(m_host.get(), m_link.get(), find(id));
        detail->resize(1000, 1400);
        detail->show();
        if (!QTest::qWaitFor([&] { return detail->entries().has_value(); }, 10000))
            return nullptr;
        QCoreApplication::processEvents();
        return detail;
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().installApplicationPalette();
    }

    // Each item of the timeline is drawn by the feed's own row, in order.
    void feedRowsAreTheSessionFeedsOwn()
    {
        QVERIFY(connect({{"c1", history()}}));
        auto detail = shownDetail("c1");
        QVERIFY(detail);
        PaneActivity *feed = detail->feed();
        QVERIFY(feed && feed->isVisible());
        const QString t = [](const QString &iso) { return ActivityTimeline::entryTime(at(iso)); }("2026-01-01T10:00:00Z");
        QStringList kinds;
        for (const QString &id : feed->rowIds())
            kinds << id.section(u'-', 0, 0);
        QCOMPARE(kinds, (QStringList {"asked", "past", "past", "pushed", "asked", "stopped", "asked", "now"}));
        QCOMPARE(feed->rowIds().front(), u"asked-"_s + t);
        QStringList views;
        for (const QString &id : feed->rowIds())
            views << QString::fromLatin1(feed->row(id)->metaObject()->className()) + u':' + feed->row(id)->objectName();
        QCOMPARE(views.at(0), u"QWidget:AskedRow"_s);
        QVERIFY(views.at(1).endsWith(u":PastRow"_s));
        QVERIFY(views.at(3).endsWith(u":PushCard"_s));
        QVERIFY(views.at(5).endsWith(u":StoppedRow"_s));
        QVERIFY2(views.at(7).contains(u"NowCard"_s), qPrintable(views.at(7)));

        // The asked row: its overline with the time, the words in a bubble.
        const QStringList asked = shownTexts(feed->row(feed->rowIds().at(0)));
        QCOMPARE(asked.first(), u"YOU · "_s + PaneActivity::timeText(at("2026-01-01T10:00:00Z")));
        // Replies with the time each took: the first until the second, the second until the next prompt.
        QVERIFY(shownWords(feed->row(feed->rowIds().at(1))).contains(u"1 min"_s));
        QVERIFY(shownWords(feed->row(feed->rowIds().at(2))).contains(u"4 min"_s));
        QCOMPARE(feed->row(feed->rowIds().at(1))->property("railContinues").toBool(), true);
        QCOMPARE(feed->row(feed->rowIds().at(2))->property("railContinues").toBool(), false);
        // Markdown drawn: no asterisks or backticks, the code in a code block.
        const QString second = shownWords(feed->row(feed->rowIds().at(2)));
        QVERIFY2(second.contains(u"Found it: the redirect drops the next parameter."_s), qPrintable(second));
        QVERIFY(!second.contains(u"**"_s));
        QVERIFY(feed->row(feed->rowIds().at(2))->findChild<CodeBlockView *>());
        // The stop, and the last reply on the now card of an idle session: finished, no step.
        QCOMPARE(shownWords(feed->row(feed->rowIds().at(5))), u"STOPPED BY YOU · "_s + PaneActivity::timeText(at("2026-01-01T10:07:00Z")));
        auto *now = qobject_cast<NowCard *>(feed->row(u"now"_s));
        QVERIFY(now);
        QCOMPARE(now->kind(), ActivityTimeline::Now::finished);
        QCOMPARE(now->turn(), TurnKind::work);
        QVERIFY(!now->stepLine());
        QVERIFY2(now->shownLabel().startsWith(u"DONE · "_s) || now->shownLabel().startsWith(u"Done · "_s), qPrintable(now->shownLabel()));

        // The push card: every commit, the plain-web one no button, the card's link the https one.
        auto *push = qobject_cast<views::PushCard *>(feed->row(feed->rowIds().at(3)));
        QVERIFY(push);
        QCOMPARE(push->commitRows().size(), 2);
        QCOMPARE(push->commitRows().at(0)->objectName(), u"PushCommitRow"_s);
        QCOMPARE(push->commitRows().at(1)->objectName(), u"PushCommitButton"_s);
        const QString pushWords = shownWords(push);
        QVERIFY(pushWords.contains(u"Pushed 2 commits to origin/main"_s));
        QVERIFY(pushWords.contains(u"a1b2c3d"_s) && pushWords.contains(u"Test the redirect"_s));
        UrlsOpened desktop;
        QTest::mouseClick(push, Qt::LeftButton, {}, QPoint(push->width() - 4, 6));
        QCOMPARE(desktop.urls, std::vector<QUrl> {QUrl(u"https://git.example/c/e4f5a6b"_s)});
    }

    // What the person typed and what the agent wrote are shown as written, never as markup.
    void peerTextIsNeverMarkup()
    {
        QVERIFY(connect({{"c1", history()}}));
        auto detail = shownDetail("c1");
        QVERIFY(detail);
        const QString words = shownWords(detail.get());
        QVERIFY2(words.contains(u"Fix the <b>login</b> redirect"_s), qPrintable(words));
        QVERIFY(words.contains(u"Go on <i>please</i> &amp; finish"_s));
        QVERIFY(words.contains(u"Done: the login keeps <a href=\"https://evil.example\">the page</a> you came from."_s));
    }

    // A conversation without entries shows an empty feed: no rows, no placeholder card.
    void emptyHistoryIsAnEmptyFeed()
    {
        QVERIFY(connect({{"c1", history()}, {"empty", QJsonArray {}}}));
        auto detail = shownDetail("empty");
        QVERIFY(detail);
        QVERIFY(!detail->hasFailed());
        QVERIFY(!detail->feed()->isVisible());
        QVERIFY(detail->findChild<QScrollArea *>(u"ConversationFeed"_s)->isVisible());
        QVERIFY(!detail->findChild<EmptyActivity *>());
    }

    // The buttons' icons beside their words; the spinner in place of the icon while the work
    // waits, both disabled, and the failure in the caption once the service gave no answer.
    void headerButtonsIconsAndSpinner()
    {
        QVERIFY(connect({{"c1", history()}}));
        auto detail = shownDetail("c1");
        QVERIFY(detail);
        QPushButton *trash = detail->trashButton();
        QPushButton *resume = detail->resumeButton();
        QCOMPARE(ConversationDetail::buttonIcon(trash), std::optional(ui::Iconoir::trash));
        QCOMPARE(ConversationDetail::buttonIcon(resume), std::optional(ui::Iconoir::play));
        QVERIFY(!ConversationDetail::showsSpinner(resume));
        QCOMPARE(resume->toolTip(), u"Open a copy of this conversation in Quorvel"_s);
        QVERIFY(resume->width() > ui::CapsuleButton(u"Resume"_s).sizeHint().width());
        const QImage idle = picture(detail.get());
        const QColor primaryInk = ui::CapsuleButtonStyle {ui::CapsuleButtonStyle::Kind::primary, false}.colors(true).text;
        QVERIFY(inkedPixels(idle, detail.get(), resume, primaryInk, ConversationDetail::buttonMark(resume)) >= 6);

        m_service->quiet({u"session.create"_s});
        QTest::mouseClick(resume, Qt::LeftButton, {}, resume->rect().center());
        QTRY_VERIFY(ConversationDetail::showsSpinner(resume));
        QVERIFY(!ConversationDetail::buttonIcon(resume));
        QVERIFY(!resume->isEnabled() && !trash->isEnabled());
        auto *spinner = resume->findChild<ui::MiniSpinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->geometry(), ConversationDetail::buttonMark(resume));
        QVERIFY(!ConversationDetail::showsSpinner(trash));
        m_clock.advance(MacLink::kCreateTimeout + std::chrono::milliseconds(100));
        QTRY_VERIFY(!ConversationDetail::showsSpinner(resume));
        QVERIFY(resume->isEnabled());
        QCOMPARE(ConversationDetail::buttonIcon(resume), std::optional(ui::Iconoir::play));
        QVERIFY2(detail->caption().endsWith(u"did not answer. Try again."_s), qPrintable(detail->caption()));

        m_service->quiet({u"conversation.delete"_s});
        detail->moveToTrash();
        QTRY_VERIFY(ConversationDetail::showsSpinner(trash));
        QVERIFY(!trash->isEnabled() && !resume->isEnabled());
        QVERIFY(trash->findChild<ui::MiniSpinner *>()->isVisible());
        m_clock.advance(std::chrono::seconds(30));
        QTRY_VERIFY(!ConversationDetail::showsSpinner(trash));
        QCOMPARE(ConversationDetail::buttonIcon(trash), std::optional(ui::Iconoir::trash));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The detail in each appearance: the asked bubble on the sunken colour, the rail between two
    // replies, the now card's green edge, the push card's green check.
    void screenshots()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        QVERIFY(connect({{"c1", history()}}));
        auto detail = shownDetail("c1");
        QVERIFY(detail);
        auto *scroll = detail->findChild<QScrollArea *>(u"ConversationFeed"_s);
        // The whole feed in view, the newest row at the bottom.
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        PaneActivity *feed = detail->feed();
        const QImage shot = picture(detail.get());
        saveArtifact(shot, u"conversation-detail-feed-"_s + (dark ? u"dark"_s : u"light"_s));
        const auto near = [](const QColor &a, const QColor &b) { return colourDistance(a, b) <= 24; };

        // The background to every edge.
        QVERIFY(near(colourAt(shot, detail.get(), detail.get(), QPointF(2, detail->height() - 2)), P::background.current()));
        // The asked bubble's fill, a little inside its left edge below the overline.
        QWidget *asked = feed->row(feed->rowIds().at(0));
        auto *bubble = asked->findChild<RoundedCard *>();
        QVERIFY(bubble);
        QVERIFY(near(colourAt(shot, detail.get(), bubble, QPointF(5, bubble->height() / 2.0)), P::sunken.current()));
        QVERIFY(inkedPixels(shot, detail.get(), asked, P::inkSecondary.current()) >= 30);
        // The rail in the gap between the two replies' markers.
        QWidget *first = feed->row(feed->rowIds().at(1));
        const QPointF rail(8.5, first->height() + 8);
        QVERIFY2(near(colourAt(shot, detail.get(), first, rail), P::lineStrong.current()),
                 qPrintable(colourAt(shot, detail.get(), first, rail).name()));
        // The now card's outline in the finished green (at 45 %) along its top.
        auto *now = qobject_cast<NowCard *>(feed->row(u"now"_s));
        QWidget *card = now->card();
        int greenEdge = 0;
        for (int x = 20; x < card->width() - 20; ++x) {
            const QColor c = colourAt(shot, detail.get(), card, QPointF(x, 0));
            greenEdge += c.green() > c.red() + 8 && c.green() > c.blue() ? 1 : 0;
        }
        QVERIFY2(greenEdge >= card->width() - 40, qPrintable(QString::number(greenEdge)));
        // The push card's check in green.
        QWidget *push = feed->row(feed->rowIds().at(3));
        int checked = 0;
        for (int y = 8; y < 28; ++y)
            for (int x = 12; x < 32; ++x) {
                const QColor c = colourAt(shot, detail.get(), push, QPointF(x, y));
                checked += c.green() - c.red() > 40 ? 1 : 0;
            }
        QVERIFY2(checked >= 6, qPrintable(QString::number(checked)));

        // The header while Resume waits: the spinner turning where the play icon was.
        m_service->quiet({u"session.create"_s});
        QPushButton *resume = detail->resumeButton();
        QTest::mouseClick(resume, Qt::LeftButton, {}, resume->rect().center());
        QTRY_VERIFY(ConversationDetail::showsSpinner(resume));
        QWidget *header = resume->parentWidget();
        const QImage busy = picture(header);
        saveArtifact(busy, u"conversation-detail-resuming-"_s + (dark ? u"dark"_s : u"light"_s));
        QVERIFY(inkedPixels(busy, header, resume, P::inkMuted.current(), ConversationDetail::buttonMark(resume)) >= 4);
        QVERIFY(inkedPixels(busy, header, detail->trashButton(), P::inkDisabled.current(), ConversationDetail::buttonMark(detail->trashButton())) >= 4);
        m_clock.advance(MacLink::kCreateTimeout + std::chrono::milliseconds(100));
        QTRY_VERIFY(!ConversationDetail::showsSpinner(resume));
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

QTEST_MAIN(TestConversationDetail)
#include "test_conversation_detail.moc"
