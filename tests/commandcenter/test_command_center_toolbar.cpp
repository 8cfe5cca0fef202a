// The toolbar's talk control in a test window (no window places it): its two forms by phase,
// what each click does, the caption's words and state, the context menu, and the switch
// between the forms on a clock the test sets.

#include "InertContexts.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "tests/commandcenter/CirclePicture.h"
#include "tests/commandcenter/RestingEnvironment.h"
#include "tests/support/TestArtifacts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

using K = VoicePhaseKind;
// Sets phases on a resting controller and reads how the talk control answers in its buttons,
// caption and colours. The context's callables lead back to the test object, where the shown page
// and the number of times the settings opened are plain members. Motion runs on a time the test
// holds, so adding to it moves a switch between the forms along. The window test places four
// controls side by side and checks pixels in light, in dark and after a change between them. The
// declaration here lets a phase travel through the QVariant of a data table, as QFETCH needs.
Q_DECLARE_METATYPE(quorvel::VoicePhase)

class TestCommandCenterToolbar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CommandCenterController> m_controller;
    // Whether the page is shown: the control reads and sets it through its context, and nothing is
    // signalled when a test changes it directly.
    bool m_shows = false;
    int m_settingsOpened = 0;
    // The motion clock's time in seconds. The controller reads it through a lambda, so a switch
    // between the forms stands still until a test adds to it.
    double m_now = 1000;

    // The context points at m_controller and the lambdas at this object, so both must outlive the
    // control; a test keeps it as a local, gone before cleanup resets the controller. It is shown
    // here because isVisible is false for the children of a hidden widget.
    std::unique_ptr<CommandCenterToolbarButton> control()
    {
        CommandCenterToolbarButton::Context context = inertDockContext(m_controller.get());
        context.showsCommandCenter = [this] { return m_shows; };
        context.setShowsCommandCenter = [this](bool shows) { m_shows = shows; };
        context.openSettings = [this] { ++m_settingsOpened; };
        auto c = std::make_unique<CommandCenterToolbarButton>(std::move(context));
        c->show();
        return c;
    }

    static QColor ink(QWidget *label) { return label->palette().color(QPalette::WindowText); }

private slots:
    // The application's palette, as in the window: pictures show what the person sees.
    void initTestCase() { ui::EffectiveAppearance::instance().installApplicationPalette(); }

    void init()
    {
        m_controller = std::make_unique<CommandCenterController>(restingEnvironment(m_dir.path()));
        m_shows = false;
        m_settingsOpened = 0;
        m_now = 1000;
        m_controller->motionClock()->set([this] { return m_now; });
    }

    void cleanup()
    {
        m_controller.reset();
    }

    void readyFormStartsOrSetsUp()
    {
        auto c = control();
        QVERIFY(c->showsReadyForm());
        QVERIFY(c->readyButton()->isVisible());
        QVERIFY(!c->talkButton()->isVisible());
        // The visible words stay an invitation to talk, while the tool tip and the accessible name
        // tell what a click will do, here setting up because there is no key.
        QCOMPARE(c->readyButton()->text(), u"Talk it through"_s);
        QCOMPARE(c->readyButton()->toolTip(), u"Set up voice"_s);
        QCOMPARE(c->readyButton()->accessibleName(), u"Set up voice"_s);
        // No key and no demo computer: the click opens the settings, the phase stays.
        c->readyButton()->click();
        QCOMPARE(m_settingsOpened, 1);
        QCOMPARE(m_controller->phase().kind, K::ready);
    }

    void liveFormWords_data()
    {
        QTest::addColumn<VoicePhase>("phase");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("talk");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        const QString cost = u"$0.00 this conversation"_s;
        QTest::newRow("connecting") << VoicePhase(K::connecting) << false << u"Stop talking"_s << u"Connecting"_s << u"Connecting"_s << cost;
        QTest::newRow("listening") << VoicePhase(K::listening) << false << u"Stop talking"_s << u"Listening"_s << u"Listening"_s << cost;
        // Muting changes the title while listening and nothing else in the row: the accessible
        // value stays Listening, and speaking while muted still reads Speaking.
        QTest::newRow("listening muted") << VoicePhase(K::listening) << true << u"Stop talking"_s << u"Listening"_s << u"Active, but muted"_s << cost;
        QTest::newRow("thinking") << VoicePhase(K::thinking) << false << u"Stop talking"_s << u"Thinking"_s << u"Thinking"_s << cost;
        QTest::newRow("speaking muted") << VoicePhase(K::speaking) << true << u"Stop talking"_s << u"Speaking"_s << u"Speaking"_s << cost;
        QTest::newRow("paused") << VoicePhase(K::paused) << false << u"Stop talking"_s << u"Paused"_s << u"Paused"_s << cost;
        // A failed talk changes the button's words to Try again, and in the subtitle the cost
        // gives way to a hint.
        QTest::newRow("failed") << VoicePhase(K::failed, u"No answer"_s) << false << u"Try again"_s << u"Couldn't connect"_s
                                << u"Couldn't connect"_s << u"Click the circle to try again"_s;
    }

    void liveFormWords()
    {
        QFETCH(VoicePhase, phase);
        QFETCH(bool, muted);
        QFETCH(QString, talk);
        QFETCH(QString, value);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        auto c = control();
        // The control exists before the phase is set, so the test covers its update on a change
        // and not just its first look.
        m_controller->setPhase(phase);
        if (muted) {
            // Muting looks at the conversation again; the phase is set once more after it.
            m_controller->toggleMute(true);
            m_controller->setPhase(phase);
        }
        QVERIFY(m_controller->isMuted() == muted);
        QVERIFY(!c->showsReadyForm());
        QVERIFY(!c->readyButton()->isVisible());
        QVERIFY(c->talkButton()->isVisible());
        QCOMPARE(c->talkButton()->toolTip(), talk);
        QCOMPARE(c->talkButton()->accessibleName(), talk);
        QCOMPARE(c->talkButton()->accessibleDescription(), value);
        QCOMPARE(c->captionTitle()->text(), title);
        QCOMPARE(c->captionSubtitleLabel()->text(), subtitle);
    }

    void pauseNoteIsTheSubtitle()
    {
        auto c = control();
        m_controller->setPhase(VoicePhase(K::listening));
        // The note given to pause takes the place of the cost. Without a note, as in the paused
        // row above, the cost stays.
        m_controller->pause(u"Waiting for the build"_s, 300);
        QCOMPARE(m_controller->phase().kind, K::paused);
        QCOMPARE(c->captionSubtitleLabel()->text(), u"Waiting for the build"_s);
    }

    void captionTogglesThePage()
    {
        auto c = control();
        m_controller->setPhase(VoicePhase(K::listening));
        QCOMPARE(c->captionButton()->toolTip(), u"Open Command Center"_s);
        QVERIFY(!c->captionButton()->isChecked());
        QCOMPARE(ink(c->captionSubtitleLabel()), ui::ThemedColor(ui::Palette::inkMuted).current());
        QTest::mouseClick(c->captionButton(), Qt::LeftButton, {}, c->captionButton()->rect().center());
        QVERIFY(m_shows);
        QCOMPARE(c->captionButton()->toolTip(), u"Close Command Center"_s);
        QCOMPARE(c->captionButton()->accessibleName(), u"Close Command Center"_s);
        QVERIFY(c->captionButton()->isChecked());
        QCOMPARE(ink(c->captionSubtitleLabel()), ui::ThemedColor(ui::Palette::inkSecondary).current());
        // Changed elsewhere, the caption follows on its next refresh.
        m_shows = false;
        // The refresh has to be asked for: a plain bool tells the control nothing, and the caption
        // would keep its checked look.
        c->refresh();
        QCOMPARE(c->captionButton()->toolTip(), u"Open Command Center"_s);
        QVERIFY(!c->captionButton()->isChecked());
    }

    void talkButtonEndsOrTriesAgain_data()
    {
        QTest::addColumn<VoicePhase>("phase");
        QTest::addColumn<int>("settings");
        QTest::newRow("connecting ends") << VoicePhase(K::connecting) << 0;
        QTest::newRow("listening ends") << VoicePhase(K::listening) << 0;
        QTest::newRow("paused ends") << VoicePhase(K::paused) << 0;
        // Failed without a key or a demo computer: the settings open instead of a start.
        QTest::newRow("failed sets up") << VoicePhase(K::failed, u"x"_s) << 1;
    }

    void talkButtonEndsOrTriesAgain()
    {
        QFETCH(VoicePhase, phase);
        QFETCH(int, settings);
        auto c = control();
        m_controller->setPhase(phase);
        QTest::mouseClick(c->talkButton(), Qt::LeftButton, {}, QPoint(4 + 11, c->talkButton()->height() / 2));
        QCOMPARE(m_settingsOpened, settings);
        // Ending goes to the ready phase and brings the ready form back at once; a click that
        // opens the settings leaves the failed phase in place.
        if (settings == 0) {
            QCOMPARE(m_controller->phase().kind, K::ready);
            QVERIFY(c->showsReadyForm());
            QVERIFY(c->readyButton()->isVisible());
        } else {
            QCOMPARE(m_controller->phase().kind, K::failed);
        }
    }

    void contextMenuHoldsTheMenuEntries()
    {
        auto c = control();
        QMenu menu;
        c->fillMenu(&menu);
        QStringList texts;
        for (QAction *a : menu.actions())
            if (!a->isSeparator())
                texts << a->text();
        QVERIFY(texts.contains(u"Open Command Center"_s));
        QVERIFY(texts.contains(u"Settings…"_s));
    }

    void formsSwitchOnTheSpring_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }

    void formsSwitchOnTheSpring()
    {
        QFETCH(bool, reduce);
        // Set before the control is built and put back at the end, because the appearance is one
        // object shared with the tests after this one.
        ui::EffectiveAppearance::instance().setReducesMotion(reduce);
        auto c = control();
        QCOMPARE(c->formBlend(), 1.0);
        m_controller->setPhase(VoicePhase(K::listening));
        // The duration comes in milliseconds and m_now counts seconds, so 300 ms would become 0.3.
        const double settle = ui::Motion::standard.durationMs() / 1000.0;
        if (reduce) {
            QCOMPARE(c->formBlend(), 1.0);
            QVERIFY(!c->advanceMotion());
        } else {
            // The clock has not moved since the phase changed, so the blend is at 0. After a third
            // of the duration it lies between the ends and advanceMotion answers true. The next
            // step brings the total to 4/3 of the duration, past the end, so the blend is 1 and
            // advanceMotion answers false.
            QCOMPARE(c->formBlend(), 0.0);
            m_now += settle / 3;
            QVERIFY(c->advanceMotion());
            QVERIFY(c->formBlend() > 0 && c->formBlend() < 1);
            m_now += settle;
            QVERIFY(!c->advanceMotion());
            QCOMPARE(c->formBlend(), 1.0);
        }
        // Staying live changes no form.
        m_controller->setPhase(VoicePhase(K::thinking));
        // Going from listening to thinking stays within the live form, so no new switch starts and
        // the blend keeps its 1.
        QCOMPARE(c->formBlend(), 1.0);
        ui::EffectiveAppearance::instance().setReducesMotion(false);
    }

    void testWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switched");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        // Built in light, then the appearance changes under it.
        QTest::newRow("switched to dark") << true << true;
    }

    void testWindow()
    {
        QFETCH(bool, dark);
        QFETCH(bool, switched);
        // Starts dark for the dark row alone. The switched row has dark true as well but begins in
        // light and changes once the window is shown, so both rows end with the same expected
        // colours, reached by different ways.
        ui::EffectiveAppearance::instance().setChosenScheme(dark && !switched ? ui::ColorScheme::dark : ui::ColorScheme::light);
        // Without motion the picture can't catch a form halfway through its switch.
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        std::vector<std::unique_ptr<CommandCenterController>> controllers;
        const std::vector<VoicePhase> phases {VoicePhase(K::ready), VoicePhase(K::listening), VoicePhase(K::paused),
                                              VoicePhase(K::failed, u"x"_s)};
        for (size_t i = 0; i < phases.size(); ++i) {
            controllers.push_back(std::make_unique<CommandCenterController>(restingEnvironment(m_dir.path())));
            controllers.back()->motionClock()->set([this] { return m_now; });
            controllers.back()->setPhase(phases[i]);
            CommandCenterToolbarButton::Context context = inertDockContext(controllers.back().get());
            // The index is captured by value: the second control, the listening one, answers that
            // its page is shown, and the other three do not.
            context.showsCommandCenter = [i] { return i == 1; };
            row->addWidget(new CommandCenterToolbarButton(std::move(context), &window));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (switched) {
            ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
            // Lets the event loop deliver the change of palette and the repaint before the picture
            // is taken.
            QTest::qWait(20);
        }
        const QImage shot = picture(&window);
        saveArtifact(shot, u"command-center-toolbar-"_s + (switched ? u"switched-"_s : QString()) + (dark ? u"dark"_s : u"light"_s));
        namespace P = ui::Palette;
        // The controls were added to the window in the order of phases and findChildren keeps that
        // order, so the same index finds a control and its phase.
        const auto buttons = window.findChildren<CommandCenterToolbarButton *>();
        QCOMPARE(buttons.size(), qsizetype(phases.size()));
        // Ready: the words of its tool button.
        const QColor inkNow = ui::ThemedColor(P::ink).current();
        auto *ready = buttons[0]->findChild<QToolButton *>(u"talk-toolbar-ready"_s);
        QVERIFY(ready && ready->isVisibleTo(&window));
        QVERIFY(inkedPixels(shot, &window, ready, inkNow) >= 20);
        // Live: the small circle in its phase's colour, the status in ink, the line under it in
        // its own colour, and the capsule of the shown page behind the words of the one whose
        // page is shown.
        const ui::ThemedColor fills[] = {P::raised, P::gold, P::line, P::raised};
        for (size_t i = 1; i < phases.size(); ++i) {
            QWidget *button = buttons[qsizetype(i)];
            auto *circle = button->findChild<CommandCenterButton *>();
            QVERIFY(circle && circle->isVisibleTo(&window));
            QCOMPARE(discColour(shot, &window, circle).name(), fills[i].current().name());
            auto *title = button->findChild<ui::ElidedLabel *>(u"talk-toolbar-title"_s);
            QVERIFY(inkedPixels(shot, &window, title, inkNow) >= 20);
            QCOMPARE(pixelsBeyond(shot, &window, title, inkNow), 0);
            auto *subtitle = button->findChild<ui::ElidedLabel *>(u"talk-toolbar-subtitle"_s);
            QVERIFY(!subtitle->text().isEmpty());
            QCOMPARE(pixelsBeyond(shot, &window, subtitle, ui::ThemedColor(i == 1 ? P::inkSecondary : P::inkMuted).current()), 0);
            auto *caption = button->findChild<QAbstractButton *>(u"talk-toolbar-caption"_s);
            // Sampled at the very top of the caption, at half its width, to read the background
            // and not the ink of the words.
            const QColor behind = colourAt(shot, &window, caption, QPointF(caption->width() / 2.0, 0.5));
            // Compares two truths, so it checks both ways: the capsule's colour must be there for
            // index 1 and must be absent for the paused and failed controls.
            QCOMPARE(behind.name() == ui::ThemedColor(P::line).current().name(), i == 1);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        ui::EffectiveAppearance::instance().setReducesMotion(false);
    }
};

QTEST_MAIN(TestCommandCenterToolbar)
#include "test_command_center_toolbar.moc"
