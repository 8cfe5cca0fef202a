// The command center's settings sheet against the stand-in service: the first opening, the
// switch of provider, the demo, no computer, Connect refused and accepted, Forget Key, and the
// transcript's deletion through its confirmation.

#include "LinkClients/DemoLink.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsSheet.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsViewModel.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/MenuPicker.h"
#include "UI/Controls/SegmentSwitch.h"
#include "tests/commandcenter/RestingEnvironment.h"
#include "tests/link/LinkPeers.h"
#include "tests/commandcenter/LinksHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Joins the texts a person could see in w. Hidden labels are left out, so a failed contains()
// means "not shown". Overline texts follow all the label texts whatever their place on the sheet,
// so callers search the result and don't rely on its order.
QString shownText(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            out << l->text();
    for (ui::Overline *o : w->findChildren<ui::Overline *>())
        if (o->isVisibleTo(w))
            out << o->text();
    return out.join(u'\n');
}

// Searches all descendants by object name and type. It returns null when nothing matches, and most
// callers dereference the result at once, so renaming a widget in the sheet breaks these tests.
template <class T>
T *named(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// Clicks the segment with this title. An unknown title clicks nothing and reports nothing; the
// caller's next check has to catch it.
void clickSegment(ui::SegmentSwitch *s, const QString &title)
{
    for (auto *b : s->segments())
        if (b->option().title == title)
            QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Each test builds the same chain: a settings store and a controller in init(), a link to a
// service or a demo where one is needed, then a sheet over them. The tests act through the sheet's
// widgets, now and then through its model, and check the texts, the stored config and the
// controller. The sheet is a local of the test, so it is gone before cleanup() takes down the
// objects it points to.
class TestCommandCenterSheet : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_defaults;
    LinksHost m_host;
    std::unique_ptr<CommandCenterController> m_controller;
    // Counts how often the sheet asked to be closed, so a test can tell Done from Connect.
    int m_done = 0;

    std::unique_ptr<CommandCenterSettingsSheet> sheet()
    {
        // The pointer is read once, when the sheet is built, so connectService() must come first.
        // It is null without a service, and also in demo(), where the link reaches the sheet's
        // controller only through the host.
        MacLink *link = m_link.get();
        CommandCenterSettingsContext context {
            .controller = m_controller.get(),
            .defaults = m_defaults.get(),
            .shownLink = [link] { return link; },
            .done = [this] { ++m_done; },
        };
        auto s = std::make_unique<CommandCenterSettingsSheet>(std::move(context));
        s->resize(528, 900);
        s->show();
        return s;
    }

    // Puts one link, or none for null, in the host and hands the host to the controller again
    // after the change. The host keeps a raw pointer, so the link must outlive this arrangement.
    void linkTo(MacLink *link)
    {
        m_host.shown = link ? std::vector<MacLink *> {link} : std::vector<MacLink *> {};
        m_controller->setHost(&m_host, {});
    }

    bool connectService()
    {
        // Returns false when there is no link or the providers aren't known within 10 seconds.
        // qWaitFor is used because the QTRY macros return without a value, which a bool function
        // can't do.
        m_link = connectToNewService(m_service, &m_clock, {{u"voice"_s, 1}});
        if (!m_link || !QTest::qWaitFor([this] { return m_link->client<MacVoiceKeys>()->providers().has_value(); }, 10000))
            return false;
        linkTo(m_link.get());
        return true;
    }

    // Waits for the end of a key check. A timeout here is recorded as a failure but returns only
    // from this helper, so the caller still runs on.
    static void waitChecked(CommandCenterSettingsSheet *s)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!s->model()->isChecking(), 15000);
        // Lets updates that were queued when the check ended reach the widgets before the caller
        // reads them.
        QCoreApplication::processEvents();
    }

private slots:
    // Runs before each data row too, so the second row of a test also starts from an empty folder
    // with no stored choice.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<SettingsStore>(m_dir->filePath(u"defaults.ini"_s));
        // The controller has no host until linkTo() is called. Tests that skip it, such as
        // noComputer(), run without any computer.
        m_controller = std::make_unique<CommandCenterController>(restingEnvironment(m_dir->path()));
        m_host = LinksHost();
        m_host.thisComputer = true;
        m_done = 0;
    }

    void cleanup()
    {
        // Users go before what they use: the controller can reach the link through the host, and
        // the link talks to the service.
        m_controller.reset();
        m_link.reset();
        m_service.reset();
    }

    void firstOpeningThenGemini()
    {
        QVERIFY(connectService());
        auto s = sheet();
        // The key field may appear only after the event loop has run, so it is awaited before the
        // sheet's text is read.
        QTRY_VERIFY(named<QLineEdit>(s.get(), u"KeyField"_s)->isVisibleTo(s.get()));
        auto *providers = named<ui::SegmentSwitch>(s.get(), u"ProviderSwitch"_s);
        QCOMPARE(providers->selection().toString(), u"openai"_s);
        const QString first = shownText(s.get());
        QVERIFY(first.contains(u"Choose who answers in Command Center."_s));
        QVERIFY(first.contains(u"one of OpenAI\u2019s realtime models"_s));
        QVERIFY(first.contains(u"What goes to OpenAI"_s));
        // While OpenAI is selected, no visible label may name the other company.
        QVERIFY(!first.contains(u"Google"_s));
        auto *models = named<ui::SegmentSwitch>(s.get(), u"ModelSwitch"_s);
        QVERIFY(models->isVisibleTo(s.get()));
        QCOMPARE(models->segments().size(), 2);
        QCOMPARE(models->segments()[0]->option().title, u"2.1"_s);
        QCOMPARE(models->segments()[1]->option().title, u"2.1 mini"_s);
        QCOMPARE(models->selection().toString(), VoiceModels::rawValue(VoiceModel::full));
        QCOMPARE(named<QLineEdit>(s.get(), u"KeyField"_s)->placeholderText(), u"OpenAI API key"_s);
        QCOMPARE(named<QLineEdit>(s.get(), u"KeyField"_s)->echoMode(), QLineEdit::Password);

        // Typing has to reach the model through the field; the switch of provider below then has
        // to empty both.
        QTest::keyClicks(named<QLineEdit>(s.get(), u"KeyField"_s), u"sk-typed"_s);
        QCOMPARE(s->model()->keyInput(), u"sk-typed"_s);
        clickSegment(providers, u"Gemini"_s);
        // Polled because the sheet may refresh after the click. Once the new placeholder is there,
        // the other texts are read without waiting.
        QTRY_COMPARE(named<QLineEdit>(s.get(), u"KeyField"_s)->placeholderText(), u"Gemini API key"_s);
        QCOMPARE(named<QLineEdit>(s.get(), u"KeyField"_s)->text(), QString());
        const QString gemini = shownText(s.get());
        // The invitation to choose belongs to the first opening and disappears once a provider has
        // been picked.
        QVERIFY(!gemini.contains(u"Choose who answers in Command Center."_s));
        QVERIFY(gemini.contains(u"What goes to Google"_s));
        QVERIFY(gemini.contains(u"one of Google\u2019s realtime models"_s));
        QVERIFY(gemini.contains(u"Google bills the microphone\u2019s audio"_s));
        QVERIFY(gemini.contains(u"Gemini 3.8 Live is the one model Google has for this."_s));
        // With a single model there is nothing to switch between, so a label with its name takes
        // the place of the switch.
        QVERIFY(!models->isVisibleTo(s.get()));
        QCOMPARE(named<QLabel>(s.get(), u"ModelName"_s)->text(), u"Gemini 3.8 Live"_s);
        // The choice is stored on the click itself; Done hasn't been pressed.
        QCOMPARE(VoiceConfig::load(*m_defaults).provider, std::optional<VoiceProvider>(VoiceProvider::gemini));

        // A new opening starts from the stored choices.
        auto again = sheet();
        QCOMPARE(named<ui::SegmentSwitch>(again.get(), u"ProviderSwitch"_s)->selection().toString(), u"gemini"_s);
    }

    void demo()
    {
        // demo is a local and is destroyed before cleanup() runs, which is why the test ends by
        // emptying the host.
        std::unique_ptr<MacLink> demo(demoLink(PairedDaemon {}, {}, std::nullopt));
        linkTo(demo.get());
        auto s = sheet();
        QVERIFY(s->isDemo());
        QVERIFY(shownText(s.get()).contains(u"This is the demo: its conversation is a sample and needs no key."_s));
        QVERIFY(!named<QLineEdit>(s.get(), u"KeyField"_s)->isVisibleTo(s.get()));
        QVERIFY(!named<QPushButton>(s.get(), u"DeleteTranscript"_s)->isEnabled());
        auto *models = named<ui::SegmentSwitch>(s.get(), u"ModelSwitch"_s);
        clickSegment(models, u"2.1 mini"_s);
        // The demo needs no key, yet a choice of model is still stored.
        QTRY_COMPARE(VoiceConfig::load(*m_defaults).models.at(VoiceProvider::openAI), VoiceModel::mini);
        QTest::mouseClick(named<QPushButton>(s.get(), u"Done"_s), Qt::LeftButton);
        QCOMPARE(m_done, 1);
        // Takes the demo link away from the controller before the local that owns it goes out of
        // scope.
        m_host.shown.clear();
        m_controller->setHost(&m_host, {});
    }

    void noComputer()
    {
        auto s = sheet();
        QTRY_COMPARE(named<QLabel>(s.get(), u"KeyProblem"_s)->text(), u"Pair a computer first: your API key is kept there."_s);
        auto *field = named<QLineEdit>(s.get(), u"KeyField"_s);
        // The key itself is well formed, so only the lack of a computer can keep Connect disabled.
        QTest::keyClicks(field, u"sk-anything-1234"_s);
        QVERIFY(!named<QPushButton>(s.get(), u"Connect"_s)->isEnabled());
        // Return must neither start a check nor close the sheet, even though Connect can't run.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!s->model()->isChecking());
        QCOMPARE(m_done, 0);
    }

    // The same path runs twice because the sheet names the place where the key is kept: "this
    // computer" in one row, the paired computer's name in the other.
    void connectRefusedThenAcceptedThenForgotten_data()
    {
        QTest::addColumn<bool>("paired");
        QTest::newRow("this computer") << false;
        QTest::newRow("a paired computer") << true;
    }

    void connectRefusedThenAcceptedThenForgotten()
    {
        QFETCH(bool, paired);
        QVERIFY(connectService());
        // Set before the sheet is built, so its first texts already name the right place.
        m_host.thisComputer = !paired;
        const QString place = paired ? m_link->daemon().name : u"this computer"_s;
        QVERIFY(!place.isEmpty());
        auto s = sheet();
        auto *field = named<QLineEdit>(s.get(), u"KeyField"_s);
        QTRY_VERIFY(field->isVisibleTo(s.get()));
        QVERIFY(!named<QLabel>(s.get(), u"KeyProblem"_s)->isVisibleTo(s.get()));
        QVERIFY(shownText(s.get()).contains(u"kept with Quorvel on "_s + place + u" for your phones too"_s));
        QVERIFY(shownText(s.get()).contains(u"The key stays on "_s + place + u", in a file"_s));

        // The bare prefix with spaces around it holds no key, so Connect stays disabled.
        QTest::keyClicks(field, u"  bearer  "_s);
        QVERIFY(!named<QPushButton>(s.get(), u"Connect"_s)->isEnabled());
        // clear() emits textChanged but not textEdited, so the model is emptied by its own call
        // and the test doesn't depend on which signal the sheet follows.
        field->clear();
        s->model()->setKeyInput({});
        QTest::keyClicks(field, u"bad-key-0000"_s);
        QTRY_VERIFY(named<QPushButton>(s.get(), u"Connect"_s)->isEnabled());
        QTest::mouseClick(named<QPushButton>(s.get(), u"Connect"_s), Qt::LeftButton);
        // The check has to begin within the click, before any event is processed.
        QVERIFY(s->model()->isChecking());
        // During a check the sheet can't be closed with Done and the provider can't be changed, so
        // the answer still belongs to the key and provider that were sent.
        QTRY_VERIFY(!named<QPushButton>(s.get(), u"Done"_s)->isEnabled());
        QVERIFY(!named<ui::SegmentSwitch>(s.get(), u"ProviderSwitch"_s)->isEnabled());
        waitChecked(s.get());
        QTRY_VERIFY(named<QLabel>(s.get(), u"KeyProblem"_s)->isVisibleTo(s.get()));
        QVERIFY(!named<QLabel>(s.get(), u"KeyProblem"_s)->text().isEmpty());
        // The refused key stays in the field for correction, and Done works again.
        QCOMPARE(field->text(), u"bad-key-0000"_s);
        QVERIFY(named<QPushButton>(s.get(), u"Done"_s)->isEnabled());

        // Return in the field runs Connect, not Done.
        field->clear();
        s->model()->setKeyInput({});
        QTest::keyClicks(field, u"Bearer sk-good-1234"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(s->model()->isChecking());
        waitChecked(s.get());
        QCOMPARE(m_done, 0);
        // After acceptance the hint replaces the field, and the typed key is gone from the field's
        // text.
        QTRY_VERIFY(named<QLabel>(s.get(), u"KeyHint"_s)->isVisibleTo(s.get()));
        QVERIFY(!field->isVisibleTo(s.get()));
        QCOMPARE(field->text(), QString());
        const QString hint = named<QLabel>(s.get(), u"KeyHint"_s)->text();
        // The expected name is built from the hint's own last four characters, so this compares
        // the two descriptions of the key with each other, not with what was typed.
        QCOMPARE(named<QLabel>(s.get(), u"KeyHint"_s)->accessibleName(), u"Key ending in "_s + hint.right(4));
        const QString connected = shownText(s.get());
        QVERIFY(connected.contains(u"Connected"_s));
        QVERIFY(!connected.contains(u"Choose who answers in Command Center."_s));
        QVERIFY(connected.contains(u"Kept with Quorvel on "_s + place));
        QVERIFY(connected.contains(u"use it through "_s + place + u" and never hold it."_s));
        QTRY_VERIFY(m_controller->hasKey());

        // The kit's destructive capsule, not the desktop's button.
        QVERIFY(qobject_cast<ui::CapsuleButton *>(named<QPushButton>(s.get(), u"ForgetKey"_s)));
        QCOMPARE(qobject_cast<ui::CapsuleButton *>(named<QPushButton>(s.get(), u"ForgetKey"_s))->buttonStyle().kind, ui::CapsuleButtonStyle::Kind::destructive);
        QTest::mouseClick(named<QPushButton>(s.get(), u"ForgetKey"_s), Qt::LeftButton);
        // The field coming back shows that the sheet has noticed the removal; the controller is
        // polled separately because it may learn of it at another moment.
        QTRY_VERIFY_WITH_TIMEOUT(field->isVisibleTo(s.get()), 15000);
        QTRY_VERIFY(!m_controller->hasKey());
        QCOMPARE(s->model()->error(), std::nullopt);
    }

    // The rows differ in whether the service announces "talk", on which the section for typing
    // depends.
    void typingSection_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("typed thread offered") << true;
        QTest::newRow("not offered") << false;
    }

    void typingSection()
    {
        QFETCH(bool, offered);
        QJsonObject overrides {{u"voice"_s, 1}};
        if (offered)
            overrides.insert(u"talk"_s, 1);
        m_link = connectToNewService(m_service, &m_clock, overrides);
        QVERIFY(m_link);
        // Only the offered row has an answer to wait for. In the other row the section must simply
        // stay hidden after the pending events are handled.
        if (offered)
            QTRY_VERIFY(m_link->client<MacCommandCenterThread>()->isOffered());
        linkTo(m_link.get());
        auto s = sheet();
        QCoreApplication::processEvents();
        // The kit's picker: a capsule that opens a menu of the talking agents.
        auto *picker = named<ui::MenuPicker>(s.get(), u"AnsweredBy"_s);
        QVERIFY(picker);
        QCOMPARE(picker->isVisibleTo(s.get()), offered);
        if (!offered)
            return;
        QVERIFY(shownText(s.get()).contains(u"answered by this agent on "_s + m_link->daemon().name + u", with Quorvel"_s));
        const auto kinds = m_link->agents().talkingKinds();
        // The picker is enabled only when some agent can talk. With none it still shows "claude",
        // and the test ends there because there is nothing to choose.
        QCOMPARE(picker->isEnabled(), !kinds.empty());
        if (kinds.empty()) {
            QCOMPARE(picker->currentData().toString(), u"claude"_s);
            return;
        }
        // Until the thread names an agent, the picker is expected to show the first talking kind.
        const AgentKind shown = m_link->client<MacCommandCenterThread>()->agent().value_or(kinds.front());
        QCOMPARE(picker->currentData().toString(), shown.rawValue);
        QCOMPARE(picker->text(), m_link->agents().name(shown));
        // Chosen with the pointer from its menu, as a person chooses.
        QTest::mouseClick(picker, Qt::LeftButton);
        QMenu *menu = nullptr;
        // The macro repeats the whole expression, so menu is fetched again on each try until the
        // opened menu is visible.
        QTRY_VERIFY((menu = picker->openMenu()) && menu->isVisible());
        // Equal counts let one index serve both lists. With three items, last is 2 and must name
        // the same agent in the menu and the picker.
        QCOMPARE(menu->actions().size(), picker->count());
        const int last = picker->count() - 1;
        QAction *entry = menu->actions().at(last);
        QCOMPARE(entry->text(), picker->itemText(last));
        // actionGeometry() is in the menu's own coordinates, which is what mouseClick expects.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        // The choice is complete only when the thread reports it. The empty AgentKind stands for
        // "none yet" and keeps the comparison valid while polling.
        QTRY_COMPARE(m_link->client<MacCommandCenterThread>()->agent().value_or(AgentKind {}).rawValue, picker->itemData(last).toString());
        QTRY_VERIFY(!picker->openMenu());
        QCOMPARE(picker->text(), picker->itemText(last));
    }

    void deleteTranscript()
    {
        // Two day files of the spoken transcript, written as the store keeps them.
        const QString talk = QDir(m_dir->path()).filePath(u"Talk"_s);
        // The folder lies under the path given to the controller's environment in init(), so the
        // controller and the test look at the same files.
        QVERIFY(QDir().mkpath(talk));
        for (const char *day : {"2026-12-16.json", "2026-12-17.json"}) {
            QFile f(QDir(talk).filePath(QString::fromLatin1(day)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"entries":[],"dollars":0.5})");
        }
        auto s = sheet();
        QTest::mouseClick(named<QPushButton>(s.get(), u"DeleteTranscript"_s), Qt::LeftButton);
        // The click returns while the question is still open, so the test can go on to read it.
        // QPointer turns null when the box is deleted, which is how its closing is noticed below.
        QPointer<QMessageBox> box = s->deleteConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Delete the transcript?"_s);
        QCOMPARE(box->informativeText(), u"Everything said in Command Center on this computer, and the daily totals, are removed. Your provider\u2019s own records are not."_s);
        box->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(!box);
        // Cancel must leave both day files in place.
        QCOMPARE(QDir(talk).entryList(QDir::Files).size(), 2);

        QTest::mouseClick(named<QPushButton>(s.get(), u"DeleteTranscript"_s), Qt::LeftButton);
        box = s->deleteConfirmation();
        QVERIFY(box);
        // This button is found by its object name, unlike Cancel, which is a standard button of
        // the box.
        box->findChild<QPushButton *>(u"Delete"_s)->click();
        QTRY_VERIFY(!box);
        // Removing the folder and merely emptying it both count as deleted.
        QVERIFY(!QDir(talk).exists() || QDir(talk).entryList(QDir::Files).isEmpty());
        // The controller's own copy has to be emptied along with the files.
        QVERIFY(m_controller->transcript().days.empty());
    }
};

// The sheet is made of widgets, so this test needs the full application object.
QTEST_MAIN(TestCommandCenterSheet)
#include "test_command_center_sheet.moc"
