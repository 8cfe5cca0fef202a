// Command suggestions: the request text, the cleaning of answers (also of answers holding
// control characters) and reading what is typed, as tables; the suggester against the
// stand-in `claude` program (what it is given, the time limit, cancellation, no program);
// and the ghost over a terminal view: shown after a quiet moment, shrinking as the person
// types, typed by Tab, gone on Escape and when the typing leaves it; screenshots.

#include "Features/System/Model/SettingsStore.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Terminal/Model/CommandSuggester.h"
#include "Features/Terminal/Model/TerminalTheme.h"
#include "Features/Terminal/Views/TerminalSuggestions.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "UI/Appearance.h"
#include "tests/support/TestArtifacts.h"
#include "TerminalPicture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {

// Checks command suggestions in three layers: the text functions through tables, the request
// through a copied claude program, and the ghost through a TerminalView with no shell behind it.
// Tests steer the program with files beside it (answer, sleep, exit) and read the files it leaves
// (runs, args, env, input). init() installs the program afresh and removes those files, so a test
// writes its own afterwards. In the view tests, feed() plays the shell's output and m_now plays
// the clock. kNone stands for an absent result in the tables, apart from "", which is a real one.
const QString kNone = QStringLiteral("<none>");

QString home()
{
    return QDir::homePath();
}

QString programDir()
{
    return home() + QStringLiteral("/.local/bin");
}

// A file that is not there reads as an empty string, so an empty runs means that the program left
// no record of a start.
QString readFile(const QString &name)
{
    QFile f(programDir() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(programDir() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void install()
{
    QDir().mkpath(programDir());
    // QFile::copy does not overwrite, so the old copy goes first.
    QFile::remove(programDir() + QStringLiteral("/claude"));
    QVERIFY(QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/claudestandin/claude"), programDir() + QStringLiteral("/claude")));
    QFile(programDir() + QStringLiteral("/claude")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // What an earlier test ordered or recorded must not carry over: a leftover exit file would
    // turn later answers into none.
    for (const char *name : {"answer", "sleep", "exit", "runs", "args", "env", "input"})
        QFile::remove(programDir() + QLatin1Char('/') + QLatin1String(name));
}

// The program's answer to one request; `limit` is the request's own time limit.
std::optional<QString> ask(const QString &prompt, int ms = 20000, std::optional<std::chrono::milliseconds> limit = std::nullopt)
{
    // The usual entry is used unless a limit is given; the request has no parent, so both ways out
    // of this function delete it.
    auto *request = limit ? new SuggestionRequest(prompt, *limit, nullptr) : ClaudeSuggester::ask(prompt, nullptr);
    QSignalSpy spy(request, &SuggestionRequest::answered);
    if (!spy.wait(ms)) {
        delete request;
        // A text instead of an empty optional, so a request that never reports back is not
        // mistaken for one that answered with nothing.
        return QStringLiteral("<no answer>");
    }
    const auto answer = spy.first().first().value<std::optional<QString>>();
    delete request;
    return answer;
}

} // namespace

class TestSuggestions : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so cleanup() clears this pointer along with the window.
    TerminalView *m_view = nullptr;
    // Bytes the view wanted to send to a shell; nothing echoes them, so tests feed the echo
    // themselves.
    QByteArray m_typed;
    qint64 m_now = 1000;

    TerminalSuggestions *makeSuggestions(const TerminalTheme &theme = TerminalTheme::dark())
    {
        // Assigning a new window destroys the former one with its children, the old view among
        // them, so this may be called again within one test, as screenshots() does.
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 200);
        m_view = new TerminalView(m_window.get());
        m_view->setGeometry(0, 0, 640, 200);
        TerminalColors colors = m_view->colors();
        colors.background = TerminalTheme::color(theme.backgroundHex);
        colors.foreground = TerminalTheme::color(theme.textHex);
        m_view->setColors(colors);
        m_typed.clear();
        connect(m_view, &TerminalView::typed, this, [this](const QByteArray &b) { m_typed += b; });
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // The ghost is hidden while focus is elsewhere, so a window that does not become active
        // makes the result null, and callers must check it.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return nullptr;
        m_view->setFocus();
        auto *s = new TerminalSuggestions(m_view, [] { return std::optional<QString>(QStringLiteral("~/web")); }, &ClaudeSuggester::ask, theme, m_window.get());
        // With the clock replaced, the quiet moment passes by adding to m_now instead of sleeping.
        s->now = [this] { return m_now; };
        return s;
    }
    // One tick, then a quiet moment, then another.
    void settle(TerminalSuggestions *s)
    {
        s->tick();
        // Only the injected clock moves here, so the program's answer, which takes real time,
        // still has to be waited for by the caller.
        m_now += 400;
        s->tick();
    }

private slots:
    void init()
    {
        // A search that found no program is remembered, as noProgram() shows, so it is forgotten
        // before each test.
        ClaudeSuggester::forgetForTests();
        install();
        SettingsStore::standard()->remove(settings::terminalSuggestions.key());
    }
    void cleanup()
    {
        m_window.reset();
        m_view = nullptr;
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("backticks") << "`git status`" << "" << "git status";
        QTest::newRow("dollar prompt") << "$ ls -la" << "" << "ls -la";
        QTest::newRow("first line") << "\n\ngit log\nmore" << "" << "git log";
        // Empty lines are skipped but a line of spaces is not: it counts as the first line, comes
        // out blank, and the ls below it is not reached.
        QTest::newRow("first line of spaces") << "   \nls" << "" << kNone;
        QTest::newRow("blank lines only") << "\n\n" << "" << kNone;
        QTest::newRow("empty") << "" << "" << kNone;
        QTest::newRow("equal to typed") << "git" << "git" << kNone;
        QTest::newRow("does not begin with typed") << "ls" << "git" << kNone;
        // The result is the whole command, with the typed part still in front; the ghost shows
        // only what follows it.
        QTest::newRow("extends typed") << "git push" << "git" << "git push";
        QTest::newRow("parentheses") << "(no suggestion)" << "" << kNone;
        QTest::newRow("brackets") << "[empty]" << "" << kNone;
        QTest::newRow("None.") << "None." << "" << kNone;
        QTest::newRow("no good guess!") << "no good guess!" << "" << kNone;
        QTest::newRow("sorry") << "Sorry, I can't" << "" << kNone;
        QTest::newRow("i'm") << "I'm not sure" << "" << kNone;
        QTest::newRow("i") << "i think ls" << "" << kNone;
        QTest::newRow("quotes") << "\"make test\"" << "" << "make test";
        // A control character refuses the whole answer instead of being cut out, since Tab would
        // type the text into a terminal.
        QTest::newRow("escape sequence") << "ls\x1b[2J" << "" << kNone;
        QTest::newRow("DEL") << "ls\x7f" << "" << kNone;
        // U+009B is the one-character form of ESC [, so checking for ESC alone would let this
        // sequence pass.
        QTest::newRow("C1") << QStringLiteral("ls \u009b31m") << "" << kNone;
        QTest::newRow("tab inside") << "ls\t-la" << "" << kNone;
        // U+0085 is a control character too, but it ends the line first: only ls -la is looked at,
        // and the rest is dropped.
        QTest::newRow("NEL splits the line") << QStringLiteral("ls -la\u0085rm x") << "" << "ls -la";
    }
    void cleaning()
    {
        QFETCH(QString, answer);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(suggestions::clean(answer, typed).value_or(kNone), result);
    }

    void prompts()
    {
        QCOMPARE(suggestions::prompt(std::nullopt, {}, QString(), QStringLiteral("$")), QStringLiteral("Typed: \"\"\nScreen:\n$"));
        QCOMPARE(suggestions::prompt(QString(), {}, QString(), QStringLiteral("$")), QStringLiteral("Typed: \"\"\nScreen:\n$"));
        QStringList recent;
        for (int i = 0; i < 20; ++i)
            recent << QStringLiteral("c%1").arg(i);
        const QString text = suggestions::prompt(QStringLiteral("~/web"), recent, QStringLiteral("echo \"a\\b\""), QString(7000, QLatin1Char('x')) + QLatin1Char('y'));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("Folder: ~/web"));
        QCOMPARE(lines.at(1), QStringLiteral("Recent commands:"));
        QCOMPARE(lines.mid(2, 12), recent.mid(8));
        QCOMPARE(lines.at(14), QStringLiteral("Typed: \"echo \\\"a\\\\b\\\"\""));
        QCOMPARE(lines.at(15), QStringLiteral("Screen:"));
        // The tail of the screen is kept: 1001 of the 7001 characters go from the front, and the
        // closing y stays.
        QCOMPARE(lines.at(16).size(), 6000);
        QVERIFY(lines.at(16).endsWith(QLatin1Char('y')));
        QCOMPARE(suggestions::systemPrompt().size(), 869);
        QCOMPARE(suggestions::arguments().size(), 11);
    }

    void typedText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed") << "$ git st" << 2 << 8 << "git st";
        // Cursor on the anchor means nothing typed, which is an empty text and not kNone; a
        // request is made for it.
        QTest::newRow("nothing yet") << "$ " << 2 << 2 << "";
        // Text right after the cursor, here " st" after git, means the cursor is not at the end,
        // so there is no typed text to extend.
        QTest::newRow("cursor inside the text") << "$ git st" << 2 << 5 << kNone;
        // Text past a wide gap is not taken for part of the command: five blanks part gi from the
        // clock at the right.
        QTest::newRow("right-hand prompt") << "$ gi     12:00" << 2 << 4 << "gi";
        QTest::newRow("before the anchor") << "$ git" << 4 << 3 << kNone;
        QTest::newRow("row too short") << "$ " << 2 << 5 << kNone;
        // NUL stands for an empty cell, so those from column 4 on do not count as text beyond the
        // cursor.
        QTest::newRow("NUL cells") << QStringLiteral("$ ls") + QChar(0) + QChar(0) << 2 << 4 << "ls";
    }
    void typedText()
    {
        QFETCH(QString, line);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QCOMPARE(suggestions::typedText(line, from, to).value_or(kNone), typed);
    }

    // The program gets the fixed arguments, the request on standard input and the login
    // shell's environment without QUORVEL_SESSION; its output is the answer.
    void requestReachesTheProgram()
    {
        qputenv("QUORVEL_SESSION", "s-1");
        writeFile("answer", "git status\n");
        QCOMPARE(ask(QStringLiteral("Typed: \"\"\nScreen:\n$")), std::optional<QString>(QStringLiteral("git status\n")));
        qunsetenv("QUORVEL_SESSION");
        QCOMPARE(readFile("input"), QStringLiteral("Typed: \"\"\nScreen:\n$"));
        QStringList args = readFile("args").split(QLatin1Char('\n'));
        // The file ends each argument with a newline, so the split leaves an empty piece at the
        // end.
        args.removeLast();
        QCOMPARE(args, suggestions::arguments());
        QVERIFY(!readFile("env").contains(QStringLiteral("QUORVEL_SESSION=")));
        // A missing env file would satisfy the check before this one; finding PATH shows there was
        // one to read.
        QVERIFY(readFile("env").contains(QStringLiteral("PATH=")));
        // Another exit status than 0 is no answer.
        writeFile("exit", "3");
        // The answer file still holds git status, so the exit status alone makes this none.
        QCOMPARE(ask(QStringLiteral("x")), std::optional<QString>());
    }

    void timeLimit()
    {
        writeFile("sleep", "30");
        writeFile("answer", "late");
        // If the 300 ms limit did not work, ask() would return "late" or "<no answer>", neither of
        // which equals an empty optional.
        QCOMPARE(ask(QStringLiteral("x"), 20000, std::chrono::milliseconds(300)), std::optional<QString>());
    }

    void cancelling()
    {
        writeFile("sleep", "30");
        // Before the launch: the program never starts.
        auto *early = ClaudeSuggester::ask(QStringLiteral("x"), nullptr);
        QSignalSpy none(early, &SuggestionRequest::answered);
        // No event loop runs between ask() and stop(), so the launch is still ahead.
        early->stop();
        QTest::qWait(1500);
        QVERIFY(none.isEmpty());
        QVERIFY(readFile("runs").isEmpty());
        delete early;
        // After it: the program is terminated and nothing is answered.
        auto *late = ClaudeSuggester::ask(QStringLiteral("x"), nullptr);
        QSignalSpy answers(late, &SuggestionRequest::answered);
        QTRY_VERIFY_WITH_TIMEOUT(late->isRunning(), 10000);
        late->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!late->isRunning(), 5000);
        QVERIFY(answers.isEmpty());
        delete late;
    }

    void noProgram()
    {
        QFile::remove(programDir() + QStringLiteral("/claude"));
        QCOMPARE(ask(QStringLiteral("x")), std::optional<QString>());
        // Installed afterwards: still nothing until the application starts again.
        install();
        writeFile("answer", "ls");
        QCOMPARE(ask(QStringLiteral("x")), std::optional<QString>());
        QVERIFY(readFile("runs").isEmpty());
    }

    void ghostAndKeys()
    {
        writeFile("answer", "git status\n");
        TerminalSuggestions *s = makeSuggestions();
        QVERIFY(s);
        s->start();
        m_view->feed("$ ");
        settle(s);
        // A request with nothing typed, then the ghost shows the whole suggestion.
        QCOMPARE(s->asked(), std::optional<QString>(QString()));
        QTRY_COMPARE_WITH_TIMEOUT(s->shownGhost(), std::optional<QString>(QStringLiteral("git status")), 20000);
        QVERIFY(readFile("input").contains(QStringLiteral("Folder: ~/web")));
        // Typing what the suggestion begins with shrinks the ghost without a new request.
        m_view->feed("gi");
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>(QStringLiteral("t status")));
        m_now += 400;
        s->tick();
        QCOMPARE(s->asked(), std::optional<QString>(QString()));
        // Tab types exactly the rest and is not passed on.
        QTest::keyClick(m_view, Qt::Key_Tab);
        QCOMPARE(m_typed, QByteArray("t status"));
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        m_view->feed("t status");
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        // Return records the command and starts a new command line.
        m_typed.clear();
        QTest::keyClick(m_view, Qt::Key_Return);
        // The command is taken from the line as shown, gi plus t status, and recorded when Return
        // is pressed.
        QCOMPARE(s->recent(), QStringList {QStringLiteral("git status")});
        QCOMPARE(m_typed, QByteArray("\r"));
        m_view->feed("\r\n$ ");
        settle(s);
        QTRY_COMPARE_WITH_TIMEOUT(s->shownGhost(), std::optional<QString>(QStringLiteral("git status")), 20000);
        // A character that leaves the suggestion hides the ghost.
        m_view->feed("l");
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        // How a shell rubs out a character: back, a blank over it, back again. The suggestion was
        // kept, so one tick brings the ghost back.
        m_view->feed("\b \b");
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>(QStringLiteral("git status")));
        // Escape hides it for the rest of the command line and still reaches the terminal.
        m_typed.clear();
        QTest::keyClick(m_view, Qt::Key_Escape);
        QCOMPARE(m_typed, QByteArray("\x1b"));
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        // g begins the suggestion, so only the dismissal by Escape keeps the ghost away.
        m_view->feed("g");
        m_now += 400;
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        // Control with C resets it; the next command line suggests again.
        QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!s->isDismissed());
        m_view->feed("^C\r\n$ ");
        settle(s);
        QTRY_COMPARE_WITH_TIMEOUT(s->shownGhost(), std::optional<QString>(QStringLiteral("git status")), 20000);
        // Focus elsewhere hides it.
        QWidget other(m_window.get());
        other.setFocusPolicy(Qt::StrongFocus);
        // A child added to a window already on screen stays hidden until shown, and a hidden
        // widget cannot take the focus.
        other.show();
        other.setFocus();
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        m_view->setFocus();
        // The setting off: hidden at the next tick.
        SettingsStore::standard()->setBool(settings::terminalSuggestions.key(), false);
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        SettingsStore::standard()->remove(settings::terminalSuggestions.key());
        s->tick();
        // The suggestion outlasted both the lost focus and the setting, so one tick brings the
        // ghost back with no wait.
        QCOMPARE(s->shownGhost(), std::optional<QString>(QStringLiteral("git status")));
        // A full-screen program hides it.
        m_view->feed("\x1b[?1049h");
        s->tick();
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        s->stop();
    }

    // An answer holding a control character is no suggestion: nothing shows, Tab types a tab.
    void controlCharactersSuggestNothing()
    {
        writeFile("answer", "ls\x1b[2J\n");
        TerminalSuggestions *s = makeSuggestions();
        QVERIFY(s);
        s->start();
        m_view->feed("$ ");
        settle(s);
        // Without this wait the checks below would also pass before the program had run.
        QTRY_COMPARE_WITH_TIMEOUT(readFile("runs").count(QStringLiteral("run")), 1, 20000);
        QTest::qWait(500);
        s->tick();
        QCOMPARE(s->suggestion(), std::optional<QString>());
        QCOMPARE(s->shownGhost(), std::optional<QString>());
        QTest::keyClick(m_view, Qt::Key_Tab);
        QCOMPARE(m_typed, QByteArray("\t"));
        s->stop();
    }

    void screenshots()
    {
        writeFile("answer", "git commit -m \"Fix the login\"\n");
        for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const TerminalTheme &theme = TerminalTheme::forShell(scheme == ui::ColorScheme::light);
            TerminalSuggestions *s = makeSuggestions(theme);
            QVERIFY(s);
            s->start();
            m_view->feed("\x1b[32m~/web\x1b[0m $ git status\r\n\x1b[31m modified: src/login.ts\x1b[0m\r\n"
                         " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e wide \xf0\x9f\x99\x82\r\n\x1b[32m~/web\x1b[0m $ ");
            settle(s);
            m_view->feed("git c");
            s->tick();
            QTRY_VERIFY_WITH_TIMEOUT(s->shownGhost().has_value(), 20000);
            QCOMPARE(*s->shownGhost(), QStringLiteral("ommit -m \"Fix the login\""));
            {
                // The typed "git c" in the text's colour, then the ghost right after the caret in
                // the faint mix of text and ground, never as strong as typed text.
                const QImage shot = test::picture(m_window.get());
                const QColor ground = TerminalTheme::color(theme.backgroundHex);
                const QColor text = TerminalTheme::color(theme.textHex);
                // Four tenths text on six tenths ground: white on black would give a grey of 0.4.
                const QColor faint = QColor::fromRgbF(ground.redF() * 0.6 + text.redF() * 0.4, ground.greenF() * 0.6 + text.greenF() * 0.4,
                                                      ground.blueF() * 0.6 + text.blueF() * 0.4);
                const QPoint caret = m_view->cursorPosition();
                QVERIFY(test::inkedPixels(shot, m_window.get(), m_view, text, test::terminalCells(m_view, caret.y(), caret.x() - 5, 5)) >= 20);
                QWidget *ghost = s->ghost();
                QVERIFY(ghost && ghost->isVisible());
                QCOMPARE(ghost->mapTo(m_view, QPoint(0, 0)), test::terminalCells(m_view, caret.y(), caret.x()).topLeft());
                // Its first cell is the caret's, which stays drawn under it.
                const QRect after = ghost->rect().adjusted(m_view->cellSize().width(), 0, 0, 0);
                QVERIFY2(test::inkedPixels(shot, m_window.get(), ghost, faint, after) >= 40, qPrintable(faint.name()));
                QVERIFY(test::pixelsBeyond(shot, m_window.get(), ghost, faint, after) < 5);
            }
            test::saveArtifact(m_window.get(), QStringLiteral("terminal-ghost-") + (scheme == ui::ColorScheme::dark ? "dark" : "light"));
            s->stop();
        }
    }
};

QTEST_MAIN(TestSuggestions)
#include "test_suggestions.moc"
