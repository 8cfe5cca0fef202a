// The shelf panel's window against the stand-in service: it shows when the shelf's panel
// opens, and the panel closes on Escape with nothing to clear and on a click in another of this
// application's windows, not on one inside it.

#include "TestApplication.h"
#include "../application/ApplicationPeers.h"
#include "TestSupport.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/ShelfPanel.h"
#include "App/ShelfPanelWindow.h"
#include "App/ShelfTalkField.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Voice/Views/PaneMicButton.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentOutline.h"
#include "tests/voicedictation/PrivatePulse.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

class TestShelfPanelWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_pulseDir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;

private slots:
    // The microphone is a private sound server's, set before anything looks for devices.
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            return;
        m_pulse = std::make_unique<PrivatePulse>(m_pulseDir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start());
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
    }
    void cleanupTestCase() { m_pulse.reset(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QJsonArray sessions {QJsonObject {{u"session"_s, QJsonObject {{u"id"_s, u"a"_s}, {u"name"_s, u"a"_s}, {u"agent"_s, u"claude"_s},
                                                                            {u"cwd"_s, u"/home/ada/a"_s}, {u"status"_s, u"working"_s},
                                                                            {u"statusSince"_s, u"2026-01-01T10:00:00.000Z"_s},
                                                                            {u"lastLine"_s, QString()},
                                                                            {u"createdAt"_s, u"2026-01-01T10:00:00.000Z"_s}}}}};
        QVERIFY(startStateAgainstStandin(m_dir->path(), u"0.2.0"_s, sessions, m_service, m_state));
        QTRY_VERIFY(m_state->runtime().phase().isReady());
        QTRY_COMPARE(m_state->shelf()->mode(), ShelfController::Mode::strip);
    }
    void cleanup()
    {
        QVERIFY(quorvel::test::endApplication(m_state));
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

    // A dictation into the talk field, started with a click on its microphone, ends when the
    // panel closes: the microphone is let go with the panel, also with Escape, and also when the
    // panel closes on a click in another window.
    void closingThePanelEndsItsDictation()
    {
        if (!m_pulse)
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        // A computer whose command center answers, so that the field is there to dictate into.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QJsonObject script = standinScript({QJsonObject {{u"session"_s, QJsonObject {{u"id"_s, u"a"_s}, {u"name"_s, u"a"_s}, {u"agent"_s, u"claude"_s},
                                                                                       {u"cwd"_s, u"/home/ada/a"_s}, {u"status"_s, u"working"_s},
                                                                                       {u"statusSince"_s, u"2026-01-01T10:00:00.000Z"_s},
                                                                                       {u"lastLine"_s, QString()},
                                                                                       {u"createdAt"_s, u"2026-01-01T10:00:00.000Z"_s}}}}});
        script.insert(u"daemon"_s, QJsonObject {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"talk"_s, 1}});
        const auto environment = startStandinFor(m_dir->path(), u"0.2.0"_s, script, m_service);
        QVERIFY(environment);
        m_state = std::make_unique<Application>(*environment);
        m_state->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->links().localLink() && m_state->links().localLink()->isConnected()
                                     && m_state->links().localLink()->client<MacCommandCenterThread>()
                                     && m_state->links().localLink()->client<MacCommandCenterThread>()->agent(), 15000);
        QTRY_VERIFY(m_state->runtime().phase().isReady());
        QTRY_COMPARE(m_state->shelf()->mode(), ShelfController::Mode::strip);

        ShelfPanelWindow window(m_state.get());
        QWidget other;
        other.resize(200, 200);
        other.show();
        Dictation *dictation = m_state->dictation();
        for (const bool byEscape : {true, false}) {
            m_state->shelf()->openPanel();
            QTRY_VERIFY(window.isVisible());
            views::PaneMicButton *mic = nullptr;
            QTRY_VERIFY((mic = window.panel()->talkField()->findChild<views::PaneMicButton *>()) && mic->isVisible());
            QTest::mouseClick(mic, Qt::LeftButton, {}, mic->rect().center());
            QTRY_COMPARE(dictation->mic().mode, MicGestureState::Mode::handsFree);
            QCOMPARE(dictation->sessionId(), std::optional<QString>(u"shelf-talk"_s));
            QTRY_COMPARE_WITH_TIMEOUT(m_pulse->recordings(), 1, 10000);

            if (byEscape) {
                window.activateWindow();
                QTest::keyClick(window.panel()->talkField()->field(), Qt::Key_Escape);
                if (m_state->shelf()->isPanelOpen())
                    QTest::keyClick(window.panel()->talkField()->field(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(5, 5));
            }
            QTRY_VERIFY(!m_state->shelf()->isPanelOpen());
            QTRY_VERIFY(!window.isVisible());
            QTRY_COMPARE(dictation->mic().mode, MicGestureState::Mode::idle);
            QVERIFY(!dictation->sessionId());
            QTRY_COMPARE_WITH_TIMEOUT(m_pulse->recordings(), 0, 10000);
        }
    }

    // The panel's content takes debug mode as it is when the panel opens, and keeps it.
    void takesDebugModeWhenOpened()
    {
        ShelfPanelWindow window(m_state.get());
        ShelfController *shelf = m_state->shelf();
        m_state->presentation().setDebugMode(true);
        shelf->openPanel();
        QTRY_VERIFY(window.isVisible());
        QVERIFY(ui::showsComponents(window.panel()->talkField()));
        ui::ComponentOutline *outline = ui::ComponentOutline::find(&window);
        QVERIFY(outline);
        QVERIFY(outline->isVisible());

        m_state->presentation().setDebugMode(false);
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
