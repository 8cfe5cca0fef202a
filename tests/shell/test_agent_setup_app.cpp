// The agent set-up card where the person meets it: the New Session sheet of the assembled
// application, against the stand-in service whose GET /agents reports Claude Code not yet
// installed. The card shows the service's command whole before anything runs; only a press of
// "Install in Terminal" runs it, in the terminal script, exactly as shown. As the service
// reports the agent installed and then signed in, the card turns to signing in and then goes.

#include "RunningApp.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"

#include "Features/Launcher/Views/AgentSetupCard.h"
#include "Features/Launcher/Views/FolderLauncher.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

namespace {

// What the service asks to run; quotes and a "$" that the terminal script must keep as they are.
const QString kInstall = u"curl -fsSL 'https://downloads.example.invalid/claude/install.sh' | sh -s -- --prefix \"$HOME/.local\""_s;
const QString kSignIn = u"claude /login"_s;

QJsonObject agent(const QString &kind, const QString &name, bool installed, std::optional<bool> signedIn)
{
    QJsonObject o {{u"kind"_s, kind}, {u"name"_s, name}, {u"installed"_s, installed},
                   {u"install"_s, kind == u"claude"_s ? kInstall : QString()}, {u"signIn"_s, kind == u"claude"_s ? kSignIn : QString()}};
    if (signedIn)
        o.insert(u"signedIn"_s, *signedIn);
    return o;
}

QJsonObject agents(bool installed, std::optional<bool> signedIn)
{
    return {{u"agents"_s, QJsonArray {agent(u"claude"_s, u"Claude Code"_s, installed, signedIn), agent(u"shell"_s, u"Shell"_s, true, std::nullopt)}}};
}

template <typename T>
T *findShown()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (T *w : top->findChildren<T *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestAgentSetupApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        ui::loadFonts();
    }

    void theCardShowsTheCommandBeforeAnythingRuns()
    {
        // A terminal of the test's own on the search path: it notes what it was asked to run.
        const QString bin = m_dir.filePath(u"bin"_s);
        QDir().mkpath(bin);
        const QString asked = m_dir.filePath(u"terminal-asked"_s);
        QFile terminal(bin + u"/x-terminal-emulator"_s);
        QVERIFY(terminal.open(QIODevice::WriteOnly));
        terminal.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + asked.toUtf8() + "'\n");
        terminal.close();
        terminal.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + path);

        QDir().mkpath(m_dir.filePath(u"app"_s));
        RunningApp running(m_dir.filePath(u"app"_s));
        QVERIFY(running.start({standinSession(u"seed"_s, u"idle"_s, u"g"_s)}, std::nullopt, {{u"launcher"_s, agents(false, std::nullopt)}}));
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));

        QAction *newSession = running.menuItem(u"New Session\u2026"_s);
        QVERIFY(newSession && newSession->isEnabled());
        newSession->trigger();
        QPointer<FolderLauncher> launcher;
        QTRY_VERIFY_WITH_TIMEOUT((launcher = findShown<FolderLauncher>()), 10000);
        QPointer<AgentSetupCard> card;
        QTRY_VERIFY_WITH_TIMEOUT((card = findShown<AgentSetupCard>()), 10000);

        // What is missing, where to run it and the command itself, whole, before any press.
        QCOMPARE(card->title(), u"You\u2019ll need Claude Code first"_s);
        QCOMPARE(card->line(), u"Run this in Terminal. We\u2019ll notice when it\u2019s ready."_s);
        QCOMPARE(card->command(), kInstall);
        QVERIFY(card->commandView()->isVisible());
        QCOMPARE(card->runButton()->text(), u"Install in Terminal"_s);
        QVERIFY(card->insteadButton()->isVisible());
        QCOMPARE(card->insteadButton()->text(), u"Use Shell"_s);
        QVERIFY(!QFile::exists(asked));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(100);
            QWidget *sheet = launcher->window();
            const QImage shot = picture(sheet);
            QVERIFY(inkedPixels(shot, sheet, card->commandView(), ui::Palette::ink.current()) > 100);
            QVERIFY(inkedPixels(shot, sheet, card->findChild<QWidget *>(u"AgentSetupTitle"_s), ui::Palette::ink.current()) > 40);
            saveArtifact(sheet, scheme == ui::ColorScheme::light ? u"new-session-agent-setup-light"_s : u"new-session-agent-setup-dark"_s);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        QTest::qWait(4000); // a poll of the set-up or two: still nothing runs by itself
        QVERIFY(!QFile::exists(asked));

        // The press runs the command shown, once, through the terminal script.
        QTest::mouseClick(card->runButton(), Qt::LeftButton);
        QStringList args;
        QTRY_VERIFY_WITH_TIMEOUT((args = lines(asked)).size() == 2, 10000);
        QCOMPARE(args.at(0), u"-e"_s);
        const QStringList script = lines(args.at(1));
        QVERIFY(script.contains(u"printf '%s\\n' 'Quorvel: installing Claude Code'"_s));
        QString quoted = kInstall;
        quoted.replace(u'\'', u"'\\''"_s);
        QVERIFY(script.contains(u"printf '%s\\n' '$ "_s + quoted + u"'"_s));
        QCOMPARE(script.count(u"\"${SHELL:-/bin/sh}\" -l -c '"_s + quoted + u"'"_s), 1);

        // Installed now, signed out: the card turns to signing in with its own command.
        running.service()->standin().control("POST", u"/test/launcher"_s, agents(true, false));
        QTRY_COMPARE_WITH_TIMEOUT(card->title(), u"Sign in to Claude Code first"_s, 15000);
        QCOMPARE(card->line(), u"Run this in Terminal. We\u2019ll notice when you\u2019re in."_s);
        QCOMPARE(card->command(), kSignIn);
        QCOMPARE(card->runButton()->text(), u"Sign In in Terminal"_s);
        // Signed in: the card goes.
        running.service()->standin().control("POST", u"/test/launcher"_s, agents(true, true));
        QTRY_VERIFY_WITH_TIMEOUT(!card->isVisible(), 15000);
        qputenv("PATH", path);
    }
};

QTEST_MAIN(TestAgentSetupApp)
#include "test_agent_setup_app.moc"
