// The search palette on the whole application against the stand-in service, driven by key
// events: the field has the keyboard, the arrows clamp, Tab moves only while the scopes show,
// Return opens a session, Ctrl+Return resumes a conversation without a live session, a folder
// row names its session past the live one, and Escape closes.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/TerminalsController.h"

#include "Features/Search/Views/SearchPalette.h"
#include "Features/Search/Views/SearchRow.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Link/MacLink.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>

using namespace quorvel;
using namespace quorvel::test;

class TestSearchPalette : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The palette on screen that is not fading out.
    static SearchPalette *shownPalette(const RunningApp &running)
    {
        for (SearchPalette *p : running.window()->findChildren<SearchPalette *>())
            if (p->isVisible() && !p->testAttribute(Qt::WA_TransparentForMouseEvents))
                return p;
        return nullptr;
    }

    // Opens a new palette once the last one has left.
    static SearchPalette *openPalette(RunningApp &running)
    {
        if (!QTest::qWaitFor([&] { return !shownPalette(running); }, 5000))
            return nullptr;
        running.state()->presentation().setSearching(true);
        SearchPalette *palette = nullptr;
        if (!QTest::qWaitFor([&] {
                palette = shownPalette(running);
                return palette && QApplication::focusWidget() == palette->field();
            }, 5000))
            return nullptr;
        return palette;
    }

    static QString selectedId(const SearchPalette *palette)
    {
        const std::optional<SearchResults::Item> item = palette->selectedItem();
        return item ? item->id() : QStringLiteral("none");
    }

    static QStringList createFrames(const RunningApp &running)
    {
        QStringList out;
        for (const QJsonValue &v : running.receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) == QLatin1String("session.create"))
                out << f.value(QLatin1String("name")).toString() + QLatin1Char('@') + f.value(QLatin1String("cwd")).toString()
                        + QLatin1Char('^') + f.value(QLatin1String("resume")).toString();
        }
        return out;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void keysOpenResumeAndStart()
    {
        RunningApp running(m_dir->path());
        QJsonObject proj = standinSession(QStringLiteral("qv-proj"), QStringLiteral("working"));
        proj.insert(QStringLiteral("cwd"), QStringLiteral("/srv/proj"));
        const QJsonObject conversation {{QStringLiteral("id"), QStringLiteral("conv-1")}, {QStringLiteral("cwd"), QStringLiteral("/srv/old")},
            {QStringLiteral("title"), QStringLiteral("Crème rollout")}, {QStringLiteral("updatedAt"), QStringLiteral("2026-01-01T09:00:00.000Z")}};
        QVERIFY(running.start({proj, standinSession(QStringLiteral("beta"), QStringLiteral("idle")),
                                  standinSession(QStringLiteral("gamma"), QStringLiteral("waiting"))},
            std::nullopt, {{QStringLiteral("launcher"), QJsonObject {{QStringLiteral("conversations"), QJsonArray {conversation}}}}}));
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        MacLink *link = running.state()->links().localLink();
        link->loadConversations();
        QTRY_VERIFY(link->resumableConversations() && link->resumableConversations()->size() == 1);

        // Opening focuses the field: empty query, All, first row, no chips.
        QPointer<SearchPalette> palette = openPalette(running);
        QVERIFY(palette);
        QWidget *field = palette->field();
        QCOMPARE(palette->query(), QString());
        QCOMPARE(palette->scope(), SearchResults::Scope::all);
        QVERIFY(!palette->scopeChips().first()->isVisible());
        QVERIFY(!palette->footerHints().contains(QStringLiteral("\u21E5 Filter")));
        const int rows = int(palette->flatItems().size());
        QVERIFY(rows > 2);
        QVERIFY(palette->rows().first()->isSelected());

        // The arrows clamp at both ends.
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(palette->storedSelection(), 0);
        for (int i = 0; i < rows + 3; ++i)
            QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(palette->storedSelection(), rows - 1);
        QVERIFY(palette->rows().last()->isSelected());
        // Tab without a term is swallowed and moves nothing.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(palette->scope(), SearchResults::Scope::all);
        QCOMPARE(QApplication::focusWidget(), field);

        // A term shows the chips; Tab and Shift+Tab move through them and reset the highlight.
        QTest::keyClicks(field, QStringLiteral("e"));
        QCOMPARE(palette->storedSelection(), 0);
        QVERIFY(palette->scopeChips().first()->isVisible());
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(palette->scope(), SearchResults::Scope::sessions);
        QCOMPARE(palette->storedSelection(), 0);
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(palette->scope(), SearchResults::Scope::actions);
        // An action query hides the chips; Tab then changes nothing and the scope stays.
        field->setFocus();
        static_cast<QLineEdit *>(field)->clear();
        QTest::keyClicks(field, QStringLiteral(">"));
        QVERIFY(!palette->scopeChips().first()->isVisible());
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(palette->scope(), SearchResults::Scope::actions);

        // Escape closes whatever the query holds.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!running.state()->presentation().isSearching());

        // Return opens a session.
        palette = openPalette(running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("beta"));
        QCOMPARE(palette->query(), QStringLiteral("beta"));
        QCOMPARE(palette->scope(), SearchResults::Scope::all);
        QCOMPARE(selectedId(palette), QStringLiteral("s:beta"));
        QCOMPARE(palette->rows().first()->verb(), QStringLiteral("Go to"));
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QVERIFY(!running.state()->presentation().isSearching());
        QCOMPARE(running.state()->selection().selection(), QStringLiteral("beta"));

        // Ctrl+Return on a conversation without a live session resumes it, found without its accent.
        running.forgetFrames();
        palette = openPalette(running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("creme"));
        QCOMPARE(selectedId(palette), QStringLiteral("c:conv-1"));
        QCOMPARE(palette->rows().first()->verb(), QStringLiteral("Show"));
        QVERIFY(palette->footerHints().contains(QStringLiteral("Ctrl+\u21A9 Resume")));
        QTest::keyClick(palette->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(createFrames(running), QStringList {QStringLiteral("Crème rollout@/srv/old^conv-1")});

        // A folder row started while its first session is alive gets a "-2" name.
        QTRY_VERIFY(!running.state()->presentation().isSearching());
        running.forgetFrames();
        palette = openPalette(running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("proj"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(palette->field(), Qt::Key_Tab);
        QCOMPARE(palette->scope(), SearchResults::Scope::folders);
        QCOMPARE(selectedId(palette), QStringLiteral("f:/srv/proj"));
        QCOMPARE(palette->rows().first()->verb(), QStringLiteral("New session here"));
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QTRY_COMPARE(createFrames(running), QStringList {QStringLiteral("proj-2@/srv/proj^")});
        QTRY_COMPARE(running.state()->selection().selection(), QStringLiteral("qv-proj-2"));
    }

    // The view-mode row flips the stored mode between activity and terminal; it has no keys.
    // A working session's row shows the design word of its turn in place of "Working".
    void viewModeRowAndDesignWord()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("busy"), QStringLiteral("working"))}));
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        sessionViewMode::write(SessionViewMode::activity);

        QPointer<SearchPalette> palette = openPalette(running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("> show term"));
        QCOMPARE(selectedId(palette), QStringLiteral("a:viewMode"));
        QCOMPARE(palette->selectedItem()->title(), QStringLiteral("Show Terminal"));
        QVERIFY(!palette->selectedItem()->command()->keys);
        QTest::keyClick(palette->field(), Qt::Key_Return);
        QTRY_COMPARE(sessionViewMode::read(), SessionViewMode::terminal);

        palette = openPalette(running);
        QVERIFY(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("> show a"));
        QCOMPARE(palette->selectedItem()->title(), QStringLiteral("Show Activity"));
        QTest::keyClick(palette->field(), Qt::Key_Escape);

        const Session busy = *running.state()->links().localLink()->session(QStringLiteral("busy"));
        QCOMPARE(SearchRow::statusWords({SearchResults::SessionItem {std::make_shared<const Session>(busy)}}, QDateTime::currentDateTimeUtc(),
                     QStringLiteral("Designing"))->text, QStringLiteral("Designing"));
        QCOMPARE(SearchRow::statusWords({SearchResults::SessionItem {std::make_shared<const Session>(busy)}}, QDateTime::currentDateTimeUtc())
                     ->text, busy.statusLabel(false));
    }

    // The palette's "Needs you" lists what waits for the person: an open prompt or a question
    // the agent asks, not a finished turn nor a toolbox terminal's shell.
    void needsYouListsWhatWaitsForTheAnswer()
    {
        RunningApp running(m_dir->path());
        QJsonObject answer = standinSession(QStringLiteral("answer"), QStringLiteral("waiting"), QStringLiteral("g"));
        answer.insert(QStringLiteral("waitingFor"), QStringLiteral("answer"));
        QJsonObject finished = standinSession(QStringLiteral("finished"), QStringLiteral("waiting"), QStringLiteral("g"));
        finished.insert(QStringLiteral("waitingFor"), QStringLiteral("done"));
        const QJsonObject asks {{QStringLiteral("session"), standinSession(QStringLiteral("asks"), QStringLiteral("idle"), QStringLiteral("g"))},
                                {QStringLiteral("prompts"), QJsonArray {QJsonObject {{QStringLiteral("promptId"), QStringLiteral("p1")},
                                                                                     {QStringLiteral("since"), QStringLiteral("now-1m")},
                                                                                     {QStringLiteral("kind"), QStringLiteral("permission")},
                                                                                     {QStringLiteral("tool"), QStringLiteral("Bash")},
                                                                                     {QStringLiteral("detail"), QStringLiteral("make")}}}}};
        QVERIFY(running.start({answer, finished, asks, standinSession(QStringLiteral("idler"), QStringLiteral("idle"), QStringLiteral("g"))}));
        running.window()->resize(1200, 800);
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        MacLink *link = running.state()->links().localLink();
        QTRY_VERIFY(link->prompts().prompt(QStringLiteral("asks")));
        // A toolbox terminal beside them: its shell is a session that has done nothing for you.
        running.state()->selection().setSelection(QStringLiteral("idler"));
        QAction *terminal = nullptr;
        QTRY_VERIFY((terminal = running.menuItem(QStringLiteral("New Terminal"))) && terminal->isEnabled());
        terminal->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(link->sessions().size() == 5, 15000);
        QString shell;
        for (const Session &s : link->sessions())
            if (s.agent == AgentKind::shell())
                shell = s.id;
        QVERIFY(!shell.isEmpty());
        QTRY_VERIFY(!running.state()->terminals()->terminalSessionIds().empty());
        // The toolbox opens with the terminal after the session is made, and the terminal takes the
        // keyboard as it comes on screen: only after that does a click elsewhere keep it.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget()->inherits("quorvel::TerminalView")
                                     && qobject_cast<ToolboxLiveTerminal *>(QApplication::focusWidget()->parentWidget()),
                                 15000);

        // The keyboard back from the terminal (which keeps Ctrl+K for itself) to the sidebar.
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        SidebarRowButton *row = nullptr;
        for (SidebarRowButton *r : running.window()->findChildren<SidebarRowButton *>())
            if (r->isVisible() && r->session().id == QLatin1String("idler"))
                row = r;
        QVERIFY(row);
        QTest::mouseClick(running.window()->windowHandle(), Qt::LeftButton, {}, row->mapTo(running.window(), QPoint(30, 12)));
        QTRY_VERIFY(QApplication::focusWidget() && !QApplication::focusWidget()->inherits("quorvel::TerminalView"));
        QTest::keyClick(running.window()->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        SearchPalette *palette = nullptr;
        QTRY_VERIFY((palette = shownPalette(running)));
        const auto sectionIds = [&](const QString &title) {
            QStringList ids;
            for (const SearchResults::Section &section : palette->currentSections())
                if (section.title == title)
                    for (const SearchResults::Item &item : section.items)
                        ids << item.id();
            return ids;
        };
        QStringList needsYou = sectionIds(QStringLiteral("Needs you"));
        needsYou.sort();
        QCOMPARE(needsYou, QStringList({QStringLiteral("s:answer"), QStringLiteral("s:asks")}));
        QVERIFY(sectionIds(QStringLiteral("Recent")).contains(QStringLiteral("s:finished")));
        for (const QString &title : {QStringLiteral("Needs you"), QStringLiteral("Recent")})
            QVERIFY2(!sectionIds(title).contains(QStringLiteral("s:") + shell), qPrintable(title));
        // What the rows show is what the sections hold.
        QTRY_COMPARE(palette->rows().size(), qsizetype(palette->flatItems().size()));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
    }

    // Both appearances, with the scopes showing; the card wears the raised colour of each.
    void screenshots()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("alpha"), QStringLiteral("working")),
            standinSession(QStringLiteral("beta"), QStringLiteral("waiting")), standinSession(QStringLiteral("delta"), QStringLiteral("idle"))}));
        running.window()->resize(1100, 760);
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QPointer<SearchPalette> palette = openPalette(running);
            QVERIFY(palette);
            QTest::keyClicks(palette->field(), QStringLiteral("a"));
            QTest::keyClick(palette->field(), Qt::Key_Down);
            // Past the fade-in.
            QTRY_VERIFY(!palette->graphicsEffect());
            const QImage card = palette->card()->grab().toImage();
            QCOMPARE(card.pixelColor(card.width() / 2, 3).rgb(), ui::Palette::raised.resolve(scheme).rgb());
            saveArtifact(running.window(), scheme == ui::ColorScheme::light ? QStringLiteral("search-palette-light") : QStringLiteral("search-palette-dark"));
            QTest::keyClick(palette->field(), Qt::Key_Escape);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    // With the sample's many rows the list is taller than the palette shows: every time it
    // opens, or its query returns to empty, its first heading stands at the top of the list's
    // viewport and its first row whole below it, at the default and at the smallest window.
    void opensAtTheTopOfItsList_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("default") << QSize(1200, 800);
        QTest::newRow("minimum") << QSize(980, 620);
    }
    void opensAtTheTopOfItsList()
    {
        QFETCH(QSize, windowSize);
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject sample = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray sessions = sample.take(QStringLiteral("sessions")).toArray();
        RunningApp running(m_dir->path());
        QVERIFY(running.start(sessions, std::nullopt, sample));
        QWidget *window = running.window();
        window->resize(windowSize);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(running.state()->links().localLink()->resumableConversations().has_value());
        // The menus are rebuilt as the state changes: the key, not the action, is kept.
        QKeySequence searchKey;
        for (QAction *a : window->findChildren<QAction *>())
            if (a->text() == QStringLiteral("Search\u2026") && !a->shortcut().isEmpty())
                searchKey = a->shortcut();
        QVERIFY(!searchKey.isEmpty());

        const auto checkTop = [&](SearchPalette *palette, const char *when) {
            auto *scroll = palette->findChild<QScrollArea *>();
            QVERIFY(scroll && scroll->widget());
            QLabel *heading = nullptr;
            QTRY_VERIFY((heading = scroll->widget()->findChild<QLabel *>()));
            // Taller than its room, or there is nothing to scroll.
            QVERIFY2(scroll->verticalScrollBar()->maximum() > 0, when);
            const QRect inViewport(heading->mapTo(scroll->viewport(), QPoint(0, 0)), heading->size());
            QVERIFY2(inViewport.top() == 0, qPrintable(QStringLiteral("%1: first heading at %2").arg(QLatin1String(when)).arg(inViewport.top())));
            QList<SearchRow *> rows = palette->rows();
            QVERIFY(!rows.isEmpty());
            const QRect firstRow(rows.first()->mapTo(scroll->viewport(), QPoint(0, 0)), rows.first()->size());
            QVERIFY2(scroll->viewport()->rect().contains(firstRow), when);
        };
        const auto openByKey = [&]() -> SearchPalette * {
            if (!QTest::qWaitFor([&] { return !shownPalette(running); }, 5000))
                return nullptr;
            QTest::keySequence(window, searchKey);
            SearchPalette *palette = nullptr;
            QTest::qWaitFor([&] {
                palette = shownPalette(running);
                return palette && QApplication::focusWidget() == palette->field() && !palette->graphicsEffect();
            }, 5000);
            return palette;
        };

        QPointer<SearchPalette> palette = openByKey();
        QVERIFY(palette);
        checkTop(palette, "first open");
        if (QTest::currentTestFailed())
            return;
        // Scrolled to the end and closed, then opened again.
        palette->findChild<QScrollArea *>()->verticalScrollBar()->setValue(palette->findChild<QScrollArea *>()->verticalScrollBar()->maximum());
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        palette = openByKey();
        QVERIFY(palette);
        checkTop(palette, "second open");
        if (QTest::currentTestFailed())
            return;
        // A query typed and cleared.
        QTest::keyClicks(palette->field(), QStringLiteral("web"));
        QTest::keyClick(palette->field(), Qt::Key_Backspace);
        QTest::keyClick(palette->field(), Qt::Key_Backspace);
        QTest::keyClick(palette->field(), Qt::Key_Backspace);
        QCOMPARE(palette->field()->text(), QString());
        checkTop(palette, "query cleared");
        if (QTest::currentTestFailed())
            return;
        saveArtifact(window, QStringLiteral("search-palette-sample-%1x%2").arg(windowSize.width()).arg(windowSize.height()));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
    }
};

QTEST_MAIN(TestSearchPalette)
#include "test_search_palette.moc"
