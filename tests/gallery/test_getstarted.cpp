// The sidebar's get-started card in the running application: present exactly while the gallery
// shows and no onboarding runs, starting a walk-through from its welcome that Esc ends.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Runtime.h"

#include "App/OnboardingViews.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Gallery/Views/GalleryGetStartedCard.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

class TestGetStartedCard : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        // The recent conversations, as the application's entry sets them up.
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void card()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start(QJsonArray {standinSession(u"alpha"_s, u"working"_s)}));
        Application *state = running.state();
        state->presentation().hasDebugFeatures = true;
        QPointer<GalleryGetStartedCard> card = running.window()->findChild<GalleryGetStartedCard *>();
        QVERIFY(card);
        QCOMPARE(ui::componentName(card), u"GalleryGetStartedCard"_s);
        QVERIFY(card->toolTip().contains(u"Esc leaves it"_s));

        // With the gallery hidden there is no card; showing it brings the card, hiding takes it.
        QVERIFY(card->isHidden());
        state->presentation().toggleGallery();
        QVERIFY(state->presentation().showsGallery());
        QVERIFY(!card->isHidden());
        QTRY_VERIFY(card->isVisible() && card->height() > 0);
        // Directly under the recent conversations, in the sidebar's foot.
        auto *recent = running.window()->findChild<RecentConversations *>();
        QVERIFY(recent);
        QCOMPARE(recent->parentWidget(), card->parentWidget());
        QVERIFY(card->parentWidget()->layout());
        QCOMPARE(card->parentWidget()->layout()->indexOf(card), card->parentWidget()->layout()->indexOf(recent) + 1);
        state->presentation().toggleGallery();
        QVERIFY(card->isHidden());
        state->presentation().toggleGallery();
        QVERIFY(!card->isHidden());

        // Any onboarding present hides it, and its action then leaves that onboarding alone.
        auto *firstRun = new OnboardingModel(OnboardingStep::setUp, false, false, state->runtime().daemon(), state);
        state->runtime().setOnboarding(firstRun);
        QVERIFY(card->isHidden());
        card->click();
        QCOMPARE(state->runtime().onboarding(), firstRun);
        QVERIFY(!state->runtime().onboarding()->isWalkThrough());
        state->runtime().setOnboarding(nullptr);
        QVERIFY(!card->isHidden());

        // A press starts a walk-through from the welcome step.
        card->click();
        OnboardingModel *walk = state->runtime().onboarding();
        QVERIFY(walk);
        QVERIFY(walk->isWalkThrough());
        QVERIFY(!walk->isDemo());
        QCOMPARE(walk->step(), OnboardingStep::welcome);
        QVERIFY(card->isHidden());
        card->click();
        QCOMPARE(state->runtime().onboarding(), walk);

        // Esc ends it, and the card returns while the gallery still shows.
        QTRY_VERIFY(running.window()->findChild<OnboardingView *>());
        auto *view = running.window()->findChild<OnboardingView *>();
        QTRY_VERIFY(view->isVisible());
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        view->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Escape);
        QTRY_VERIFY(!state->runtime().onboarding());
        QVERIFY(state->presentation().showsGallery());
        QVERIFY(!card->isHidden());
        QTRY_VERIFY(card->isVisible());
    }
};

QTEST_MAIN(TestGetStartedCard)
#include "test_getstarted.moc"
