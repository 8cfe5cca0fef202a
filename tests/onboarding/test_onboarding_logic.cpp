// The walk-through's pure decisions, each against a table written from what the person sees.

#include "App/SetUpProgress.h"
#include "App/Runtime.h"
#include "Features/Onboarding/Model/HelperInstaller.h"
#include "Features/System/Model/NewlyWaiting.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Model/OnboardingStep.h"
#include "Features/Onboarding/Model/ProjectChoices.h"
#include "Features/System/Model/SettingsStore.h"
#include "Protocol/SetupRecords.h"
#include "Protocol/WireCoding.h"
#include "Features/Terminal/Model/TerminalText.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using Phase = Runtime::Phase;
using IState = HelperInstaller::State;
using M = OnboardingMarkKind;

// QTest's data tables store their cells by metatype, so addColumn and QFETCH need these types
// registered. The macro has to stand at global scope and before the first use of the type in a
// table.
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(IState)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Turns a decoding error into an empty optional, so that a table row can expect failure as a plain
// bool. Only DecodeError is caught; another exception would still end the test as an error.
std::optional<std::vector<AgentSetup>> decodeAgents(const QByteArray &json)
{
    try {
        return wire::wireDecoder.decode<AgentSetup::Answer>(json).agents;
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

AgentSetup agent(QString name, bool installed, std::optional<bool> signedIn)
{
    return {name.toLower(), name, installed, signedIn, QStringLiteral("npm i x"), QStringLiteral("x login")};
}

// Sets just the fields that the newlyWaiting table varies. The default name keeps rows equal in
// that field unless a row changes it on purpose.
Session session(QString id, SessionStatus status, std::optional<WaitingFor> waitingFor, QString name = QStringLiteral("s"))
{
    Session s;
    s.id = std::move(id);
    s.status = status;
    s.waitingFor = waitingFor;
    s.name = std::move(name);
    return s;
}

Conversation conversation(QString cwd, QDateTime at, std::optional<QString> agent = std::nullopt)
{
    Conversation c;
    // The id is built from cwd and at before either is moved from; below the two moves it would be
    // made of emptied values. Two conversations in one folder get different ids as long as their
    // times differ in the text form.
    c.id = cwd + at.toString();
    c.cwd = std::move(cwd);
    c.updatedAt = std::move(at);
    if (agent)
        c.agent = AgentKind {*agent};
    return c;
}

} // namespace

// A slot with a partner ending in _data runs once for each row the partner adds. Two slots touch
// state outside themselves: projectChoices changes HOME and puts it back, and gateMigration
// empties the standard settings store before each row.
class OnboardingLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The welcome page stands outside the count: it has no number and no eyebrow, and setUp is
    // step 1 of 5. Moving past either end gives an empty optional, and so does a raw value of 6 or
    // -1, instead of being clamped to the nearest step.
    void steps()
    {
        using namespace onboardingStep;
        QCOMPARE(number(OnboardingStep::welcome), std::optional<int>());
        QCOMPARE(eyebrow(OnboardingStep::welcome), std::optional<QString>());
        QCOMPARE(number(OnboardingStep::setUp), std::optional<int>(1));
        QCOMPARE(*eyebrow(OnboardingStep::setUp), QStringLiteral("Step 1 of 5"));
        QCOMPARE(*eyebrow(OnboardingStep::projects), QStringLiteral("Step 3 of 5 \u00B7 Optional"));
        QCOMPARE(*eyebrow(OnboardingStep::voice), QStringLiteral("Step 4 of 5 \u00B7 Optional"));
        QCOMPARE(*eyebrow(OnboardingStep::ready), QStringLiteral("Step 5 of 5"));
        QVERIFY(!next(OnboardingStep::ready));
        QVERIFY(!previous(OnboardingStep::welcome));
        QVERIFY(!fromRaw(6));
        QVERIFY(!fromRaw(-1));
        QCOMPARE(title(OnboardingStep::setUp), QStringLiteral("Set up"));
    }

    // An agent is ready when it is installed and not known to be signed out, so a missing or null
    // signedIn counts as ready. The phrase names the ready agents and is empty when there are
    // none. Rows that do not decode expect false and no phrase, because the test then goes on with
    // an empty list.
    void agentRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("anyReady");
        QTest::addColumn<std::optional<QString>>("phrase");
        // Each of these is an object left open after a comma. A row adds the installed and
        // signedIn fields that it is about and closes the brace, so the fixed fields cannot differ
        // between rows.
        const QByteArray c = R"({"kind":"claude","name":"Claude Code","install":"npm i -g c","signIn":"claude login",)";
        const QByteArray x = R"({"kind":"codex","name":"Codex","install":"npm i -g x","signIn":"codex login",)";
        const QByteArray s = R"({"kind":"shell","name":"Shell","install":"true","signIn":"true",)";
        QTest::newRow("no signedIn, installed: ready") << QByteArray(R"({"agents":[)" + c + R"("installed":true}]})") << true << true
                                                      << std::optional<QString>(QStringLiteral("Claude Code"));
        QTest::newRow("null signedIn: ready") << QByteArray(R"({"agents":[)" + c + R"("installed":true,"signedIn":null}]})") << true << true
                                             << std::optional<QString>(QStringLiteral("Claude Code"));
        QTest::newRow("signed out: not ready") << QByteArray(R"({"agents":[)" + c + R"("installed":true,"signedIn":false}]})") << true
                                              << false << std::optional<QString>();
        QTest::newRow("not installed, signed in: not ready")
            << QByteArray(R"({"agents":[)" + c + R"("installed":false,"signedIn":true}]})") << true << false << std::optional<QString>();
        // The first agent is complete and would be ready alone. The second has no install field,
        // and that one gap rejects the answer as a whole; the good record is not kept.
        QTest::newRow("second lacks install: whole answer fails")
            << QByteArray(R"({"agents":[)" + c + R"("installed":true},{"kind":"codex","name":"Codex","signIn":"x","installed":true}]})")
            << false << false << std::optional<QString>();
        // A value of the wrong type must not be taken for a missing one, or this agent would come
        // out as ready.
        QTest::newRow("signedIn of another type fails") << QByteArray(R"({"agents":[)" + c + R"("installed":true,"signedIn":"yes"}]})")
                                                       << false << false << std::optional<QString>();
        // An empty list is a valid answer, unlike a failed decoding, and the unknown key beside it
        // is ignored.
        QTest::newRow("empty list") << QByteArray(R"({"agents":[],"other":1})") << true << false << std::optional<QString>();
        QTest::newRow("two ready: and, no comma")
            << QByteArray(R"({"agents":[)" + c + R"("installed":true},)" + x + R"("installed":true,"signedIn":true}]})") << true << true
            << std::optional<QString>(QStringLiteral("Claude Code and Codex"));
        QTest::newRow("three ready")
            << QByteArray(R"({"agents":[)" + c + R"("installed":true},)" + x + R"("installed":true},)" + s + R"("installed":true}]})")
            << true << true << std::optional<QString>(QStringLiteral("Claude Code, Codex and Shell"));
    }
    void agentRecords()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(bool, anyReady);
        QFETCH(std::optional<QString>, phrase);
        const auto list = decodeAgents(json);
        QCOMPARE(bool(list), decodes);
        // A failed decoding becomes an empty list here, so the two checks below run for every row.
        const auto agents = list.value_or(std::vector<AgentSetup> {});
        QCOMPARE(AgentSetup::anyReady(agents), anyReady);
        QCOMPARE(AgentSetup::readyPhrase(agents), phrase);
    }

    // Ten conversations go in. The two temporary folders drop out and the three entries for p3
    // become one, which leaves p0 to p5, six choices.
    void projectChoices()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        // A home of its own: the test's home may itself lie under a temporary folder.
        const QByteArray testHome = qgetenv("HOME");
        qputenv("HOME", "/home/ada");
        // QCOMPARE returns from the function when it fails, so HOME is put back by a guard; a line
        // at the end would be skipped and later tests would see the wrong home.
        const auto restoreHome = qScopeGuard([testHome] { qputenv("HOME", testHome); });
        const QString home = QDir::homePath();
        QCOMPARE(home, QStringLiteral("/home/ada"));
        std::vector<Conversation> list;
        // Eight folders, two of them temporary, and one folder three times.
        for (int i = 0; i < 6; ++i)
            list.push_back(conversation(home + QStringLiteral("/code/p%1").arg(i), now.addSecs(-3600 * (i + 1))));
        // These two are the newest of the list, so they would take the first places if they were
        // not filtered out.
        list.push_back(conversation(QStringLiteral("/tmp"), now.addSecs(60)));
        list.push_back(conversation(QStringLiteral("/private/var/folders/xy/T/tmp.1"), now.addSecs(30)));
        // The leading space and the trailing slash do not make this another folder: it merges with
        // p3. At 60 seconds old it also moves p3 ahead of p0, which is an hour old.
        list.push_back(conversation(QStringLiteral(" ") + home + QStringLiteral("/code/p3/"), now.addSecs(-60), QStringLiteral("codex")));
        list.push_back(conversation(home + QStringLiteral("/code/p3"), now.addSecs(-7200 * 10)));
        const auto choices = ProjectChoices::fromConversations(list, home);
        QCOMPARE(int(choices.size()), 6);
        // Newest first; p3's newest conversation wins with its agent and its path as written.
        QCOMPARE(choices[0].path, QStringLiteral(" ") + home + QStringLiteral("/code/p3/"));
        QCOMPARE(choices[0].agent.rawValue, QStringLiteral("codex"));
        // The id is the cleaned form of the path with the home folder shortened, while path keeps
        // the space and the slash as they were written. Entries must be matched by the cleaned
        // form, or p3 would be listed more than once.
        QCOMPARE(choices[0].id(), QStringLiteral("~/code/p3"));
        QCOMPARE(choices[1].path, home + QStringLiteral("/code/p0"));
        QCOMPARE(choices[1].agent.rawValue, QStringLiteral("claude"));
        QCOMPARE(choices[5].path, home + QStringLiteral("/code/p5"));
        // At most three choices are ticked at the start; a shorter list is ticked as far as it
        // goes.
        QCOMPARE(ProjectChoices::firstTicked(choices).size(), 3);
        QCOMPARE(ProjectChoices::firstTicked({choices[0], choices[1]}).size(), 2);
        QVERIFY(ProjectChoices::fromConversations({}, home).empty());

        // The comparison goes by whole folder names. /tmp/x lies inside /tmp, but /tmpfiles and
        // /var/folders2 only begin with the same letters and count as real projects.
        QVERIFY(ProjectChoices::isTemporary(QStringLiteral("/tmp/x"), home));
        QVERIFY(!ProjectChoices::isTemporary(QStringLiteral("/tmpfiles"), home));
        QVERIFY(!ProjectChoices::isTemporary(QStringLiteral("/var/folders2"), home));
        QVERIFY(ProjectChoices::isTemporary(QStringLiteral("/private/tmp"), home));
        // A home under /tmp holds real projects; what lies beside it there does not.
        QVERIFY(!ProjectChoices::isTemporary(QStringLiteral("/tmp/ci/home/app"), QStringLiteral("/tmp/ci/home")));
        QVERIFY(ProjectChoices::isTemporary(QStringLiteral("/tmp/ci/other"), QStringLiteral("/tmp/ci/home")));
        // Every absolute path lies under a home of "/". If that home were honoured like the one
        // above, no folder could ever count as temporary.
        QVERIFY(ProjectChoices::isTemporary(QStringLiteral("/tmp/x"), QStringLiteral("/")));

        // The home folder itself becomes "~" and a folder inside it "~/app". /Users/me2 shares
        // only its first letters with /Users/me and stays as it is. An empty home shortens
        // nothing, though an empty text is a prefix of every path.
        QCOMPARE(ProjectChoices::displayPath(QStringLiteral("/Users/me"), QStringLiteral("/Users/me")), QStringLiteral("~"));
        QCOMPARE(ProjectChoices::displayPath(QStringLiteral("/Users/me/app"), QStringLiteral("/Users/me")), QStringLiteral("~/app"));
        QCOMPARE(ProjectChoices::displayPath(QStringLiteral("/Users/me2/app"), QStringLiteral("/Users/me")), QStringLiteral("/Users/me2/app"));
        QCOMPARE(ProjectChoices::displayPath(QStringLiteral("/Users/me/app"), QString()), QStringLiteral("/Users/me/app"));
    }

    // The rows sit on both sides of each limit. Days 7 to 13 are last week; from 14 to 30 the
    // weeks are whole sevens rounded down, so 20 days give 2 and 30 give 4. From 31 on there is no
    // number, and a date in the future reads as today.
    void ages_data()
    {
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "yesterday";
        QTest::newRow("6") << 6 << "6 days ago";
        QTest::newRow("7") << 7 << "last week";
        QTest::newRow("13") << 13 << "last week";
        QTest::newRow("14") << 14 << "2 weeks ago";
        QTest::newRow("20") << 20 << "2 weeks ago";
        QTest::newRow("21") << 21 << "3 weeks ago";
        QTest::newRow("30") << 30 << "4 weeks ago";
        QTest::newRow("31") << 31 << "a while ago";
        QTest::newRow("40") << 40 << "a while ago";
        QTest::newRow("tomorrow") << -1 << "today";
    }
    void ages()
    {
        QFETCH(int, daysBack);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 5));
        // addDays keeps the time of day, so the two dates lie exactly daysBack calendar days
        // apart. The tomorrow row has -1 and so adds a day.
        QCOMPARE(ProjectChoices::age(now.addDays(-daysBack), now), text);
    }
    // Both moments lie minutes before now, 10 and 5, and only the date between them changes the
    // wording. Dividing the elapsed seconds by a day's length would call both of them today.
    void agesAreCalendarDays()
    {
        // 23:55 yesterday, seen at 00:05: ten minutes, but yesterday.
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 5));
        QCOMPARE(ProjectChoices::age(QDateTime(QDate(2026, 3, 9), QTime(23, 55)), now), QStringLiteral("yesterday"));
        QCOMPARE(ProjectChoices::age(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), now), QStringLiteral("today"));
    }

    // Each row gives the whole first page for one pair of runtime phase and installer state. The
    // four letters stand for done, working, waiting and failed, one letter for each of the three
    // lines, so "ddf" means that only the last one failed.
    void setUpRows_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<IState>("installer");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("rows"); // mark letters: d w . f
        QTest::addColumn<QString>("detail1");
        QTest::addColumn<QString>("detail3");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command"); // "", "plain", "homebrew"
        const std::optional<QString> none;
        // The third line says "quietly" in the ready and pairing phases and "once" before that. In
        // the failed phase the error message takes its place.
        const QString quietly = QStringLiteral("On this computer only. It reconnects quietly from now on.");
        const QString once = QStringLiteral("On this computer only, once. It reconnects quietly from then on.");
        // The first line is marked as failed although nothing was tried, and the button only
        // waits: the person is given a command to run by hand.
        QTest::newRow("needsUpdate 0.1.9") << Phase::needsUpdate(QStringLiteral("0.1.9")) << IState::idle() << none << "f.."
                                          << "This computer has 0.1.9; this app needs 0.1.10 or later." << once
                                          << "Waiting for the Update\u2026" << "plain";
        QTest::newRow("ready, no version") << Phase::ready() << IState::idle() << none << "ddd" << "On this computer" << quietly << "Continue"
                                          << "";
        QTest::newRow("ready, 0.2.0") << Phase::ready() << IState::idle() << std::optional<QString>(QStringLiteral("0.2.0")) << "ddd"
                                     << "Version 0.2.0, on this computer" << quietly << "Continue" << "";
        // A runtime failure lands on the third line with the first two done. Compare the next row,
        // where a failed install lands on the first line and leaves the others waiting.
        QTest::newRow("failed") << Phase::failed(QStringLiteral("It broke.")) << IState::idle() << none << "ddf" << "On this computer"
                               << "It broke." << "Try Again" << "";
        QTest::newRow("notRunning, install failed") << Phase::notRunning() << IState::failed(QStringLiteral("no disk")) << none << "f.."
                                                   << "no disk" << once << "Try Again" << "plain";
        // A missing Homebrew is a state of its own, apart from a failed install. The button waits
        // instead of offering another try, and the command is flagged to show that Homebrew comes
        // first.
        QTest::newRow("notRunning, no Homebrew") << Phase::notRunning() << IState::noHomebrew() << none << "f.."
                                                << "The Quorvel CLI installs with it." << once << "Waiting for the Quorvel CLI\u2026"
                                                << "homebrew";
        // The installer's text has no ellipsis; the row adds it. While the installer works, no
        // command is offered.
        QTest::newRow("notRunning, downloading") << Phase::notRunning() << IState::running(QStringLiteral("Downloading")) << none << "w.."
                                                << "Downloading\u2026" << once << "Setting Up\u2026" << "";
        QTest::newRow("notRunning, idle") << Phase::notRunning() << IState::idle() << none << "..."
                                         << "With Homebrew, about a minute. It brings the quorvel command for your terminal." << once
                                         << "Set Up This Computer" << "";
        // A finished installer does not make the first line done. That takes a change of the
        // runtime's phase, so until then the line goes on working and the button says it is
        // starting.
        QTest::newRow("notRunning, finished") << Phase::notRunning() << IState::finished() << none << "w.." << "Starting it\u2026" << once
                                             << "Starting\u2026" << "";
        QTest::newRow("needsConsent") << Phase::needsConsent() << IState::idle() << none << "dd." << "On this computer" << once
                                     << "Set Up This Computer" << "";
        QTest::newRow("starting") << Phase::starting() << IState::idle() << none << "w.." << "On this computer" << once << "Connecting\u2026"
                                 << "";
        QTest::newRow("pairing") << Phase::pairing() << IState::idle() << none << "ddw" << "On this computer" << quietly << "Connecting\u2026"
                                << "";
    }
    void setUpRows()
    {
        QFETCH(Phase, phase);
        QFETCH(IState, installer);
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, rows);
        QFETCH(QString, detail1);
        QFETCH(QString, detail3);
        QFETCH(QString, button);
        QFETCH(QString, command);
        const auto got = SetUpProgress::rows(phase, installer, version);
        QCOMPARE(int(got.size()), 3);
        QString marks;
        // A mark other than done, working or waiting comes out as f, so a new kind of mark would
        // show up here as a failure.
        for (const auto &r : got)
            marks += r.mark == M::done ? u'd' : r.mark == M::working ? u'w' : r.mark == M::waiting ? u'.' : u'f';
        QCOMPARE(marks, rows);
        QCOMPARE(got[0].detail, detail1);
        QCOMPARE(got[2].detail, detail3);
        QCOMPARE(got[1].detail,
                 QStringLiteral("A login item for your account: your sessions are there after a restart and keep going when Quorvel is closed."));
        const auto b = SetUpProgress::button(phase, installer);
        QCOMPARE(b.label(), button);
        const auto c = SetUpProgress::command(phase, installer);
        // A missing command becomes an empty text, so one comparison checks both whether there is
        // a command and which kind it is.
        QCOMPARE(c ? (c->homebrewFirst ? QStringLiteral("homebrew") : QStringLiteral("plain")) : QString(), command);
        // c is read without a test here because the needsUpdate row expects "plain" above, and a
        // failed QCOMPARE has already left the function.
        if (phase.kind == Phase::Kind::needsUpdate)
            QCOMPARE(c->command, QStringLiteral("brew upgrade quorvel && quorvel service install"));
        else if (c)
            QCOMPARE(c->command, QStringLiteral("brew install tarnwickley/tap/quorvel && quorvel setup"));
    }

    // Rows with an empty optional are lines that must leave the shown text alone. The match is by
    // case and starts at the first character that is not a space or tab.
    void progress_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<QString>>("text");
        // The table needs the exact column type, so the literals are wrapped here; a bare string
        // would not match a column of optional QString.
        auto t = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
        // This line has to be told apart from the plain "Fetching" that follows. Read by the
        // general rule, its first word would pass for a package called "downloads".
        QTest::newRow("fetching downloads for") << "==> Fetching downloads for: quorvel" << t("Downloading");
        QTest::newRow("fetching node") << "==> Fetching node" << t("Downloading node");
        QTest::newRow("downloading manifest address")
            << "==> Downloading https://ghcr.io/v2/homebrew/core/node/manifests/22.1.0" << t("Downloading node");
        QTest::newRow("downloading blob address") << "==> Downloading https://ghcr.io/v2/homebrew/core/node/blobs/sha256:abc"
                                                  << t("Downloading node");
        QTest::newRow("pouring bottle") << "==> Pouring node--22.1.0.arm64_sonoma.bottle.tar.gz" << t("Installing node");
        QTest::newRow("installing formula") << "==> Installing tarnwickley/tap/quorvel" << t("Installing quorvel");
        QTest::newRow("tapping") << "==> Tapping tarnwickley/tap" << t("Getting Quorvel's formula");
        QTest::newRow("auto-updating") << "==> Auto-updating Homebrew..." << t("Getting Quorvel's formula");
        QTest::newRow("running") << "ok: quorveld is running (pid 42)" << t("Starting the Quorvel CLI");
        QTest::newRow("starts at login") << "ok: quorveld starts at login, from now on" << t("Starting the Quorvel CLI");
        QTest::newRow("1/ after spaces") << "   \t1/ checking" << t("Checking what Quorvel needs");
        QTest::newRow("2/") << "2/ login item" << t("Starting it when you log in");
        // "1/" occurs inside "11/", so a search anywhere in the line would take this for the first
        // step. Only a line that begins with the step counts.
        QTest::newRow("11/") << "11/ nothing" << std::optional<QString>();
        QTest::newRow("other") << "Warning: something" << std::optional<QString>();
        QTest::newRow("case") << "==> fetching node" << std::optional<QString>();
    }
    void progress()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(HelperInstaller::progress(line), text);
    }

    // The name is taken from what follows the verb in a progress line. Free text gives its first
    // word, a path its last piece, and a bottle file the part before "--", so
    // "node--22.1.0.arm64_sonoma.bottle.tar.gz" gives "node".
    void packageName_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("name");
        QTest::newRow("word") << "node" << "node";
        QTest::newRow("first word") << "node and more" << "node";
        QTest::newRow("tap path") << "tarnwickley/tap/quorvel" << "quorvel";
        QTest::newRow("bottle") << "node--22.1.0.arm64_sonoma.bottle.tar.gz" << "node";
        // In a registry address the last piece is a version or a checksum, so the name is the
        // piece before "manifests" or "blobs".
        QTest::newRow("manifest") << "https://x.io/v2/core/node/manifests/22.1.0" << "node";
        QTest::newRow("blob") << "https://x.io/v2/core/node/blobs/sha256:1" << "node";
        QTest::newRow("address without manifests") << "https://x.io/a/b.tar.gz" << "b.tar.gz";
        // Nothing stands before "manifests" that could be the name, so the last piece is used. A
        // lookup of the piece before must not run off the front of the list.
        QTest::newRow("manifests first piece") << "manifests://x" << "x";
        QTest::newRow("empty") << "" << "";
    }
    void packageName()
    {
        QFETCH(QString, rest);
        QFETCH(QString, name);
        QCOMPARE(HelperInstaller::packageName(rest), name);
    }

    // There are three sources in order: the last line that begins with "Error:", then the last
    // line that is not blank, then the status number. Spaces around the text are cut off, so "
    // Error: second  " gives "second" even though "plain last" comes after it.
    void failureText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("last Error: wins") << QStringList {"Error: first", "plain", "  Error: second  ", "plain last"} << 1 << "second";
        // Lines of spaces and tabs count as nothing said; otherwise the person would be shown an
        // empty message.
        QTest::newRow("blank lines only") << QStringList {"  ", "\t", ""} << 3 << "It stopped with status 3.";
        QTest::newRow("negative") << QStringList {} << -1 << "It stopped with status -1.";
        QTest::newRow("last line") << QStringList {"one", " two "} << 2 << "two";
    }
    void failureText()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(HelperInstaller::failureText(lines, status), text);
    }

    // A known tool needs one command, and the path to brew is then ignored. Without it the plan
    // installs first and then starts the tool from brew's own folder, so the second command does
    // not depend on PATH. With neither the plan is empty.
    void commands()
    {
        const QStringList setup {"setup", "--no-relay", "--no-pair"};
        auto plan = HelperInstaller::commands(QStringLiteral("/x/bin/quorvel"), QStringLiteral("/h/bin/brew"));
        QCOMPARE(int(plan.size()), 1);
        QCOMPARE(plan[0], QStringList {"/x/bin/quorvel"} + setup);
        plan = HelperInstaller::commands(std::nullopt, QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"));
        QCOMPARE(int(plan.size()), 2);
        QCOMPARE(plan[0], (QStringList {"/home/linuxbrew/.linuxbrew/bin/brew", "install", "tarnwickley/tap/quorvel"}));
        QCOMPARE(plan[1], QStringList {"/home/linuxbrew/.linuxbrew/bin/quorvel"} + setup);
        QVERIFY(HelperInstaller::commands(std::nullopt, std::nullopt).empty());
    }

    // A session newly waits when it is waiting now and was not already waiting for the same
    // reason. An id that was not there before counts as not waiting. Waiting without a reason is
    // treated like waiting because it is done.
    void newlyWaiting_data()
    {
        using S = SessionStatus;
        using W = WaitingFor;
        QTest::addColumn<Session>("now");
        QTest::addColumn<std::vector<Session>>("before");
        QTest::addColumn<bool>("answer");
        const auto none = std::optional<W>();
        // For a session that is not waiting now the answer is no, whatever it did before.
        for (S s : {S::working, S::idle, S::gone}) {
            QTest::addRow("%d, empty", int(s)) << session("a", s, none) << std::vector<Session> {} << false;
            QTest::addRow("%d, waiting before", int(s)) << session("a", s, none) << std::vector<Session> {session("a", S::waiting, W::answer)} << false;
        }
        QTest::newRow("answer, empty") << session("a", S::waiting, W::answer) << std::vector<Session> {} << true;
        QTest::newRow("answer, other ids") << session("a", S::waiting, W::answer) << std::vector<Session> {session("b", S::waiting, W::answer)}
                                           << true;
        // The earlier entry has the same reason but was working. The reason counts only together
        // with the waiting status, so this is still new.
        QTest::newRow("answer, was working") << session("a", S::waiting, W::answer) << std::vector<Session> {session("a", S::working, W::answer)}
                                             << true;
        QTest::newRow("answer, was gone") << session("a", S::waiting, W::answer) << std::vector<Session> {session("a", S::gone, none)} << true;
        QTest::newRow("answer, was answer") << session("a", S::waiting, W::answer) << std::vector<Session> {session("a", S::waiting, W::answer)}
                                            << false;
        QTest::newRow("done, was answer") << session("a", S::waiting, W::done) << std::vector<Session> {session("a", S::waiting, W::answer)}
                                          << true;
        QTest::newRow("stopped, was done") << session("a", S::waiting, W::stopped) << std::vector<Session> {session("a", S::waiting, W::done)}
                                           << true;
        // These three rows fix how a missing reason compares: it equals done in both directions,
        // so neither change gives a notice, but it differs from answer.
        QTest::newRow("none, was done") << session("a", S::waiting, none) << std::vector<Session> {session("a", S::waiting, W::done)} << false;
        QTest::newRow("done, was none") << session("a", S::waiting, W::done) << std::vector<Session> {session("a", S::waiting, none)} << false;
        QTest::newRow("none, was answer") << session("a", S::waiting, none) << std::vector<Session> {session("a", S::waiting, W::answer)} << true;
        // The second entry, taken alone, would make the answer true. Only the first entry with the
        // id is looked at.
        QTest::newRow("first with the id counts")
            << session("a", S::waiting, W::answer)
            << std::vector<Session> {session("a", S::waiting, W::answer), session("a", S::working, none)} << false;
        QTest::newRow("other fields changed") << session("a", S::waiting, W::answer, QStringLiteral("new name"))
                                              << std::vector<Session> {session("a", S::waiting, W::answer, QStringLiteral("old"))} << false;
    }
    void newlyWaiting()
    {
        QFETCH(Session, now);
        QFETCH(std::vector<Session>, before);
        QFETCH(bool, answer);
        // The namespace has to be written out, because inside this class the plain name finds the
        // test slot and not the function under test.
        QCOMPARE(quorvel::newlyWaiting(now, before), answer);
        // The notifier asks the same test: a notice exactly when the session newly waits.
        QCOMPARE(MacNotifier::notices({now}, before, std::nullopt).size(), size_t(answer ? 1 : 0));
    }

    // The WCAG vectors, through the one code the terminal's screen draws with.
    void readableColours()
    {
        const auto readable = &TerminalText::readableColor;
        const auto contrast = &TerminalText::contrastRatio;
        const auto luminance = &TerminalText::relativeLuminance;
        // The arguments are the text colour, the background and a fallback. Black on white has
        // contrast enough and comes back unchanged; the odd fallback value would show if it were
        // used by mistake.
        QCOMPARE(readable(0x000000, 0xFFFFFF, 0x123456), 0x000000u);
        // With luminance 1 for white and 0 for black the ratio is (1 + 0.05) / (0 + 0.05) = 21,
        // the largest there is.
        QVERIFY(qAbs(contrast(0x000000, 0xFFFFFF) - 21.0) < 1e-9);
        // Mid grey on white: about 3.9, no saturation: the fallback.
        QVERIFY(qAbs(contrast(0x808080, 0xFFFFFF) - 3.95) < 0.05);
        QCOMPARE(readable(0x808080, 0xFFFFFF, 0x123456), 0x123456u);
        // Pure red on white (about 4.0): same hue and saturation, darker, at least 5.0.
        QVERIFY(qAbs(contrast(0xFF0000, 0xFFFFFF) - 4.0) < 0.01);
        const auto red = readable(0xFF0000, 0xFFFFFF, 0);
        const auto h = TerminalText::hslComponents(red);
        // Hue runs in a circle from 0 to 1, so red may come back just above 0 or just below 1.
        QVERIFY(h.hue < 1e-6 || h.hue > 1 - 1e-6);
        QVERIFY(qAbs(h.saturation - 1.0) < 0.02);
        // Pure red has a lightness of 0.5, so a value below that shows that the colour was
        // darkened to reach the contrast.
        QVERIFY(h.lightness < 0.5);
        QVERIFY(contrast(red, 0xFFFFFF) >= 5.0);
        // A saturated dark blue on black: no darker shade reaches 5.0.
        QCOMPARE(readable(0x00008B, 0x000000, 0x777777), 0x000000u);
        // Higher bits are ignored.
        QCOMPARE(luminance(0xFF000000), 0.0);
        // Round trips.
        for (quint32 c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x4CC38Au, 0x5B9CF6u, 0xF0B341u, 0x808080u, 0x123456u,
                          0xE5676Bu, 0x010203u}) {
            // Each colour must come back bit for bit, so the conversion has to round to the
            // nearest channel value. Black, white and grey are in the list because they have no
            // saturation and their hue carries no meaning.
            const auto c3 = TerminalText::hslComponents(c);
            QCOMPARE(TerminalText::hexColor(c3.hue, c3.saturation, c3.lightness), c);
        }
        QVERIFY(qAbs(luminance(0xFFFFFF) - 1.0) < 1e-9);
    }

    void modelProjects()
    {
        OnboardingModel model(OnboardingStep::projects, false, false, LocalDaemon());
        const QDateTime now = QDateTime::currentDateTime();
        // A folder picked before any list keeps its tick when the first list arrives.
        model.pick(QStringLiteral("/srv/picked"));
        // The trailing slash names the same folder again, so there is still one entry and one
        // tick.
        model.pick(QStringLiteral("/srv/picked/"));
        QCOMPARE(int(model.projects().size()), 1);
        QCOMPARE(int(model.picked().size()), 1);
        // No list at all differs from an empty one: it must leave the picked folder and its tick
        // as they are.
        model.takeConversations(std::nullopt);
        QCOMPARE(model.chosenPaths(), QStringList {"/srv/picked"});
        std::vector<Conversation> list;
        for (int i = 0; i < 5; ++i)
            list.push_back(conversation(QStringLiteral("/srv/p%1").arg(i), now.addSecs(-60 * (i + 1))));
        model.takeConversations(list);
        // The first list ticks its three newest folders, p0 to p2, and adds them to the tick that
        // was already there. The picked folder is not in that list and follows after it.
        QCOMPARE(model.chosenPaths(), (QStringList {"/srv/p0", "/srv/p1", "/srv/p2", "/srv/picked"}));
        // Toggling twice restores; a later list keeps the person's ticks.
        model.toggle(model.projects()[1]);
        model.toggle(model.projects()[4]);
        model.toggle(model.projects()[4]);
        // The new folder is the newest and goes to the front, yet it is not ticked: the automatic
        // ticks belong to the first list only. p1, which was unticked above, also stays that way.
        list.insert(list.begin(), conversation(QStringLiteral("/srv/new"), now));
        model.takeConversations(list);
        QCOMPARE(model.projects().back().path, QStringLiteral("/srv/picked"));
        QCOMPARE(model.chosenPaths(), (QStringList {"/srv/p0", "/srv/p2", "/srv/picked"}));
        // A list that offers the picked folder lists it once, in the list's place.
        list.push_back(conversation(QStringLiteral("/srv/picked"), now.addSecs(-30)));
        model.takeConversations(list);
        QCOMPARE(std::count_if(model.projects().begin(), model.projects().end(), [](const auto &c) { return c.path == QLatin1String("/srv/picked"); }), 1);
        // At 30 seconds old the folder sorts behind /srv/new and before /srv/p0, which gives it
        // index 1 instead of its former place at the end.
        QCOMPARE(model.projects()[1].path, QStringLiteral("/srv/picked"));
        // Picking a listed folder adds nothing and ticks it.
        const size_t before = model.projects().size();
        // p1 is listed but was unticked earlier, so the pick has to tick it without adding an
        // entry.
        model.pick(QStringLiteral("/srv/p1"));
        QCOMPARE(model.projects().size(), before);
        QVERIFY(model.chosenPaths().contains(QStringLiteral("/srv/p1")));
        // Steps stop at both ends.
        OnboardingModel first(OnboardingStep::welcome, false, false, LocalDaemon());
        // There is no step before the first, so the call must leave the step unchanged.
        first.back();
        QCOMPARE(first.step(), OnboardingStep::welcome);
        OnboardingModel last(OnboardingStep::ready, false, false, LocalDaemon());
        last.next();
        QCOMPARE(last.step(), OnboardingStep::ready);
    }

    // A stored onboarded value decides by itself, even when it is false and consent is true. Only
    // when it is missing does earlier consent count as having been through the steps; consent that
    // is false or missing leaves them owed.
    void gateMigration_data()
    {
        QTest::addColumn<QString>("stored"); // "allowed", "onboarded", both...
        QTest::addColumn<bool>("owed");
        QTest::addColumn<bool>("onboardedAfter");
        QTest::newRow("nothing stored") << "" << true << false;
        QTest::newRow("consent given earlier") << "allowed=true" << false << true;
        QTest::newRow("consent false") << "allowed=false" << true << false;
        QTest::newRow("onboarded false, consent true") << "allowed=true onboarded=false" << true << false;
        QTest::newRow("onboarded true") << "onboarded=true" << false << true;
    }
    void gateMigration()
    {
        QFETCH(QString, stored);
        QFETCH(bool, owed);
        QFETCH(bool, onboardedAfter);
        SettingsStore *d = SettingsStore::standard();
        // The store is shared by the rows, and needsOnboarding writes to it, so a value left by
        // one row would decide the next.
        for (const QString &k : d->keys())
            d->remove(k);
        // The first row's text is empty. Skipping empty parts gives no pairs for it, where a plain
        // split would give one piece without a value to read.
        for (const QString &pair : stored.split(u' ', Qt::SkipEmptyParts)) {
            const auto kv = pair.split(u'=');
            d->setBool(QStringLiteral("quorvel.mac.") + kv[0], kv[1] == QLatin1String("true"));
        }
        QCOMPARE(OnboardingModel::needsOnboarding(d), owed);
        // The question also stores its answer: after the call the key exists even if it was
        // missing before, and it holds the opposite of what is owed. Later calls then read that
        // key and no longer look at consent.
        QVERIFY(d->contains(QStringLiteral("quorvel.mac.onboarded")));
        QCOMPARE(d->boolValue(QStringLiteral("quorvel.mac.onboarded"), false), onboardedAfter);
    }
};


QTEST_GUILESS_MAIN(OnboardingLogicTest)
#include "test_onboarding_logic.moc"
