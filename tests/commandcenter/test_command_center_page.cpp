// The command center page against the stand-in service: the spoken and the typed page, the
// prompt card answering through the link, the typed composer and rows kept by their ids.

#include "InertContexts.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Features/Highlights/Views/HighlightViewer.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMenu.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/Dictation.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/Dots.h"
#include "tests/commandcenter/CirclePicture.h"
#include "tests/commandcenter/RestingEnvironment.h"
#include "tests/link/LinkPeers.h"
#include "tests/support/TestArtifacts.h"
#include "UI/Appearance.h"
#include "tests/voicedictation/DrivenRecognizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
namespace P = ui::Palette;

namespace {

// Joins the words of the labels with a bar, for example "a|b", starting with the widget's own text
// if it is a label. Visibility is judged relative to the widget, so it also works when the widget
// itself is not on screen.
QString shown(QWidget *w)
{
    QStringList out;
    if (auto *self = qobject_cast<QLabel *>(w))
        out << self->text();
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            out << l->text();
    return out.join(u'|');
}

} // namespace

// Each test starts with its own folder, settings, controller and dictation. A test that needs a
// computer calls connect() first and page() after it, because the page is given the link that
// exists when it is made. The page is a local of the test and so is gone before cleanup() takes
// down what it points to.
class TestCommandCenterPage : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Filled by connect(); tests without a computer leave this and the link null.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<CommandCenterController> m_controller;
    std::unique_ptr<DrivenTranscriber> m_driven;
    std::unique_ptr<Dictation> m_dictation;
    // The dictation's clock in seconds, moved by hand.
    double m_now = 10;
    int m_settingsOpened = 0;
    // Stands for the setting behind the menu's open and close entry; the page reads and writes it
    // through its context.
    bool m_shows = true;
    QStringList m_opened;
    // Set by a test that wants to see the moment of the call. They capture that test's locals, so
    // they are cleared when it ends.
    std::function<void(const QString &, const QString &)> m_boardOpened;
    std::function<void(const QString &, const QString &)> m_sessionOpened;

    // Built on the test's folder, so environments made within one test share one transcript on
    // disk.
    CommandCenterController::Environment environment() { return restingEnvironment(m_dir->path()); }

    // Makes and shows a page over the fixture's objects. Without a link it is the spoken page;
    // with a link whose thread is offered it is the typed one.
    std::unique_ptr<CommandCenterPage> page(bool withLink = true, bool settingsSheet = true)
    {
        CommandCenterPageContext context = inertPageContext(m_controller.get());
        context.dictation = m_dictation.get();
        context.settings = m_settings.get();
        // Taken now and copied into the functions below. A link made after this call is not seen
        // by the page.
        MacLink *link = withLink ? m_link.get() : nullptr;
        context.shownLink = [link] { return link; };
        context.allLinks = [link] { return link ? std::vector<MacLink *> {link} : std::vector<MacLink *> {}; };
        // A null function, not one that does nothing, is how the page learns that there is no
        // settings sheet.
        if (settingsSheet)
            context.openSettings = [this] { ++m_settingsOpened; };
        else
            context.openSettings = nullptr;
        context.openSession = [this](const QString &mac, const QString &session) {
            // Written as "computer/session", the same form the highlight tests expect.
            m_opened << mac + u'/' + session;
            if (m_sessionOpened)
                m_sessionOpened(mac, session);
        };
        context.openBoard = [this](const QString &group, const QString &canvas) {
            if (m_boardOpened)
                m_boardOpened(group, canvas);
        };
        // This word turns up in the third suggestion, "Start a session in app to …".
        context.projectWord = [](MacLink *) { return std::optional<QString>(u"app"_s); };
        context.showsCommandCenter = [this] { return m_shows; };
        context.setShowsCommandCenter = [this](bool shows) { m_shows = shows; };
        auto p = std::make_unique<CommandCenterPage>(std::move(context));
        p->resize(900, 700);
        p->show();
        return p;
    }

    bool connect(bool talk = true, const QJsonArray &sessions = {})
    {
        QJsonObject overrides;
        if (talk)
            overrides.insert(u"talk"_s, 1);
        m_link = connectToNewService(m_service, &m_clock, overrides, sessions);
        if (!m_link)
            return false;
        // The link can be up before the thread is offered. A page made in between would not yet be
        // the typed one, so this waits up to ten seconds.
        if (talk && !QTest::qWaitFor([this] { return m_link->client<MacCommandCenterThread>()->isOffered(); }, 10000))
            return false;
        return true;
    }

private slots:
    void init()
    {
        // Comes before the settings and the controller, as both take their paths from it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(u"settings.conf"_s));
        m_controller = std::make_unique<CommandCenterController>(environment());
        // Made before the dictation, which takes its transcriber from it.
        m_driven = std::make_unique<DrivenTranscriber>();
        m_dictation = std::make_unique<Dictation>(m_driven->make(nullptr), nullptr);
        // Replaces the dictation's time, so a hold lasts as long as the test says and not as long
        // as the machine takes.
        m_dictation->now = [this] { return m_now; };
        m_settingsOpened = 0;
        m_opened.clear();
    }

    // Takes things down from the user to the used: the link before its service, the dictation
    // before the recognizer that drives it. It also runs after a failed check, when a hook may
    // still point at locals that are gone.
    void cleanup()
    {
        m_boardOpened = nullptr;
        m_sessionOpened = nullptr;
        m_link.reset();
        m_service.reset();
        m_controller.reset();
        m_dictation.reset();
        m_driven.reset();
    }

    // Without a link there is no typed composer, and with no key either the one thing the circle
    // can do is lead to the settings.
    void spokenPageWithAnEmptyTranscript()
    {
        auto p = page(false);
        QVERIFY(p->rowIds().empty());
        QVERIFY(p->emptyState());
        QCOMPARE(p->emptyState()->objectName(), u"talk-empty-text"_s);
        QVERIFY(shown(p->emptyState()).contains(u"Ask what your sessions are doing, or tell one what to do."_s));
        QVERIFY(p->talkControls()->isVisible());
        QVERIFY(!p->composer());
        QCOMPARE(p->statusLine(), u"Add an API key to start: click the circle."_s);
        QCOMPARE(p->talkControls()->layout()->contentsMargins().bottom(), 16);
        // Without any key the circle opens the settings.
        QVERIFY(p->circle()->isEnabled());
        QTest::mouseClick(p->circle(), Qt::LeftButton, {}, p->circle()->rect().center());
        QCOMPARE(m_settingsOpened, 1);
    }

    void menuEntries()
    {
        auto p = page(false);
        // Fills a new menu on each call, so the words are those of the present state. Separators
        // are listed as "-", which keeps the positions in the list equal to the action indexes
        // used below.
        auto texts = [&] {
            QMenu menu;
            p->menu()->fill(&menu);
            QStringList out;
            for (QAction *a : menu.actions())
                out << (a->isSeparator() ? u"-"_s : a->text() + (a->isEnabled() ? QString() : u" (off)"_s));
            return std::pair {out, menu.actions()};
        };
        QCOMPARE(texts().first, (QStringList {u"Today $0.00 (off)"_s, u"-"_s, u"Close Command Center"_s, u"-"_s, u"Settings…"_s}));
        // Kept for the rest of the test, because its actions are triggered and must still exist.
        QMenu menu;
        p->menu()->fill(&menu);
        // Index 2 is the open or close entry and 4 the settings, with the separators at 1 and 3
        // counted.
        menu.actions()[2]->trigger();
        QVERIFY(!m_shows);
        menu.actions()[4]->trigger();
        QCOMPARE(m_settingsOpened, 1);
        // Closing set m_shows to false, so a newly filled menu offers to open instead.
        QCOMPARE(texts().first[2], u"Open Command Center"_s);
        QCOMPARE(p->menu()->toolTip(), u"Command Center"_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Walks through the page's states in one appearance, saves a picture of each and checks
    // colours at known places. Every page lives in a block of its own and is closed before the
    // next state is set up.
    void screenshots()
    {
        QFETCH(bool, dark);
        // The scheme is chosen before any page is made and holds for the whole process; the end of
        // the test gives it back.
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        const QString scheme = dark ? u"dark"_s : u"light"_s;
        // Looks the colour up when called, so it gives the value of the scheme chosen above.
        const auto colour = [](ui::ThemedColor c) { return c.current(); };
        {
            auto p = page(false);
            QCoreApplication::processEvents();
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-spoken-empty-"_s + scheme);
            // The ready circle's raised disc, and the invitation under it.
            QCOMPARE(discColour(shot, p.get(), p->circle()).name(), colour(P::raised).name());
            // Twenty pixels show that the words were painted in this colour without depending on
            // the exact shapes of the letters.
            QVERIFY(inkedWords(shot, p.get(), p->emptyState(), u"Ask what your sessions are doing, or tell one what to do."_s,
                               colour(P::inkMuted)) >= 20);
        }
        // Connected only now, so that the first picture is of a page without any computer.
        QVERIFY(connect(true, QJsonArray {sessionJson(u"s1"_s, u"waiting"_s)}));
        {
            auto p = page();
            QTRY_VERIFY(p->composer() && p->emptyState());
            QCoreApplication::processEvents();
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-typed-"_s + scheme);
            QVERIFY(inkedWords(shot, p.get(), p->emptyState(), u"Say what you want done. I'll send it to the right session."_s,
                               colour(P::ink)) >= 20);
        }
        // A transcript of yesterday and today: receipts, an event row and a reply half heard.
        VoiceTranscriptStore store = *environment().store;
        const QDateTime now = QDateTime::currentDateTime();
        auto entry = [](const QString &id, VoiceEntry::Kind kind, const QDateTime &at, const QString &text) {
            VoiceEntry e;
            e.id = id;
            e.kind = kind;
            e.at = at;
            e.text = text;
            return e;
        };
        VoiceDay yesterday {VoiceTranscript::dayKey(now.addDays(-1)), {}, 0.5, std::nullopt};
        yesterday.entries.push_back(entry(u"y1"_s, VoiceEntry::Kind::you, QDateTime(now.date().addDays(-1), QTime(15, 0)), u"What is the login page doing?"_s));
        VoiceEntry receipt = entry(u"y2"_s, VoiceEntry::Kind::receipt, QDateTime(now.date().addDays(-1), QTime(15, 0, 20)), u"Run the tests again"_s);
        receipt.title = u"Login page"_s;
        receipt.confidence = 0.875;
        yesterday.entries.push_back(receipt);
        VoiceDay today {VoiceTranscript::dayKey(now), {}, 0.25, std::nullopt};
        // Fixed times of the two days, so that the rows are the same whenever the test runs.
        const QDateTime early(now.date(), QTime(0, 0, 30));
        VoiceEntry finished = entry(u"t1"_s, VoiceEntry::Kind::finished, early, {});
        finished.title = u"API tests"_s;
        today.entries.push_back(finished);
        VoiceEntry it = entry(u"t2"_s, VoiceEntry::Kind::it, early.addSecs(10), u"The API tests passed and the login page is waiting for you to approve a change."_s);
        // Half heard, so the same label must hold both the heard ink and the muted ink checked
        // further down.
        it.heard = 0.5;
        today.entries.push_back(it);
        store.save(yesterday);
        store.save(today);
        m_controller->loadTranscript();
        {
            auto p = page(false);
            // Four entries were saved, so six rows also cover those the page adds itself, such as
            // the dividers. Waiting for them keeps the picture from showing a half built
            // transcript.
            QTRY_VERIFY(p->rowIds().size() >= 6);
            QCoreApplication::processEvents();
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-spoken-rows-"_s + scheme);
            // Each row's words in its own ink: what was said, the finished session beside its
            // green dot, and the reply half heard (the heard half in ink, the rest muted).
            QVERIFY(inkedWords(shot, p.get(), p->rowWidget(u"y1"_s), u"What is the login page doing?"_s, colour(P::ink)) >= 20);
            QWidget *done = p->rowWidget(u"t1"_s);
            QVERIFY(done);
            auto *dot = done->findChild<ui::Dot *>();
            QVERIFY(dot);
            // Compared at the centre of the dot and with some tolerance, because its edge is
            // blended with what lies behind it.
            QVERIFY(colourDistance(colourAt(shot, p.get(), dot, QRectF(dot->rect()).center()), colour(P::green)) < 24);
            QVERIFY(inkedPixels(shot, p.get(), done, colour(P::inkSecondary)) >= 20);
            auto *reply = p->rowWidget(u"t2"_s)->findChild<QLabel *>(u"talk-it-text"_s);
            QVERIFY(reply);
            QVERIFY(inkedPixels(shot, p.get(), reply, colour(P::ink)) >= 20);
            QVERIFY(inkedPixels(shot, p.get(), reply, colour(P::inkMuted)) >= 20);
        }
        {
            auto p = page();
            QTRY_VERIFY(p->composer());
            // Sent after the page is up, so this also shows that a prompt arriving later brings
            // the card.
            m_service->push(typed("prompt", promptJson(u"s1"_s, u"p1"_s)));
            QTRY_VERIFY(p->promptCard());
            QCOMPARE(p->circle()->diameter(), 88);
            QCoreApplication::processEvents();
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-prompt-"_s + scheme);
            // The card's question in ink over the typed composer; no circle on the typed page.
            QVERIFY(!p->circle()->isVisibleTo(p.get()));
            QVERIFY(inkedWords(shot, p.get(), p->promptCard(), u"Run this command?"_s, colour(P::ink)) >= 20);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // Every circle has a controller of its own, since a controller is in one phase at a time. All
    // of them stand in one window and are checked from a single picture.
    void circlesInEveryPhase()
    {
        // A test window of talk circles, large and compact, in each phase.
        QWidget window;
        auto *grid = new QGridLayout(&window);
        using K = VoicePhaseKind;
        const std::vector<VoicePhase> phases {VoicePhase(K::ready), VoicePhase(K::connecting), VoicePhase(K::listening),
                                              VoicePhase(K::thinking), VoicePhase(K::speaking), VoicePhase(K::paused),
                                              VoicePhase(K::failed, u"x"_s)};
        std::vector<CommandCenterController *> controllers;
        for (size_t i = 0; i < phases.size(); ++i) {
            // Owned by the window, like the buttons, so nothing has to be deleted by hand.
            auto *c = new CommandCenterController(environment(), &window);
            c->setPhase(phases[i]);
            controllers.push_back(c);
            for (int size : {152, 88}) {
                auto *b = new CommandCenterButton(c, [] {}, size, &window);
                // Row 0 holds the large circles and row 1 the compact ones, with a column for each
                // phase. The order in which they are added is used again when the colours are
                // checked.
                grid->addWidget(b, size == 152 ? 0 : 1, int(i));
                // Connecting takes no click.
                QCOMPARE(CommandCenterButton::acts(c, true), phases[i].kind != K::connecting);
            }
        }
        window.show();
        QCoreApplication::processEvents();
        const QImage shot = picture(&window);
        saveArtifact(shot, u"command-center-circles"_s);
        // Each disc in its phase's colour, large and compact.
        const std::map<K, ui::ThemedColor> fills {{K::ready, P::raised},   {K::connecting, P::raised}, {K::listening, P::gold},
                                                  {K::thinking, P::raised}, {K::speaking, P::ink},     {K::paused, P::line},
                                                  {K::failed, P::raised}};
        const QList<CommandCenterButton *> circles = window.findChildren<CommandCenterButton *>();
        QCOMPARE(circles.size(), qsizetype(2 * phases.size()));
        for (CommandCenterButton *b : circles) {
            // Two circles were added for each phase in turn, so half the index gives the phase:
            // indexes 4 and 5 both give 2, which is listening.
            const K kind = phases[size_t(grid->indexOf(b)) / 2].kind;
            // Compared by name, that is as hex text, which is also what the failure message prints
            // along with the phase and the size.
            QVERIFY2(discColour(shot, &window, b).name() == fills.at(kind).current().name(),
                     qPrintable(u"phase %1 at %2: %3"_s.arg(int(kind)).arg(b->diameter()).arg(discColour(shot, &window, b).name())));
        }
    }

    void withoutASettingsSheetNothingLeadsThere()
    {
        QVERIFY(connect());
        auto p = page(true, false);
        QTRY_VERIFY(p->composer());
        // The hint still tells the person about the key, but it can't be clicked, as there is no
        // sheet to open.
        QVERIFY(p->composer()->keyHintButton()->isVisible());
        QVERIFY(!p->composer()->keyHintButton()->isEnabled());
        // No key and no sheet: the circle has nothing to do, the menu's entry is off.
        QVERIFY(!p->circle()->isEnabled());
        QMenu menu;
        p->menu()->fill(&menu);
        // The settings entry is the last one; it stays in the menu and is turned off.
        QVERIFY(!menu.actions().last()->isEnabled());
    }

    // Covers the empty typed page: its three suggestions, the hint about a key, and the two things
    // a suggestion can do, fill the field or send its words.
    void typedPageWithSuggestions()
    {
        QVERIFY(connect());
        auto p = page();
        QTRY_VERIFY(p->composer());
        QVERIFY(p->emptyState());
        QCOMPARE(p->emptyState()->objectName(), u"talk-empty"_s);
        const auto chips = p->emptyState()->findChildren<QWidget *>(u"talk-suggestion"_s);
        QCOMPARE(chips.size(), 3);
        QVERIFY(shown(chips[2]).endsWith(u"Start a session in app to …"_s));
        // No key anywhere and nothing live: no controls, and the hint names the computer.
        QVERIFY(!p->talkControls()->isVisible());
        QVERIFY(p->composer()->keyHintButton()->isVisible());
        QVERIFY(p->composer()->keyHintButton()->text().startsWith(u"Want to talk out loud? Add an OpenAI or Gemini key on your computer"_s));
        p->composer()->keyHintButton()->click();
        QCOMPARE(m_settingsOpened, 1);

        // The third chip fills the field; a sending chip leaves the draft and sends its words.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        // The ellipsis shown on the chip is not part of the draft; the text ends with a space,
        // ready for the rest of the sentence.
        QCOMPARE(p->draft(), u"Start a session in app to "_s);
        QCOMPARE(p->composer()->text(), u"Start a session in app to "_s);
        QTest::mouseClick(chips[0], Qt::LeftButton);
        // Sending a suggestion must not cost the person what is already written in the field.
        QCOMPARE(p->draft(), u"Start a session in app to "_s);
        // One message in all, so the chip that filled the field sent nothing.
        QTRY_COMPARE(m_service->received(u"talk.say"_s).size(), 1);
        QCOMPARE(m_service->received(u"talk.say"_s)[0].toObject().value("text"_L1).toString(), u"What needs me right now?"_s);
    }

    // Two prompts of one session are open at once. The page shows the older with the other counted
    // as waiting, and each answer brings the next state from the service.
    void answeringThePromptCardSendsTheAnswerFrame()
    {
        QVERIFY(connect(true, QJsonArray {sessionJson(u"s1"_s, u"waiting"_s)}));
        auto p = page();
        QVERIFY(!p->promptCard());
        const QJsonArray prompts {promptJson(u"s1"_s, u"p1"_s, u"2026-01-01T10:00:00.000Z"_s),
                                  promptJson(u"s1"_s, u"p2"_s, u"2026-01-01T10:01:00.000Z"_s)};
        // The service is given the prompts as its state as well as pushing them, so that it knows
        // which prompt an answer closes.
        m_service->setState(QJsonArray {sessionJson(u"s1"_s, u"waiting"_s)}, prompts);
        m_service->push(QJsonArray {typed("prompt", prompts[0].toObject()), typed("prompt", prompts[1].toObject())});
        QTRY_VERIFY(p->promptCard());
        // p1 is dated a minute before p2, so it is shown first.
        QCOMPARE(p->promptCard()->prompt().promptId, u"p1"_s);
        QTRY_COMPARE(p->promptCard()->waiting(), 1);
        QCOMPARE(p->circle()->diameter(), 88);
        QTRY_VERIFY2(shown(p.get()).contains(u"s1 needs you"_s), qPrintable(shown(p.get())));
        // Guarded, so that it becomes null when the first card is destroyed. That proves p2 got a
        // new card and not the old one with other words, where a note could have stayed behind.
        QPointer<views::PanePromptCard> first = p->promptCard();
        // Taken right before the answer. The frames after this point must be the one answer and
        // nothing else.
        const QStringList before = m_service->receivedTypes();
        first->allow();
        QTRY_COMPARE(m_service->received(u"prompt.answer"_s).size(), 1);
        const QJsonObject answer = m_service->received(u"prompt.answer"_s)[0].toObject();
        QCOMPARE(answer.value("promptId"_L1).toString(), u"p1"_s);
        QCOMPARE(answer.value("sessionId"_L1).toString(), u"s1"_s);
        QCOMPARE(answer.value("allow"_L1).toBool(), true);
        QStringList after = m_service->receivedTypes();
        QCOMPARE(after.mid(before.size()), QStringList {u"prompt.answer"_s});
        // The service closes the answered prompt; the next one takes its place in a card of its own.
        QTRY_VERIFY(p->promptCard() && p->promptCard()->prompt().promptId == u"p2"_s);
        QTRY_VERIFY(!first);
        // p2 is the last one open, so nothing waits behind it.
        QCOMPARE(p->promptCard()->waiting(), 0);
        QVERIFY(!p->promptCard()->showsNote());
        p->promptCard()->deny();
        QTRY_VERIFY(!p->promptCard());
        // With no prompt left the circle is back from its compact 88 to the full 152.
        QCOMPARE(p->circle()->diameter(), 152);
    }

    // Goes through the field's keys: Return sends, Shift-Return breaks the line, and blank text
    // does neither harm nor good. The draft kept by the page has to follow the field.
    void typedComposer()
    {
        QVERIFY(connect());
        auto p = page();
        QTRY_VERIFY(p->composer());
        CommandCenterTypedComposer *c = p->composer();
        views::ComposerTextEdit *field = c->field();
        field->setFocus();
        // Blank text sends nothing.
        QTest::keyClicks(field, u"   "_s);
        QVERIFY(!c->sendButton()->canSend());
        QTest::keyClick(field, Qt::Key_Return);
        // The blank text is left in the field; Return neither sends nor clears it.
        QCOMPARE(c->text(), u"   "_s);
        field->clear();
        // Shift-Return adds the line break at the end, whatever the caret.
        QTest::keyClicks(field, u"run the tests"_s);
        QTextCursor cursor = field->textCursor();
        // Puts the caret after "run". A break at the caret would give "run", a break and " the
        // tests"; the expected text has it at the end.
        cursor.setPosition(3);
        field->setTextCursor(cursor);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(c->text(), u"run the tests\n"_s);
        QCOMPARE(p->draft(), u"run the tests\n"_s);
        QVERIFY(m_service->received(u"talk.say"_s).isEmpty());
        QTest::keyClick(field, Qt::Key_Return);
        // Cleared as soon as it is sent, without waiting for the service; the check on the next
        // line is the one that waits.
        QCOMPARE(c->text(), QString());
        QTRY_COMPARE(m_service->received(u"talk.say"_s).size(), 1);
        // The break at the end is trimmed from what is sent.
        QCOMPARE(m_service->received(u"talk.say"_s)[0].toObject().value("text"_L1).toString(), u"run the tests"_s);

        // The thread's problem shows under the listening line.
        m_service->control("POST", u"/test/refuse"_s, {{u"types"_s, QJsonArray {u"talk.say"_s}}, {u"message"_s, u"The agent is not set up."_s}});
        QTest::keyClicks(field, u"again"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(c->messageText(), u"The agent is not set up."_s);
        QVERIFY(shown(c).contains(u"The agent is not set up."_s));
    }

    // Dictated words go to the field whose id was held and to no other. In the composer they are
    // added after what is already there.
    void dictatedWordsJoinTheField()
    {
        QVERIFY(connect());
        auto p = page();
        // Keyboard focus is reported only in an active window, so without this the focus check
        // below could not pass.
        QApplication::setActiveWindow(p.get());
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        QTRY_VERIFY(p->composer());
        CommandCenterTypedComposer *c = p->composer();
        // One whole dictation: a hold of a second with words heard so far, then the release, then
        // the final words. The last second sets it apart from the next hold.
        auto dictate = [this](const QString &words) {
            m_dictation->holdBegan(CommandCenterTypedComposer::kFieldId);
            m_driven->speech->says(words);
            m_now += 1;
            m_dictation->holdEnded(CommandCenterTypedComposer::kFieldId);
            m_driven->speech->says(words, true);
            m_now += 1;
        };
        dictate(u"check the build"_s);
        QTRY_COMPARE(c->text(), u"check the build"_s);
        // The field dictated into has the keyboard.
        QVERIFY(c->field()->hasFocus());
        dictate(u"on the server"_s);
        // The second piece is joined with a single space, which neither piece contained.
        QTRY_COMPARE(c->text(), u"check the build on the server"_s);
        QCOMPARE(p->draft(), u"check the build on the server"_s);
        // Words dictated into another field stay there.
        m_dictation->holdBegan(u"s1"_s);
        m_driven->speech->says(u"elsewhere"_s);
        m_now += 1;
        m_dictation->holdEnded(u"s1"_s);
        m_driven->speech->says(u"elsewhere"_s, true);
        QCoreApplication::processEvents();
        QCOMPARE(c->text(), u"check the build on the server"_s);
        // Words for a field nobody has taken yet wait under its id, so they are late rather than
        // lost.
        QCOMPARE(m_dictation->takeSpoken(u"s1"_s), std::optional<QString>(u"elsewhere"_s));
    }

    // A change to the thread must not rebuild the transcript. Rows already there keep their
    // widgets, which the test proves by pointer and by the page's count of rows made.
    void rowsAreKeptByTheirIds()
    {
        QVERIFY(connect());
        auto p = page();
        QTRY_VERIFY(p->composer());
        MacCommandCenterThread *thread = m_link->client<MacCommandCenterThread>();
        QVERIFY(thread->say(u"first words"_s, u"id-1"_s, QDateTime::currentDateTimeUtc()));
        QTRY_VERIFY(p->rowIds().size() >= 2);
        QVERIFY(!p->emptyState());
        // The divider, the person's line and at least one line of answer. Waiting until the thread
        // is idle keeps late rows out of the counts taken next.
        QTRY_VERIFY(!thread->isBusy() && p->rowIds().size() >= 3);
        // The thinking row comes and goes with an answer, so it has to be gone before the rows are
        // counted.
        QTRY_VERIFY(!p->transcript()->findChild<QWidget *>(u"talk-thinking"_s));
        const std::vector<QString> ids = p->rowIds();
        QCOMPARE(ids.front().left(8), u"divider-"_s);
        QVERIFY(std::find(ids.begin(), ids.end(), u"typed-id-1"_s) != ids.end());
        // A guarded pointer, so a row that was deleted and made again can't pass as the same one.
        QPointer<QWidget> you = p->rowWidget(u"typed-id-1"_s);
        QVERIFY(you);
        const int built = p->rowsBuilt();
        const size_t count = ids.size();
        // One more pending line: only its own row is made.
        QVERIFY(thread->say(u"second"_s, u"id-2"_s, QDateTime::currentDateTimeUtc()));
        QTRY_VERIFY(p->rowIds().size() > count);
        QCOMPARE(p->rowWidget(u"typed-id-1"_s), you.data());
        // One row more than were added is allowed. Going from 3 rows to 5, for example, the page
        // may make at most 3, where a full rebuild would take 5.
        QVERIFY(p->rowsBuilt() - built <= int(p->rowIds().size() - count) + 1);
        // The bottom stays in view.
        QTRY_COMPARE(p->transcript()->verticalScrollBar()->value(), p->transcript()->verticalScrollBar()->maximum());
    }
    // A "which" line offers sessions as buttons. Their dots and folder lines come from the
    // computer's sessions where those are known, and from the offer itself otherwise.
    void choosingASessionAnswersWithItsTitle()
    {
        QJsonObject stopped = sessionJson(u"s1"_s, u"waiting"_s);
        stopped.insert(u"title"_s, u"Login page"_s);
        stopped.insert(u"waitingFor"_s, u"stopped"_s);
        QJsonObject busy = sessionJson(u"s2"_s, u"working"_s);
        busy.insert(u"title"_s, u"Auth"_s);
        // The home folder is shown by the word "Home" and not by its path.
        busy.insert(u"cwd"_s, QDir::homePath());
        busy.insert(u"background"_s, QJsonArray {QJsonObject {{u"kind"_s, u"shell"_s}, {u"command"_s, u"npm test"_s},
                                                               {u"since"_s, u"2026-01-01T10:00:00.000Z"_s}}});
        QVERIFY(connect(true, QJsonArray {stopped, busy}));
        auto p = page();
        QTRY_VERIFY(p->composer());
        // s1 and s2 are sessions of this computer. s9 and s8 are not, so they carry a status of
        // their own for the dot.
        const QJsonObject which {{u"id"_s, u"w1"_s}, {u"at"_s, u"2026-01-01T10:00:00.000Z"_s}, {u"kind"_s, u"which"_s},
                                 {u"text"_s, u"Which one do you mean?"_s},
                                 {u"choices"_s, QJsonArray {QJsonObject {{u"session"_s, u"s1"_s}, {u"title"_s, u"Login page"_s}},
                                                            QJsonObject {{u"session"_s, u"s2"_s}, {u"title"_s, u"Auth"_s}},
                                                            QJsonObject {{u"session"_s, u"s9"_s}, {u"title"_s, u"Old notes"_s}, {u"status"_s, u"idle"_s}},
                                                            QJsonObject {{u"session"_s, u"s8"_s}, {u"title"_s, u"Gone one"_s}, {u"status"_s, u"gone"_s}}}}};
        m_service->push(QJsonObject {{u"type"_s, u"talk.entry"_s}, {u"entry"_s, which}});
        QTRY_VERIFY(p->rowWidget(u"typed-w1"_s));
        QWidget *row = p->rowWidget(u"typed-w1"_s);
        QCOMPARE(row->objectName(), u"talk-which"_s);
        const QList<CommandCenterChoiceButton *> buttons = row->findChildren<CommandCenterChoiceButton *>();
        QCOMPARE(buttons.size(), 4);
        QStringList names;
        for (auto *b : buttons)
            names << b->accessibleName();
        QCOMPARE(names, (QStringList {u"Login page. Choose this session"_s, u"Auth. Choose this session"_s,
                                      u"Old notes. Choose this session"_s, u"Gone one. Choose this session"_s}));
        // Tells a missing folder line apart from one that is there but has no words.
        auto folder = [](CommandCenterChoiceButton *b) {
            auto *l = b->findChild<QLabel *>(u"talk-choice-folder"_s);
            return l ? l->text() : u"(none)"_s;
        };
        // Stopped partway: gold, filled; working with a background task: hollow blue, in Home.
        QCOMPARE(CommandCenterChoiceButton::dotColor(buttons[0]->choice(), m_link->session(u"s1"_s)).current(), QColor(u"#F0B341"_s));
        QVERIFY(!buttons[0]->dot()->isHollow());
        QCOMPARE(folder(buttons[0]), u"project"_s);
        QCOMPARE(CommandCenterChoiceButton::dotColor(buttons[1]->choice(), m_link->session(u"s2"_s)).current(), QColor(u"#5B9CF6"_s));
        QVERIFY(buttons[1]->dot()->isHollow());
        QCOMPARE(folder(buttons[1]), u"Home"_s);
        // Unknown to the computer: the offered status, muted for idle, and no folder line.
        QCOMPARE(CommandCenterChoiceButton::dotColor(buttons[2]->choice(), std::nullopt).current(), ui::ThemedColor(ui::Palette::inkMuted).current());
        QCOMPARE(CommandCenterChoiceButton::dotColor(buttons[3]->choice(), std::nullopt).current(), ui::ThemedColor(ui::Palette::inkFaint).current());
        QCOMPARE(folder(buttons[2]), u"(none)"_s);
        QVERIFY(!buttons[2]->dot()->isHollow());

        // The second choice answers with its title, not its session id, as the person's words.
        QTest::mouseClick(buttons[1], Qt::LeftButton, {}, buttons[1]->rect().center());
        QTRY_COMPARE(m_service->received(u"talk.say"_s).size(), 1);
        const QJsonObject said = m_service->received(u"talk.say"_s)[0].toObject();
        QCOMPARE(said.value("text"_L1).toString(), u"Auth"_s);
        const QString id = said.value("id"_L1).toString();
        // fromString gives a null id for malformed text, so this accepts any real UUID. The checks
        // below fix its form: lower case and without braces.
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(id, id.toLower());
        QVERIFY(!id.startsWith(u'{'));
        // The row's id is "typed-" and the id that was sent, so the person's line can be matched
        // with the message.
        QTRY_VERIFY(p->rowWidget(u"typed-"_s + id));
        QCOMPARE(p->rowWidget(u"typed-"_s + id)->objectName(), u"talk-typed-you"_s);
    }

    // The computer is linked but offers no typed thread, so a choice has nowhere to go and must be
    // dropped without a message.
    void chooseWithoutATypedThreadSendsNothing()
    {
        QVERIFY(connect(false));
        auto p = page();
        p->choose(u"Auth"_s);
        QCoreApplication::processEvents();
        QVERIFY(m_service->received(u"talk.say"_s).isEmpty());
    }
    // A finished line of session s1 whose reel holds a board and a screen.
    QJsonObject finishedWithHighlights(const QString &id)
    {
        // Stands among the slots, but Qt Test does not run it as a test because it takes an
        // argument. The group and canvas are what the board action passes on; the screen tile has
        // neither.
        const QJsonArray tiles {QJsonObject {{u"id"_s, u"t1"_s}, {u"kind"_s, u"board"_s}, {u"at"_s, u"2026-01-01T10:00:00.000Z"_s},
                                             {u"caption"_s, u"Login board"_s}, {u"group"_s, u"g1"_s}, {u"canvas"_s, u"c1"_s}},
                                QJsonObject {{u"id"_s, u"t2"_s}, {u"kind"_s, u"screen"_s}, {u"at"_s, u"2026-01-01T10:01:00.000Z"_s},
                                             {u"caption"_s, u"Login screen"_s}}};
        return QJsonObject {{u"id"_s, id}, {u"at"_s, u"2026-01-01T10:02:00.000Z"_s}, {u"kind"_s, u"finished"_s}, {u"text"_s, u"Built it"_s},
                            {u"session"_s, u"s1"_s}, {u"title"_s, u"Login page"_s},
                            {u"highlights"_s, QJsonObject {{u"tiles"_s, tiles}, {u"words"_s, QJsonArray {}}}}};
    }

    // An empty action stands for the Escape key. An empty effect means that nothing but closing is
    // expected.
    void highlightsOpenTheViewerSheet_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("effect");
        QTest::newRow("close") << u"highlights-close"_s << QString();
        QTest::newRow("session") << u"action-session"_s << u"open studio/s1"_s;
        QTest::newRow("board") << u"action-board"_s << u"board g1/c1"_s;
        QTest::newRow("escape") << QString() << QString();
    }

    // Opens the viewer from a tile and leaves it in four ways. What matters is the order: by the
    // time a session or a board is opened, the page must already count the sheet as closed.
    void highlightsOpenTheViewerSheet()
    {
        QFETCH(QString, action);
        QFETCH(QString, effect);
        QJsonObject s1 = sessionJson(u"s1"_s, u"idle"_s);
        s1.insert(u"title"_s, u"Login page"_s);
        QVERIFY(connect(true, QJsonArray {s1}));
        // Declared before the page, so it is destroyed after it. The viewer's destruction writes
        // to this list and may come as late as the page's own end.
        QStringList effects;
        auto p = page();
        QTRY_VERIFY(p->composer());
        m_service->push(QJsonObject {{u"type"_s, u"talk.entry"_s}, {u"entry"_s, finishedWithHighlights(u"f1"_s)}});
        QTRY_VERIFY(p->rowWidget(u"typed-f1"_s));
        QWidget *row = p->rowWidget(u"typed-f1"_s);
        auto *reel = row->findChild<HighlightsBlock *>(u"talk-highlights"_s);
        QVERIFY(reel);
        const QList<HighlightTileButton *> tiles = reel->findChildren<HighlightTileButton *>();
        QVERIFY(!tiles.isEmpty());
        // Either tile would do here; its id is kept to check that the viewer opens on the tile
        // that was clicked.
        HighlightTileButton *tile = tiles.back();
        const QString tileId = tile->tile().id;
        QVERIFY(!p->highlightSheet());
        tile->click();
        QVERIFY(p->highlightOpening());
        QCOMPARE(p->highlightOpening()->line.id, u"f1"_s);
        QCOMPARE(p->highlightOpening()->tileId, std::optional<QString>(tileId));
        QPointer<QDialog> sheet = p->highlightSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->size(), QSize(880, 550));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        auto *viewer = sheet->findChild<HighlightViewerView *>();
        QVERIFY(viewer);
        QVERIFY(viewer->current());
        QCOMPARE(viewer->current()->tile->id, tileId);

        // Each action closes the sheet before it does anything else.
        m_opened.clear();
        QPointer<CommandCenterPage> guarded(p.get());
        // Called at the start of the hooks, so it notes the state of the page at that moment and
        // not after the click has finished.
        auto record = [&] {
            effects << (guarded && guarded->highlightOpening() ? u"still open"_s : u"closed"_s);
        };
        // Qualified, because the fixture's own connect() hides this one.
        QObject::connect(viewer, &QObject::destroyed, [&] { effects << u"gone"_s; });
        if (action == u"action-board"_s) {
            // Step to the board tile so that its action is offered.
            auto onBoard = [&] { return viewer->current() && viewer->current()->tile && viewer->current()->tile->kind == u"board"_s; };
            const int frames = int(viewer->frames().size());
            // Bounded by the number of frames, so a reel without a board ends in a failed check
            // and not in an endless loop. Going back and then forward finds the board on either
            // side of the starting tile.
            for (int i = 0; i < frames && !onBoard(); ++i)
                viewer->previous();
            for (int i = 0; i < frames && !onBoard(); ++i)
                viewer->next();
            QVERIFY(onBoard());
        }
        if (action.isEmpty()) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            auto *button = viewer->findChild<QAbstractButton *>(action);
            QVERIFY(button);
            QVERIFY(button->isEnabled());
            // Set just before the click, so no earlier call can reach the list.
            m_boardOpened = [&](const QString &group, const QString &canvas) {
                record();
                effects << u"board "_s + group + u'/' + canvas;
            };
            m_sessionOpened = [&](const QString &mac, const QString &session) {
                record();
                effects << u"open "_s + mac + u'/' + session;
            };
            button->click();
        }
        // The page forgets the opening within the click itself, while the dialog is deleted later
        // by the event loop; that is why the check on the dialog waits.
        QVERIFY(!p->highlightOpening());
        QVERIFY(!p->highlightSheet());
        QTRY_VERIFY(!sheet);
        if (!effect.isEmpty()) {
            // "closed" as the first entry shows two things: the page had closed the sheet when the
            // hook ran, and the viewer was not destroyed before that.
            QCOMPARE(effects.first(), u"closed"_s);
            QVERIFY(effects.contains(effect));
        }
        m_boardOpened = nullptr;
        m_sessionOpened = nullptr;
    }

    // A finished line can name a computer that is no longer linked. The sheet still opens, but
    // with a message and a close button in place of the viewer.
    void aComputerThatIsGoneShowsAMessage()
    {
        QVERIFY(connect());
        auto p = page();
        QTRY_VERIFY(p->composer());
        CommandCenterLine line;
        line.id = u"x1"_s;
        line.kind = u"finished"_s;
        // Matches no link of this page, which is all it takes to count as gone.
        line.macId = u"unpaired"_s;
        // No tile is named, as the whole line is opened and not one picture of it.
        p->openHighlights(line, std::nullopt);
        QPointer<QDialog> sheet = p->highlightSheet();
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<HighlightViewerView *>());
        auto *gone = sheet->findChild<QLabel *>(u"talk-highlight-gone"_s);
        QVERIFY(gone);
        QVERIFY(!gone->text().isEmpty());
        auto *close = sheet->findChild<QAbstractButton *>(u"talk-highlight-close"_s);
        QVERIFY(close);
        close->click();
        QVERIFY(!p->highlightOpening());
        QTRY_VERIFY(!sheet);
    }
};

QTEST_MAIN(TestCommandCenterPage)
#include "test_command_center_page.moc"
