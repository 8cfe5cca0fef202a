// A narrow session pane filled by this feature shows its cards whole: the prompt card's
// buttons and the push card's commit rows stay inside the pane, a long plan is shown to its
// last step, and a finished turn's reply keeps its last paragraph. Checked on the pane as
// drawn: where the widgets lie on screen and what the picture of the pane holds.

#include "ComposerViewSupport.h"
#include "TestComposerHost.h"

#include "Features/Changes/Views/PushCard.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Session/Views/Pane/PaneFill.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"
#include "tests/support/PictureProbe.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-120);

Session session(SessionStatus status, std::optional<WaitingFor> waiting = std::nullopt)
{
    Session s;
    s.id = QStringLiteral("s1");
    s.name = QStringLiteral("fix-login");
    s.title = QStringLiteral("Fix the login form");
    s.agent = AgentKind::claude();
    s.cwd = QStringLiteral("/home/ada/code/app");
    s.status = status;
    s.waitingFor = waiting;
    s.statusSince = t0;
    s.createdAt = t0.addSecs(-600);
    return s;
}

ActivityEntry entry(ActivityEntry::Kind kind, const QString &text, int seconds)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    e.at = t0.addSecs(seconds);
    return e;
}

// A pane of `width` on a demo link with the session, its prompts and its feed, filled by the
// feature as the application fills it, shown and laid out.
struct ShownPane {
    ShownPane(const Session &s, std::vector<Prompt> prompts, std::vector<ActivityEntry> feed, int width, int height = 760)
        : link(demoLink(PairedDaemon {}, {s}, std::move(prompts))), history(nullptr, {})
    {
        AgentCapabilities caps = AgentCapabilities::standard();
        caps.agents.front().activity = true;
        link->setAgents(caps);
        link->applyActivity(s.id, feed, true);
        host.setLocalLink(link.get());
        pane = std::make_unique<PaneView>(link.get(), s, &host);
        composerHost.local = true;
        fill = fillPane(pane.get(), link.get(), s.id, &history, &composerHost);
        pane->resize(width, height);
        pane->show();
    }
    bool settled()
    {
        if (!QTest::qWaitForWindowExposed(pane.get()))
            return false;
        pane->refresh();
        QTest::qWait(60);
        return true;
    }
    QRect onScreen(const QWidget *w) const { return QRect(w->mapTo(pane.get(), QPoint(0, 0)), w->size()); }

    std::unique_ptr<MacLink> link;
    SamplePaneHost host;
    TestComposerHost composerHost;
    PromptHistory history;
    std::unique_ptr<PaneView> pane;
    PaneFill fill;
};

// The scroll area of the pane's feed.
QScrollArea *feedScroll(PaneView *pane)
{
    for (auto *area : pane->findChildren<QScrollArea *>())
        if (area->widget() && area->widget()->isAncestorOf(pane->activity()))
            return area;
    for (auto *area : pane->findChildren<QScrollArea *>())
        if (area->widget() == pane->activity())
            return area;
    return nullptr;
}

Prompt prompt(Prompt::Kind kind)
{
    Prompt p;
    p.sessionId = QStringLiteral("s1");
    p.promptId = QStringLiteral("p1");
    p.since = t0;
    p.kind = kind;
    return p;
}

const QString fullHash = QStringLiteral("3f9c2a71d0b84e6f95a1c7e2b3d4f5a6b7c8d9e0");
const QString longSubject = QStringLiteral("Send the password once, in the body of the login request, and never in its query");

} // namespace

class TestPaneRoom : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareViews(); }

    // A permission card under a push card in a pane of 360: every button lies inside the
    // pane and is drawn there, the feed is no wider than its viewport, and the commit row
    // shows a short hash and its subject cut with an ellipsis.
    void promptAndPushFitANarrowPane()
    {
        Prompt p = prompt(Prompt::Kind::permission);
        p.tool = QStringLiteral("Bash");
        p.detail = QStringLiteral("npm run migrate");
        ActivityEntry push = entry(ActivityEntry::Kind::push, QStringLiteral("Pushed 1 commit to origin/fix-login"), 30);
        push.commits = std::vector<ActivityEntry::PushedCommit> {{fullHash, longSubject, QStringLiteral("https://git.example.com/c/") + fullHash}};
        ShownPane shown(session(SessionStatus::waiting, WaitingFor::answer), {p},
                        {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix the login and push it"), 0), push}, 360);
        QVERIFY(shown.settled());
        PanePromptCard *card = shown.pane->findChild<PanePromptCard *>();
        QVERIFY(card && card->isVisible());
        const QRect pane = shown.pane->rect();
        const QImage picture = test::picture(shown.pane.get());
        saveArtifact(picture, QStringLiteral("pane-room-prompt-push"));
        for (const QString &name : {QStringLiteral("prompt-allow"), QStringLiteral("prompt-deny")}) {
            auto *button = card->findChild<QAbstractButton *>(name);
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            const QRect at = shown.onScreen(button);
            QVERIFY2(pane.contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4 wide in a pane %5 wide").arg(name).arg(at.x()).arg(at.y()).arg(at.width()).arg(pane.width())));
            // The button is drawn where it lies: its capsule differs from the card behind it.
            const QColor capsule = colourAt(picture, shown.pane.get(), button, QPointF(12, button->height() / 2.0));
            const QColor behind = colourAt(picture, shown.pane.get(), card, QPointF(card->width() / 2.0, 6));
            QVERIFY2(colourDistance(capsule, behind) > 24, qPrintable(name + QLatin1Char(' ') + capsule.name() + QLatin1Char(' ') + behind.name()));
        }
        // The link to the note lies inside the card, whole or ended with an ellipsis.
        for (auto *b : card->findChildren<QAbstractButton *>())
            if (b->isVisible())
                QVERIFY2(shown.onScreen(b).right() <= shown.onScreen(card).right(), qPrintable(b->text()));

        QScrollArea *scroll = feedScroll(shown.pane.get());
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("feed %1 wide in a viewport %2 wide").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));

        auto *pushCard = shown.pane->findChild<PushCard *>(QStringLiteral("PushCard"));
        QVERIFY(pushCard && pushCard->isVisible());
        QVERIFY(pane.contains(shown.onScreen(pushCard)));
        QWidget *row = pushCard->findChild<QWidget *>(QStringLiteral("PushCommitButton"));
        QVERIFY(row);
        QVERIFY(shown.onScreen(row).right() <= shown.onScreen(pushCard).right());
        const auto labels = row->findChildren<ui::ElidedLabel *>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->shownText(), fullHash.left(7));
        QVERIFY2(labels[1]->shownText().endsWith(QChar(0x2026)), qPrintable(labels[1]->shownText()));
        QVERIFY(labels[1]->shownText().size() > 8);
        QVERIFY(shown.onScreen(labels[1]).right() <= shown.onScreen(row).right());
        // The whole hash and subject stay with the row for assistive technology.
        QCOMPARE(row->accessibleName(), fullHash + QLatin1Char(' ') + longSubject);
    }

    // A plan of five steps in a pane of 360: the card gives the plan the height it lays out
    // in, and its last step is drawn above the buttons, not under them.
    void planCardShowsItsLastStep()
    {
        Prompt p = prompt(Prompt::Kind::plan);
        p.plan = QStringLiteral("# Partial refunds\n\nRefunds of part of an order get their own table.\n\n"
                                "1. Add the refunds table with the amount and the reason\n"
                                "2. Add the endpoint that records a partial refund\n"
                                "3. Check the amount against what is left of the order\n"
                                "4. Show the refunds on the order page\n"
                                "5. Write the tests for the endpoint and the page");
        ShownPane shown(session(SessionStatus::waiting, WaitingFor::answer), {p},
                        {entry(ActivityEntry::Kind::asked, QStringLiteral("Plan partial refunds"), 0)}, 360);
        QVERIFY(shown.settled());
        PanePromptCard *card = shown.pane->findChild<PanePromptCard *>();
        QVERIFY(card && card->isVisible());
        QWidget *plan = card->findChild<QWidget *>(QStringLiteral("prompt-plan"));
        QVERIFY(plan && plan->isVisible());
        auto *button = card->findChild<QAbstractButton *>(QStringLiteral("prompt-allow"));
        QVERIFY(button && button->isVisible());
        const QImage picture = test::picture(shown.pane.get());
        saveArtifact(picture, QStringLiteral("pane-room-plan"));
        QVERIFY2(plan->height() >= plan->heightForWidth(plan->width()),
                 qPrintable(QStringLiteral("plan %1 high of the %2 it lays out in").arg(plan->height()).arg(plan->heightForWidth(plan->width()))));
        const QRect planAt = shown.onScreen(plan);
        QVERIFY2(planAt.bottom() < shown.onScreen(button).top(),
                 qPrintable(QStringLiteral("plan ends at %1, the buttons start at %2").arg(planAt.bottom()).arg(shown.onScreen(button).top())));
        // The last step's words are drawn: the plan's lowest line holds ink of the text colour.
        const int line = plan->fontMetrics().lineSpacing();
        QVERIFY(inkedPixels(picture, shown.pane.get(), plan, ui::Palette::ink.current(), QRect(0, plan->height() - line - 4, plan->width(), line + 4)) > 20);
        QVERIFY(shown.onScreen(card).bottom() < shown.pane->height());
    }

    // A finished turn's reply of several paragraphs in a pane of 360: the card is as tall as
    // the reply laid out at its width, and the last paragraph's words are drawn in it.
    void doneCardShowsItsLastParagraph()
    {
        const QString reply = QStringLiteral(
            "The login form sent the password twice: once in the body and once in the query of the request.\n\n"
            "I removed the copy in the query and kept the body, which is what the server reads.\n\n"
            "A new test posts the form and checks that the query of the request stays empty.\n\n"
            "Everything passes; the last thing left is to push the branch when you are happy with it.");
        ShownPane shown(session(SessionStatus::waiting, WaitingFor::done), {},
                        {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix the login"), 0),
                         entry(ActivityEntry::Kind::said, reply, 40)}, 360, 900);
        QVERIFY(shown.settled());
        auto *now = qobject_cast<NowCard *>(shown.pane->activity()->row(QStringLiteral("now")));
        QVERIFY(now && now->isVisible());
        ActivityText *text = now->textView();
        QVERIFY(text && text->isVisible());
        const QImage picture = test::picture(shown.pane.get());
        saveArtifact(picture, QStringLiteral("pane-room-done"));
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("reply %1 high of the %2 it lays out in").arg(text->height()).arg(text->heightForWidth(text->width()))));
        QVERIFY(shown.onScreen(text).bottom() <= shown.onScreen(now->card()).bottom());
        const int line = text->fontMetrics().lineSpacing();
        QVERIFY(inkedPixels(picture, shown.pane.get(), text, ui::Palette::ink.current(), QRect(0, text->height() - line - 2, text->width(), line + 2)) > 20);
        // The status word is drawn in capitals, the running time's unit as it is written.
        auto *overline = now->findChild<ui::Overline *>();
        QVERIFY(overline && overline->isVisible());
        QVERIFY2(QRegularExpression(QStringLiteral("^DONE \u00b7 \\d+ (s|min)$")).match(overline->shownText()).hasMatch(), qPrintable(overline->shownText()));
        QVERIFY(overline->width() >= QFontMetrics(overline->font()).horizontalAdvance(overline->shownText()));
        QVERIFY(inkedPixels(picture, shown.pane.get(), overline, ui::Palette::green.color()) > 20);
    }
};

QTEST_MAIN(TestPaneRoom)
#include "test_pane_room.moc"
