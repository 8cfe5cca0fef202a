// The shelf panel's window against the stand-in service: it shows when the shelf's panel
// opens, and the panel closes on Escape with nothing to clear and on a click in another of this
// application's windows, not on one inside it.

#include "TestAppState.h"
#include "../appstate/AppStatePeers.h"
#include "TestSupport.h"

#include "App/AppState.h"
#include "App/ShelfPanel.h"
#include "App/ShelfPanelWindow.h"
#include "App/ShelfTalkField.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentOutline.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

class TestShelfPanelWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<AppState> m_state;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QJsonArray sessions {QJsonObject {{u"session"_s, QJsonObject {{u"id"_s, u"a"_s}, {u"name"_s, u"a"_s}, {u"agent"_s, u"claude"_s},
                                                                            {u"cwd"_s, u"/home/ada/a"_s}, {u"status"_s, u"working"_s},
                                                                            {u"statusSince"_s, u"2026-01-01T10:00:00.000Z"_s},
                                                                            {u"lastLine"_s, QString()},
                                                                            {u"createdAt"_s, u"2026-01-01T10:00:00.000Z"_s}}}}};
        QVERIFY(startStateAgainstStandin(m_dir->path(), u"0.2.0"_s, sessions, m_service, m_state));
        QTRY_VERIFY(m_state->phase().isReady());
        QTRY_COMPARE(m_state->shelf()->mode(), ShelfController::Mode::strip);
    }
    void cleanup()
    {
        QVERIFY(quorvel::test::endAppState(m_state));
        m_service.reset();
        m_dir.reset();
    }

    void followsThePanelFlagAndClosesOnEscapeAndOutsideClicks()
    {
        ShelfPanelWindow window(m_state.get());
        QWidget other;
        other.resize(200, 200);
        other.show();
        QVERIFY(!window.isVisible());
        ShelfController *shelf = m_state->shelf();

        shelf->openPanel();
        QVERIFY(shelf->isPanelOpen());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.width(), ShelfPanel::kWidth);
        // Where the controller places a panel of the window's size.
        const auto frame = shelf->panelFrame(window.sizeHint());
        QVERIFY(frame);

        // A press inside keeps it; a press in another window of ours closes it.
        QTest::mouseClick(window.panel(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(shelf->isPanelOpen());
        QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!shelf->isPanelOpen());
        QTRY_VERIFY(!window.isVisible());

        // Escape with a draft clears it first, then closes.
        shelf->openPanel();
        QTRY_VERIFY(window.isVisible());
        views::ComposerTextEdit *field = window.panel()->talkField()->field();
        window.panel()->talkField()->setText(u"draft"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(shelf->isPanelOpen());
        QCOMPARE(window.panel()->draft(), QString());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!shelf->isPanelOpen());
        QTRY_VERIFY(!window.isVisible());
    }

    // The panel's content takes debug mode as it is when the panel opens, and keeps it.
    void takesDebugModeWhenOpened()
    {
        ShelfPanelWindow window(m_state.get());
        ShelfController *shelf = m_state->shelf();
        m_state->setDebugMode(true);
        shelf->openPanel();
        QTRY_VERIFY(window.isVisible());
        QVERIFY(ui::showsComponents(window.panel()->talkField()));
        ui::ComponentOutline *outline = ui::ComponentOutline::find(&window);
        QVERIFY(outline);
        QVERIFY(outline->isVisible());

        m_state->setDebugMode(false);
        QVERIFY(ui::showsComponents(window.panel()));
        shelf->closePanel();
        QTRY_VERIFY(!window.isVisible());
        shelf->openPanel();
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!ui::showsComponents(window.panel()));
        QVERIFY(!outline->isVisible());
    }
};

QTEST_MAIN(TestShelfPanelWindow)
#include "test_shelf_panel_window.moc"
