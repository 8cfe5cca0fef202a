// The session pane: foot, seen and glyph rules, turn kinds, pane widths, the feed's rows and
// running times at a fixed clock, a pane that follows a live session on the stand-in service,
// and pictures of a pane in both appearances.

#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/Session/Model/PaneState.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Session/Model/TurnKind.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Session/Views/Pane/ViewModeSwitch.h"
#include "UI/Controls/SegmentSwitch.h"
#include "Features/System/Model/SettingsStore.h"
#include "LinkClients/DemoLink.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/WireCoding.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Typography.h"
#include "tests/connection/ConnectionPeers.h"
#include "tests/support/PictureProbe.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace quorvel;
using pane::StatusGlyph;

namespace {

// The keys that answer a start screen's trust question yes, by wire name; "none" when no line
// is marked.
QString trustKeyNames(const QStringList &lines)
{
    // An empty result and a real key list must stay apart, so a screen with no usable answer gives
    // the word "none" and not an empty string.
    const auto k = ClaudeStartup::trustKeysFor(lines);
    if (!k)
        return QStringLiteral("none");
    // The names are joined in the order the keys are to be pressed, so a table row can hold a
    // whole sequence as one string: two steps down and a confirmation read "down down enter".
    QStringList names;
    for (KeyName key : *k)
        names << wire::rawValue(key);
    return names.join(u' ');
}

// The moment every fixed-clock test counts from. Fixtures and clocks are set as offsets in seconds
// from it, so an expected duration can be worked out by hand: a reply at t0 seen by a clock at t0
// + 75 is 75 seconds old. It is in UTC, so the time zone of the machine changes nothing.
const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

// The pane shown and laid out; its read-only screen's text, when it has one.
QTextEdit *shownScreen(PaneView &pane)
{
    pane.resize(600, 500);
    pane.show();
    // Null comes back in two cases, a window that was never exposed and a pane without a read-only
    // screen. Callers therefore verify the pointer before they read text from it.
    if (!QTest::qWaitForWindowExposed(&pane))
        return nullptr;
    // The screen is looked up only after this refresh, so the view handed back is the one the
    // refreshed pane really holds.
    pane.refresh();
    auto *screen = pane.findChild<PaneTerminal *>(QStringLiteral("PaneTerminal"));
    return screen ? screen->textView() : nullptr;
}

// The base session of nearly every test. Its id is the one prompt() names, so the two belong
// together, and a test that needs several sessions must give the others ids of their own. The
// status starts at t0, which makes the age of an idle or finished session the clock's offset: t0 +
// 5 reads "5 s".
Session session(SessionStatus status, std::optional<WaitingFor> waiting = std::nullopt, QString agent = QStringLiteral("claude"))
{
    Session s;
    s.id = QStringLiteral("s1");
    s.name = QStringLiteral("fix-login");
    s.agent = {agent};
    s.cwd = QStringLiteral("/home/ada/code/app");
    s.status = status;
    s.waitingFor = waiting;
    s.statusSince = t0;
    s.createdAt = t0.addSecs(-600);
    return s;
}

// Kinds that carry no words, such as push, stopped and errored, are made with an empty text. The
// time identifies the entry later on, because the feed's row ids are built from it, so entries of
// one test get different times.
ActivityEntry entry(ActivityEntry::Kind kind, QString text, QDateTime at)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = std::move(text);
    e.at = std::move(at);
    return e;
}

// Every field is fixed, so two calls with the same kind build equal prompts. footAndSeen relies on
// comparing a prompt by value with the one the foot carries.
Prompt prompt(Prompt::Kind kind = Prompt::Kind::question)
{
    Prompt p;
    p.sessionId = QStringLiteral("s1");
    p.promptId = QStringLiteral("p1");
    p.since = t0;
    p.kind = kind;
    return p;
}

// One running shell command, already in the list form that a session's background field takes.
// statusCardText copies its single element to reach the number of tasks a row asks for.
std::vector<BackgroundTask> oneTask()
{
    BackgroundTask t;
    t.kind = QStringLiteral("shell");
    t.command = QStringLiteral("npm run dev");
    t.since = t0;
    return {t};
}

// The stand-in with its control port, serving a script of our own.
class Service {
public:
    Service() : m_standin(m_dir.path()) {}
    // Must succeed before a link is made from record() or the control port is asked by received().
    // The script is written as compact JSON, since the setup takes bytes and not an object.
    bool start(const QJsonObject &script)
    {
        test::Standin::Setup setup;
        setup.script = QJsonDocument(script).toJson(QJsonDocument::Compact);
        return m_standin.start(setup);
    }
    // The id and name are those of the daemon in livePane's script, so the record a link is built
    // from and the service it reaches describe the same computer.
    PairedDaemon record() const { return m_standin.record(QStringLiteral("studio"), QStringLiteral("Studio")); }
    QJsonArray received(const QString &type)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/test/received").arg(m_standin.controlPort())));
        QNetworkReply *reply = m_network.get(request);
        // A local event loop keeps timers, sockets and paint events running during the wait. The
        // link and the panes under test live in this same thread and would stand still if the wait
        // blocked it.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Gives up after five seconds. The loop is also the timer's context object, so a timer
        // still pending when the function returns is dropped together with the loop and never
        // calls into a dead one.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QJsonArray out;
        for (const QJsonValue &v : QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")).toString() == type)
                out.append(v);
        reply->deleteLater();
        return out;
    }

private:
    QTemporaryDir m_dir;
    test::Standin m_standin;
    QNetworkAccessManager m_network;
};

// Folds the three parts of a glyph into one string that a table row can state: the status, then a
// slash and the reason for waiting, then "+bg" for background work. Waiting for an answer gives
// "waiting/answer", background work gives "working+bg", and a waiting session without a reason is
// plain "waiting".
QString glyphName(const PaneState::Glyph &g)
{
    QString s = wire::rawValue(g.status);
    if (g.waitingFor)
        s += u'/' + wire::rawValue(*g.waitingFor);
    if (g.inBackground)
        s += QStringLiteral("+bg");
    return s;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of its matching _data function. Enum values travel through the tables as int, where -1 can stand
// for an absent one. The chosen colour scheme and the stored view mode outlive a single test, so
// the tests that change them set them back for those that follow.
class TestPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. The fonts have to be there by then, because
    // several tests measure labels, wrapped text and drawn pixels.
    void initTestCase()
    {
        ui::loadFonts();
    }

    // ---- rules -----------------------------------------------------------------------------

    void footAndSeen_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("waiting"); // -1: absent
        QTest::addColumn<bool>("hasPrompt");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("foot");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QString>("glyph");
        using St = SessionStatus;
        using W = WaitingFor;
        using F = PaneState::Foot::Kind;
        // A prompt outranks the status: the foot shows it and the glyph turns to waiting/answer
        // although the session still says working. The seen mark does follow the status, so it
        // stays off here.
        QTest::newRow("working with a prompt") << int(St::working) << -1 << true << true << int(F::prompt) << false << "waiting/answer";
        // This row and the next differ only in the prompt. Without one the foot falls back and the
        // session is not marked seen, since the question itself is not on show; with one, both
        // change.
        QTest::newRow("answer without a prompt") << int(St::waiting) << int(W::answer) << false << true << int(F::fallback) << false << "waiting/answer";
        QTest::newRow("answer with its prompt") << int(St::waiting) << int(W::answer) << true << true << int(F::prompt) << true << "waiting/answer";
        QTest::newRow("done") << int(St::waiting) << int(W::done) << false << true << int(F::none) << true << "waiting/done";
        QTest::newRow("stopped") << int(St::waiting) << int(W::stopped) << false << true << int(F::none) << true << "waiting/stopped";
        QTest::newRow("no reason") << int(St::waiting) << -1 << false << true << int(F::none) << true << "waiting";
        // The same session as in the "done" row, but in an inactive application. Only the seen
        // mark changes, while foot and glyph do not depend on who is looking.
        QTest::newRow("done while inactive") << int(St::waiting) << int(W::done) << false << false << int(F::none) << false << "waiting/done";
        QTest::newRow("idle") << int(St::idle) << -1 << false << true << int(F::none) << false << "idle";
        QTest::newRow("gone") << int(St::gone) << -1 << false << true << int(F::none) << false << "gone";
    }
    void footAndSeen()
    {
        QFETCH(int, status);
        QFETCH(int, waiting);
        QFETCH(bool, hasPrompt);
        QFETCH(bool, active);
        QFETCH(int, foot);
        QFETCH(bool, seen);
        QFETCH(QString, glyph);
        // A negative number becomes an empty optional before any cast, so -1 never turns into a
        // WaitingFor value.
        const Session s = session(SessionStatus(status), waiting < 0 ? std::nullopt : std::optional(WaitingFor(waiting)));
        const auto p = hasPrompt ? std::optional(prompt()) : std::nullopt;
        QCOMPARE(int(PaneState::foot(s, p).kind), foot);
        // The kind alone would not show which prompt the foot holds, so the prompt is compared as
        // well. Rows without a prompt skip this and check the kind only.
        if (p)
            QCOMPARE(PaneState::foot(s, p).prompt, p);
        QCOMPARE(PaneState::shouldMarkSeen(s, hasPrompt, active), seen);
        QCOMPARE(glyphName(PaneState::glyph(s, hasPrompt)), glyph);
    }

    // One session passes through three glyphs: plain working, working in the background once it
    // has a task, and waiting/answer when a prompt opens. The last step keeps the task in place to
    // show that a prompt hides the background mark.
    void glyphBackground()
    {
        Session s = session(SessionStatus::working);
        QCOMPARE(glyphName(PaneState::glyph(s, false)), QStringLiteral("working"));
        s.background = oneTask();
        QCOMPARE(glyphName(PaneState::glyph(s, false)), QStringLiteral("working+bg"));
        QCOMPARE(glyphName(PaneState::glyph(s, true)), QStringLiteral("waiting/answer"));
    }

    void interruptKey_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("key"); // -1: none
        // A shell gets Ctrl-C even while idle and loses it only when the session is gone.
        QTest::newRow("shell idle") << "shell" << int(SessionStatus::idle) << false << int(KeyName::ctrlC);
        QTest::newRow("shell gone") << "shell" << int(SessionStatus::gone) << false << -1;
        // For Claude, Escape is offered only during a turn in the foreground. The next row keeps
        // the status at working and adds a background task, and that alone takes the key away.
        QTest::newRow("claude working") << "claude" << int(SessionStatus::working) << false << int(KeyName::escape);
        QTest::newRow("claude background") << "claude" << int(SessionStatus::working) << true << -1;
        QTest::newRow("claude waiting") << "claude" << int(SessionStatus::waiting) << false << -1;
        QTest::newRow("claude idle") << "claude" << int(SessionStatus::idle) << false << -1;
    }
    void interruptKey()
    {
        QFETCH(QString, agent);
        QFETCH(int, status);
        QFETCH(bool, background);
        QFETCH(int, key);
        Session s = session(SessionStatus(status), std::nullopt, agent);
        if (background)
            s.background = oneTask();
        const auto k = PaneState::interruptKey(s);
        // No key is mapped to -1, so a row can expect "nothing to press" through the same int
        // column as a real key.
        QCOMPARE(k ? int(*k) : -1, key);
    }

    void handoff_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<QString>("problem");
        // Two obstacles hold at once here, a missing application and a running turn. The expected
        // sentence is the one about the installation, which fixes that check as the first.
        QTest::newRow("not installed first") << false << int(SessionStatus::working) << false << "Claude Desktop is not installed on this computer";
        QTest::newRow("working") << true << int(SessionStatus::working) << false << "Claude is working: open it in Claude Desktop when its turn is over";
        QTest::newRow("gone") << true << int(SessionStatus::gone) << false << "The session has ended";
        // Neither this session nor that of the next row has an exchange of its own. Having been
        // resumed from an earlier conversation is what lets this one through, and the empty string
        // stands for no obstacle.
        QTest::newRow("resumed, no context") << true << int(SessionStatus::idle) << true << "";
        QTest::newRow("no exchange") << true << int(SessionStatus::idle) << false << "Send a prompt first: Claude Desktop cannot open a session that has no exchange yet";
    }
    void handoff()
    {
        QFETCH(bool, installed);
        QFETCH(int, status);
        QFETCH(bool, resumed);
        QFETCH(QString, problem);
        Session s = session(SessionStatus(status));
        if (resumed)
            s.resumedFrom = QStringLiteral("conv-1");
        QCOMPARE(PaneState::desktopHandoffProblem(s, installed).value_or(QString()), problem);
        // Runs on every row, whatever its data: a session that waits for an answer has a refusal
        // of its own. The result is dereferenced because a sentence is required here, where the
        // rows above may have none.
        Session asking = session(SessionStatus::waiting, WaitingFor::answer);
        QCOMPARE(*PaneState::desktopHandoffProblem(asking, true), QStringLiteral("Claude is waiting for an answer: answer it first"));
    }

    void statusGlyph_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("drawing");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("label");
        using D = StatusGlyph::Drawing;
        // The green dot names a finished turn, the amber one a wait for the person.
        QTest::newRow("waiting, absent") << int(SessionStatus::waiting) << -1 << false << int(D::pulse) << ui::Palette::green.color() << "Finished";
        QTest::newRow("waiting, done") << int(SessionStatus::waiting) << int(WaitingFor::done) << false << int(D::pulse) << ui::Palette::green.color() << "Finished";
        QTest::newRow("waiting, answer") << int(SessionStatus::waiting) << int(WaitingFor::answer) << false << int(D::pulse) << ui::Palette::gold.color() << "Waiting for you";
        // The background flag is set but must leave no trace: drawing, colour and label are the
        // same as for any wait that needs the person.
        QTest::newRow("waiting, stopped, bg ignored") << int(SessionStatus::waiting) << int(WaitingFor::stopped) << true << int(D::pulse) << ui::Palette::gold.color() << "Waiting for you";
        QTest::newRow("working") << int(SessionStatus::working) << -1 << false << int(D::spinner) << ui::Palette::blue.color() << "Working";
        // Differs from the row above only in the background flag, which turns the spinner into a
        // ring and changes the spoken label. The colour stays blue.
        QTest::newRow("background") << int(SessionStatus::working) << -1 << true << int(D::ring) << ui::Palette::blue.color() << "In the background";
        // The ink colours depend on the appearance, so the value in force is read while the table
        // is filled. The glyph is compared under that same appearance because nothing switches it
        // between the table and the rows.
        QTest::newRow("idle") << int(SessionStatus::idle) << -1 << false << int(D::moon) << ui::Palette::inkMuted.current() << "Idle";
        QTest::newRow("gone") << int(SessionStatus::gone) << -1 << false << int(D::dashedRing) << ui::Palette::inkFaint.current() << "Gone";
    }
    void statusGlyph()
    {
        QFETCH(int, status);
        QFETCH(int, waiting);
        QFETCH(bool, background);
        QFETCH(int, drawing);
        QFETCH(QColor, color);
        QFETCH(QString, label);
        // The glyph is never shown. Its drawing, colour and accessible name must therefore be
        // settled by the constructor alone.
        StatusGlyph glyph(SessionStatus(status), 13, waiting < 0 ? std::nullopt : std::optional(WaitingFor(waiting)), background);
        QCOMPARE(int(glyph.look().drawing), drawing);
        QCOMPARE(glyph.look().color, color);
        QCOMPARE(glyph.accessibleName(), label);
    }

    void glyphGeometry()
    {
        // At 13 points the line is an eighth of the size, 13 / 8 = 1.625, and the padding a tenth,
        // 1.3.
        QCOMPARE(StatusGlyph::lineWidth(13), 1.625);
        QCOMPARE(StatusGlyph::spinnerPadding(13), 1.3);
        // Back at its unrotated position at every whole second, the same on every glyph.
        QCOMPARE(StatusGlyph::spinnerAngle(812345.0), 0.0);
        // The argument is in seconds and one turn takes one second, so only the fraction counts:
        // .25 of a second is a quarter turn, 90 degrees. Taking the angle from the time and not
        // from a counter per glyph is what keeps all spinners in step.
        QCOMPARE(StatusGlyph::spinnerAngle(812345.25), 90.0);
        // Frames by how far each moves: the pulse's ring half a device pixel a picture (12 a
        // 1.6 s cycle at 17 points, twice as many at twice the pixels), the arc's tip at most a
        // device pixel a frame (all 30 a second at 13 and 17 points, half at 6).
        QCOMPARE(StatusGlyph::pulseSteps(17, 1), 12);
        QCOMPARE(StatusGlyph::pulseSteps(13, 1), 10);
        QCOMPARE(StatusGlyph::pulseSteps(17, 2), 24);
        QCOMPARE(StatusGlyph::spinnerFramesPerSecond(13, 1), 30);
        QCOMPARE(StatusGlyph::spinnerFramesPerSecond(17, 1), 30);
        QCOMPARE(StatusGlyph::spinnerFramesPerSecond(6, 1), 15);
    }

    void turnKind_data()
    {
        QTest::addColumn<QStringList>("entries"); // kind:text, oldest first; "push!" is a failed push
        QTest::addColumn<bool>("planning");
        QTest::addColumn<bool>("designing");
        QTest::addColumn<int>("turn");
        // With nothing asked, the designing flag alone does not make a design turn. The next row
        // sets both flags, and planning counts even without a prompt.
        QTest::newRow("nothing asked") << QStringList {} << false << true << int(TurnKind::work);
        QTest::newRow("nothing asked, planning") << QStringList {QStringLiteral("said:hi")} << true << true << int(TurnKind::plan);
        // A push that went through decides the kind although planning is still on. The row below
        // has a push that failed, which counts as if it were not there.
        QTest::newRow("pushed") << QStringList {QStringLiteral("asked:ship it"), QStringLiteral("push:")} << true << false << int(TurnKind::push);
        QTest::newRow("failed push") << QStringList {QStringLiteral("asked:ship it"), QStringLiteral("push!:")} << false << false << int(TurnKind::work);
        // The opening words of the prompt win over the planning flag, so carrying out a plan reads
        // as building even while the session still reports planning.
        QTest::newRow("build plan") << QStringList {QStringLiteral("asked:Build this plan. Now")} << true << false << int(TurnKind::build);
        QTest::newRow("build canvas") << QStringList {QStringLiteral("asked:Build the design on the canvas: a")} << false << false << int(TurnKind::build);
        // The prompt is compared as it was written. One blank before the words is enough to make
        // the prefix miss, and the turn stays ordinary work.
        QTest::newRow("not a prefix after blank") << QStringList {QStringLiteral("asked: Build this plan.")} << false << false << int(TurnKind::work);
        // Both flags are set and planning wins. The next row switches planning off, and only then
        // does designing show.
        QTest::newRow("planning") << QStringList {QStringLiteral("asked:think")} << true << true << int(TurnKind::plan);
        QTest::newRow("designing") << QStringList {QStringLiteral("asked:think")} << false << true << int(TurnKind::design);
        // Both flags are off in this row and the next: the text alone can make a design turn,
        // through the canvas tag in the prompt or through the canvas path in a reply.
        QTest::newRow("asked for a canvas") << QStringList {QStringLiteral("asked:<design-canvas path=x>")} << false << false << int(TurnKind::design);
        QTest::newRow("wrote the canvas") << QStringList {QStringLiteral("asked:go"), QStringLiteral("said:wrote .quorvel/canvas/a.html")} << false << false << int(TurnKind::design);
        // Only what follows the latest prompt belongs to the turn. This push came before it and so
        // ended an earlier turn.
        QTest::newRow("push before the prompt") << QStringList {QStringLiteral("push:"), QStringLiteral("asked:go")} << false << false << int(TurnKind::work);
    }
    void turnKind()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, planning);
        QFETCH(bool, designing);
        QFETCH(int, turn);
        std::vector<ActivityEntry> list;
        int i = 0;
        for (const QString &e : entries) {
            // The word before the first colon is the kind, and the rest is the text with any later
            // colons kept: "asked:Build the design on the canvas: a" gives the text "Build the
            // design on the canvas: a". The entries are one second apart, so the list order is
            // also the time order.
            const QString kind = e.section(u':', 0, 0);
            ActivityEntry a = entry(ActivityEntry::Kind::said, e.section(u':', 1), t0.addSecs(i++));
            if (kind == QLatin1String("asked"))
                a.kind = ActivityEntry::Kind::asked;
            else if (kind.startsWith(QLatin1String("push"))) {
                a.kind = ActivityEntry::Kind::push;
                // The failure text is what sets a rejected push apart. Its wording does not matter
                // to these rows, only that there is one.
                if (kind.endsWith(u'!'))
                    a.failed = QStringLiteral("rejected");
            }
            list.push_back(a);
        }
        QCOMPARE(int(turnKind::of(list, planning, designing)), turn);
    }

    void nowCardWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("accent");
        using K = ActivityTimeline::Now;
        // A planning turn has its own word and is gold, though the card's kind is working like
        // that of the next row.
        QTest::newRow("planning") << int(K::working) << int(TurnKind::plan) << 42 << "Planning · 42 s" << ui::Palette::gold.color();
        // A push names the turn only once it is over: the card says "Working" while it runs and
        // "Pushed" when it is finished. The 59 seconds are also the last value written in seconds,
        // as the next row's 60 read "1 min".
        QTest::newRow("working push") << int(K::working) << int(TurnKind::push) << 59 << "Working · 59 s" << ui::Palette::blue.color();
        QTest::newRow("building") << int(K::working) << int(TurnKind::build) << 60 << "Building · 1 min" << ui::Palette::blue.color();
        QTest::newRow("pushed") << int(K::finished) << int(TurnKind::push) << 3600 << "Pushed · 1 h" << ui::Palette::green.color();
        // 3660 seconds are one hour and one minute, and both parts are written. The row above, at
        // exactly 3600, leaves out the empty minutes.
        QTest::newRow("done") << int(K::finished) << int(TurnKind::work) << 3660 << "Done · 1 h 1 min" << ui::Palette::green.color();
        // Asking and error show no time at all, so the ten seconds in these two rows must not
        // appear in the label.
        QTest::newRow("asking") << int(K::asking) << int(TurnKind::work) << 10 << "Needs you" << ui::Palette::gold.color();
        QTest::newRow("error") << int(K::error) << int(TurnKind::design) << 10 << "Error" << ui::Palette::red.color();
        // Another computer's clock ahead of this one: the card never shows a negative time.
        QTest::newRow("clock ahead") << int(K::working) << int(TurnKind::work) << -3 << "Working · 0 s" << ui::Palette::blue.color();
    }
    void nowCardWords()
    {
        QFETCH(int, kind);
        QFETCH(int, turn);
        QFETCH(int, seconds);
        QFETCH(QString, label);
        QFETCH(QColor, accent);
        // The table holds its kinds as ActivityTimeline::Now numbers, and they are read here as
        // NowCard::Kind. The start of the time is always t0, so a row's seconds are the whole
        // duration.
        QCOMPARE(NowCard::label(NowCard::Kind(kind), TurnKind(turn), t0, t0.addSecs(seconds)), label);
        QCOMPARE(NowCard::accent(NowCard::Kind(kind), TurnKind(turn)).current(), accent);
    }

    // The live card's time changes every second: its label keeps its size, so the card is
    // not laid out again for it.
    void nowCardClockLaysOutNothing()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *card = new NowCard(std::nullopt, t0, NowCard::Kind::working, TurnKind::work, std::nullopt, &window);
        column->addWidget(card);
        // The clock is set on the window and not on the card: a card takes the time from the
        // widget it stands in. The loop below moves the same clock.
        setActivityClock(&window, t0.addSecs(41));
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(card->shownLabel(), QStringLiteral("Working · 41 s"));
        auto *overline = card->findChild<ui::Overline *>();
        QVERIFY(overline);
        // Showing the window posts layout requests of its own. They are worked off here, before
        // the counter is installed, so the count holds only what the clock causes.
        QCoreApplication::processEvents();

        // Counts the layout requests that reach the card's inner widget. It returns false for
        // every event, so the events still arrive and the card behaves as it would without the
        // filter.
        struct LayoutRequests : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::LayoutRequest)
                    ++count;
                return false;
            }
        } requests;
        card->card()->installEventFilter(&requests);
        const QSize size = overline->size();
        // The times stay between 42 and 58 seconds, so the label keeps its form and only its
        // digits change. Events are processed after each step because a layout request is posted
        // and would otherwise not have been counted yet.
        for (int second : {42, 47, 51, 58}) {
            setActivityClock(&window, t0.addSecs(second));
            QCOMPARE(card->shownLabel(), QStringLiteral("Working · %1 s").arg(second));
            QCoreApplication::processEvents();
            QCOMPARE(overline->size(), size);
        }
        QCOMPARE(requests.count, 0);
        card->card()->removeEventFilter(&requests);
    }

    void statusCardText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("text");
        // The three waiting rows differ only in the reason. Needing the person and having stopped
        // are stated without a time, and only the finished turn says how long it took.
        QTest::newRow("needs you") << int(SessionStatus::waiting) << int(WaitingFor::answer) << 0 << "Needs you";
        QTest::newRow("stopped") << int(SessionStatus::waiting) << int(WaitingFor::stopped) << 0 << "Stopped partway";
        QTest::newRow("done") << int(SessionStatus::waiting) << int(WaitingFor::done) << 0 << "Done · 5 s";
        // The task count decides between "tasks" and "task", and it takes the place of the time
        // that idle and finished sessions show.
        QTest::newRow("two tasks") << int(SessionStatus::working) << -1 << 2 << "In the background · 2 tasks";
        QTest::newRow("one task") << int(SessionStatus::working) << -1 << 1 << "In the background · 1 task";
        QTest::newRow("gone") << int(SessionStatus::gone) << -1 << 0 << "Ended";
        QTest::newRow("idle") << int(SessionStatus::idle) << -1 << 0 << "Idle · 5 s";
    }
    void statusCardText()
    {
        QFETCH(int, status);
        QFETCH(int, waiting);
        QFETCH(int, tasks);
        QFETCH(QString, text);
        Session s = session(SessionStatus(status), waiting < 0 ? std::nullopt : std::optional(WaitingFor(waiting)));
        // With no tasks the field is left as session() made it and is not set to an empty list, so
        // those rows describe a session without background work.
        if (tasks) {
            std::vector<BackgroundTask> list;
            for (int i = 0; i < tasks; ++i)
                list.push_back(oneTask().front());
            s.background = list;
        }
        // The clock stands five seconds after the status began, which is where the "5 s" of the
        // table comes from.
        QCOMPARE(PaneStatusText::text(s, TurnKind::work, t0.addSecs(5)), text);
    }

    void viewModeSetting()
    {
        QTemporaryDir dir;
        // The store has a file of its own in a temporary directory, so the test starts with
        // nothing saved and leaves the settings of the person running it alone.
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        QCOMPARE(sessionViewMode::read(&store), SessionViewMode::activity);
        // The stored word is matched with its case. "Terminal" is not a known value and reads as
        // activity, the same as having nothing stored; the value that write() stores is lower
        // case.
        store.setValue(QStringLiteral("sessionViewMode"), QStringLiteral("Terminal"));
        QCOMPARE(sessionViewMode::read(&store), SessionViewMode::activity);
        sessionViewMode::write(SessionViewMode::terminal, &store);
        QCOMPARE(store.value(QStringLiteral("sessionViewMode")).toString(), QStringLiteral("terminal"));
        QCOMPARE(sessionViewMode::read(&store), SessionViewMode::terminal);
        QCOMPARE(sessionViewMode::symbolName(SessionViewMode::activity), QStringLiteral("text.alignleft"));
    }

    void trustKeys_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("keys");
        // The marker already stands on the yes line, so no arrow key is needed and Enter alone
        // answers.
        QTest::newRow("marker on yes") << QStringList {QStringLiteral("Do you trust the files in this folder?"), QStringLiteral(" ❯ 1. Yes, proceed"), QStringLiteral("   2. No, exit")} << "enter";
        QTest::newRow("marker on no") << QStringList {QStringLiteral("   1. Yes, proceed"), QStringLiteral(" ❯ 2. No, exit")} << "up enter";
        // The distance is counted in lines from the marker to the yes line: from the first to the
        // third is two steps down, then Enter. In the row above the yes line is one step up
        // instead.
        QTest::newRow("yes below") << QStringList {QStringLiteral(" ❯ 1. No, exit"), QStringLiteral("   2. No, later"), QStringLiteral("   3. Yes, I trust this folder")} << "down down enter";
        QTest::newRow("no marker") << QStringList {QStringLiteral("   1. Yes, proceed"), QStringLiteral("   2. No, exit")} << "none";
    }
    void trustKeys()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, keys);
        QCOMPARE(trustKeyNames(lines), keys);
    }

    void startScreen_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("keys"); // the trust keys, "-" when the screen asks nothing
        // Three line-drawing characters are the shortest rule these rows accept. The "short rule"
        // row uses two, and the prompt below it does not count as ready.
        const QString rule = QString(3, QChar(0x2500));
        const QString mark = QString(QChar(0x276F));
        QTest::newRow("prompt below a rule") << QStringList {rule, mark + " "} << true << "-";
        // Holds the same two lines as the row above in the opposite order. The prompt has to come
        // after the rule, so this screen is not ready.
        QTest::newRow("rule only below") << QStringList {mark + " ", rule} << false << "-";
        QTest::newRow("short rule") << QStringList {QString(2, QChar(0x2500)), "> "} << false << "-";
        QTest::newRow("one line") << QStringList {mark} << false << "-";
        // Tabs before the rule and before the mark are passed over, and words typed after the mark
        // do not make the prompt less ready.
        QTest::newRow("leading tabs") << QStringList {"\t" + rule, "\t> hi"} << true << "-";
        // Two lines carry the mark. The first one stands on yes, so Enter is enough; starting from
        // the second would have given "up enter".
        QTest::newRow("two marks: the first counts") << QStringList {"Do you trust the files in this folder?", mark + " 1. Yes, go", mark + " 2. No, exit"} << false << "enter";
        // The heading is enough to recognise the question, but an option numbered with a letter is
        // not taken for the yes line. The screen asks, and there are no keys to answer it.
        QTest::newRow("letters before the stop") << QStringList {"Accessing workspace:", mark + " a. Yes, go"} << false << "none";
        // The sentence in the first line is part of a longer one and is not an option, otherwise
        // the way would lead up. The line that starts with yes is one below the mark, which gives
        // one step down. Its missing number does not matter.
        QTest::newRow("mentioned inside a line") << QStringList {"  so: Yes, I trust this folder!", mark + " No, exit", "Yes, go"} << false << "down enter";
    }
    void startScreen()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, ready);
        QFETCH(QString, keys);
        for (QString &l : lines)
            l.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        QCOMPARE(ClaudeStartup::isReady(lines), ready);
        // A dash means that the screen asks nothing, which is a different thing from a question
        // without keys ("none"). The readiness was checked before this return, so such rows still
        // test it.
        if (keys == QLatin1String("-")) {
            QVERIFY(!ClaudeStartup::isTrustPrompt(lines));
            return;
        }
        QVERIFY(ClaudeStartup::isTrustPrompt(lines));
        QCOMPARE(trustKeyNames(lines), keys);
    }

    void paneWidths_data()
    {
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("room");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("equal") << QList<double> {1, 1} << 1000.0 << QList<double> {500, 500};
        // By weight the small panes would get about 1.5 each. They are held at the least width of
        // 360 instead, and the large one takes what is left: 1500 - 2 * 360 = 780.
        QTest::newRow("pinned small panes") << QList<double> {1000, 1, 1} << 1500.0 << QList<double> {780, 360, 360};
        QTest::newRow("zero weight") << QList<double> {0, 1} << 1000.0 << QList<double> {360, 640};
        // Three panes at their least width need 1080, more than the room of 700. The widths are
        // not squeezed below 360, so their sum may exceed the room and the row has to scroll.
        QTest::newRow("narrow room") << QList<double> {1, 1, 1} << 700.0 << QList<double> {360, 360, 360};
        QTest::newRow("one pane") << QList<double> {1} << 300.0 << QList<double> {360};
    }
    void paneWidths()
    {
        QFETCH(QList<double>, weights);
        QFETCH(double, room);
        QFETCH(QList<double>, widths);
        // The function works on std::vector, and the table uses QList, so the values are copied
        // over before the call and back after it.
        const auto got = GroupPanesView::fittedWidths(std::vector<double>(weights.begin(), weights.end()), room);
        QCOMPARE(QList<double>(got.begin(), got.end()), widths);
    }

    void expandedAndDragged()
    {
        const std::vector<QString> two {QStringLiteral("a"), QStringLiteral("b")};
        const std::vector<QString> three {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // The other pane shrinks to 360 and the expanded one takes the rest, 1500 - 360 = 1140.
        QCOMPARE(GroupPanesView::widthsFor(two, QStringLiteral("a"), std::nullopt, 1500), (std::vector<double> {1140, 360}));
        // Here the rest would be only 1500 - 720 = 780, but the expanded pane gets 792. The three
        // add up to 1512, so the row is 12 wider than its room.
        QCOMPARE(GroupPanesView::widthsFor(three, QStringLiteral("a"), std::nullopt, 1500), (std::vector<double> {792, 360, 360}));
        // In a room of 700 the expanded pane fills all of it and the other keeps its 360 beside
        // it, 1060 together. selectedPaneScrollsIntoView scrolls through exactly this arrangement.
        QCOMPARE(GroupPanesView::widthsFor(two, QStringLiteral("b"), std::nullopt, 700), (std::vector<double> {360, 700}));
        // An expanded id that is not a member is ignored.
        QCOMPARE(GroupPanesView::widthsFor(two, QStringLiteral("z"), std::nullopt, 1000), (std::vector<double> {500, 500}));
        // A drag only moves width between the two panes at the edge, so their sum stays at 1000.
        // It stops when one of them reaches 360: of the 200 asked for, 140 are used.
        QCOMPARE(GroupPanesView::draggedWidths({500, 500}, 0, 200), (std::vector<double> {640, 360}));
        QCOMPARE(GroupPanesView::draggedWidths({500, 500}, 0, -900), (std::vector<double> {360, 640}));
        // Both panes are at their least width already, so there is nothing to give in either
        // direction.
        QCOMPARE(GroupPanesView::draggedWidths({360, 360}, 0, 50), (std::vector<double> {360, 360}));
        // Two panes have one edge, number 0. Edge 1 has no pane on its right, and the widths come
        // back as they were.
        QCOMPARE(GroupPanesView::draggedWidths({500, 500}, 1, 50), (std::vector<double> {500, 500}));

        SamplePaneHost host;
        host.setExpandedPane(QStringLiteral("a"));
        // Setting widths by hand ends an expansion, as the next line checks. Otherwise the
        // expanded pane would hide the widths just chosen.
        host.setPaneWeights({640, 360}, two);
        QVERIFY(!host.expandedPane());
        // Weights are kept by session id and added to those already there: after this call a and b
        // still have theirs and c has joined them.
        host.setPaneWeights({700}, {QStringLiteral("c")});
        QCOMPARE(*host.weights(three), (std::vector<double> {640, 360, 700}));
        // No weight was ever set for d. It comes out at 640, the weight of a, which is the only
        // other member asked about; the product with zero adds nothing to the expected number.
        QCOMPARE(*host.weights({QStringLiteral("a"), QStringLiteral("d")}), (std::vector<double> {640, (640 + 360 + 700) / 3.0 * 0 + 640}));
        host.resetPaneWeights(three);
        // Once they are reset there is no list at all, which is how a caller can tell "share
        // equally" from a set of weights.
        QVERIFY(!host.weights(three));
    }

    // ---- the feed at a fixed clock -----------------------------------------------------------

    void feedRowsAndClock()
    {
        SamplePaneHost host;
        PaneActivity feed(&host);
        setActivityClock(&feed, t0.addSecs(75));
        Session s = session(SessionStatus::working);
        // The session was resumed 50 seconds before t0, between the replies at -60 and 0. That
        // places the "resumed" row between the past reply and the live card.
        s.resumedAt = t0.addSecs(-50);
        SessionStep step;
        step.text = QStringLiteral("Running tests");
        step.at = t0.addSecs(30);
        s.step = step;
        PaneActivity::Input input;
        input.session = s;
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix the login"), t0.addSecs(-100)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Looking at it."), t0.addSecs(-60)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Found it."), t0)};
        feed.setInput(input);
        // The last reply has no row of its own while it is the latest: it is the content of the
        // live card, whose id is always "now". Each other id ends in its entry's time, which is
        // why a row can be found again after the input changes.
        QCOMPARE(feed.rowIds(),
                 (QStringList {QStringLiteral("asked-") + ActivityTimeline::entryTime(t0.addSecs(-100)),
                               QStringLiteral("past-") + ActivityTimeline::entryTime(t0.addSecs(-60)),
                               QStringLiteral("resumed"), QStringLiteral("now")}));
        // A QPointer turns null when its widget is deleted, so the checks after the later setInput
        // calls can tell a kept card from one that was destroyed and replaced.
        QPointer<NowCard> now = qobject_cast<NowCard *>(feed.row(QStringLiteral("now")));
        QVERIFY(now);
        QCOMPARE(now->shownLabel(), QStringLiteral("Working · 1 min"));
        QVERIFY(now->stepLine());
        // The step began at 30 and the clock stands at 75, which makes 45 seconds. The card's own
        // time counts from the reply at t0 and is 75 seconds, written as "1 min".
        QCOMPARE(now->stepLine()->shownText(), QStringLiteral("Running tests · 45 s"));
        auto *past = feed.row(QStringLiteral("past-") + ActivityTimeline::entryTime(t0.addSecs(-60)));
        // A past reply shows the time until the next entry and not its age: from -60 to 0 is one
        // minute, whatever the clock says.
        QCOMPARE(past->findChild<PaneLabel *>(QStringLiteral("took"))->text(), QStringLiteral("1 min"));

        // The live card keeps its identity while its content changes.
        input.entries.push_back(entry(ActivityEntry::Kind::said, QStringLiteral("Fixed."), t0.addSecs(70)));
        // The session still holds its step, but a finished turn does not show it. The new reply is
        // at 70, so the label counts five seconds up to the clock at 75.
        input.session.status = SessionStatus::waiting;
        input.session.waitingFor = WaitingFor::done;
        feed.setInput(input);
        QVERIFY2(now, "the live card was made anew");
        QCOMPARE(QPointer<QWidget>(feed.row(QStringLiteral("now"))), QPointer<QWidget>(now));
        QCOMPARE(now->shownLabel(), QStringLiteral("Done · 5 s"));
        QVERIFY(!now->stepLine());

        // Entries stamped by a computer whose clock runs ahead: never a negative time.
        input.entries.push_back(entry(ActivityEntry::Kind::said, QStringLiteral("Later."), t0.addSecs(90)));
        input.session.status = SessionStatus::working;
        input.session.waitingFor.reset();
        input.session.step->at = t0.addSecs(120);
        feed.setInput(input);
        QVERIFY2(now, "the live card was made anew");
        QCOMPARE(now->shownLabel(), QStringLiteral("Working · 0 s"));
        QCOMPARE(now->stepLine()->shownText(), QStringLiteral("Running tests · 0 s"));

        // Moving the clock on moves every card's time.
        setActivityClock(&feed, t0.addSecs(90 + 125));
        // The last reply is at 90 and the clock now at 215. The 125 seconds between them are
        // written as "2 min", with whole minutes only.
        QCOMPARE(now->shownLabel(), QStringLiteral("Working · 2 min"));
    }

    // A sent prompt longer than the pane is wide wraps inside its bubble, every line shown.
    void askedTextWrapsInANarrowFeed()
    {
        SamplePaneHost host;
        QWidget window;
        window.resize(280, 600);
        auto *scroll = new QScrollArea(&window);
        // The feed takes the width of the viewport instead of its own preferred width, and the
        // sideways bar is off. A prompt that did not wrap would be cut at the edge.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->resize(280, 600);
        auto *feed = new PaneActivity(&host);
        scroll->setWidget(feed);
        PaneActivity::Input input;
        input.session = session(SessionStatus::idle);
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Our builds fetch images from two registries. Pin them to one, and say which."),
                               t0)};
        feed->setInput(input);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Narrow it after the first layout, as the group's panes do when they share the width.
        window.resize(240, 600);
        // The window has no layout, so the scroll area does not follow its size and has to be
        // narrowed by hand as well.
        scroll->resize(240, 600);
        QCoreApplication::processEvents();
        auto *piece = feed->findChild<ui::SelectablePieceView *>();
        QVERIFY(piece);
        QTRY_VERIFY(piece->width() < 240);
        // At this width the text needs more height than its size hint, which shows that it really
        // runs over more lines. The next check then asks that the bubble was given all of that
        // height, so no line is cut off.
        QVERIFY(piece->heightForWidth(piece->width()) > piece->sizeHint().height());
        QTRY_COMPARE(piece->height(), piece->heightForWidth(piece->width()));
    }

    void feedKeepsRowsInOrder()
    {
        SamplePaneHost host;
        PaneActivity feed(&host);
        setActivityClock(&feed, t0.addSecs(30));
        // Reads the order from the layout and translates each widget back to its row id. Comparing
        // this with rowIds() checks that the rows on screen and the feed's own list agree. Layout
        // items without a widget, such as the space at the end, are skipped.
        const auto inColumn = [&feed] {
            QStringList out;
            for (int i = 0; i < feed.layout()->count(); ++i)
                if (QWidget *w = feed.layout()->itemAt(i)->widget())
                    for (const QString &id : feed.rowIds())
                        if (QPointer<QWidget>(feed.row(id)) == QPointer<QWidget>(w))
                            out << id;
            return out;
        };
        PaneActivity::Input input;
        input.session = session(SessionStatus::working);
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix the login"), t0.addSecs(-100)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Looking at it."), t0.addSecs(-60)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Found it."), t0)};
        // The first input is kept as a copy, because the same feed is taken back to it at the end
        // of the test.
        const PaneActivity::Input first = input;
        feed.setInput(input);
        const QString asked = QStringLiteral("asked-") + ActivityTimeline::entryTime(t0.addSecs(-100));
        const QString looking = QStringLiteral("past-") + ActivityTimeline::entryTime(t0.addSecs(-60));
        const QPointer<QWidget> askedRow = feed.row(asked);
        QCOMPARE(inColumn(), feed.rowIds());

        // A push in the middle and a new reply at the end: the rows that stay are the same
        // widgets, and the column holds every row in the feed's order.
        ActivityEntry push = entry(ActivityEntry::Kind::push, QString(), t0.addSecs(-80));
        // The push goes in at index 1 with a time between its neighbours, -80 between -100 and
        // -60, so the list stays sorted by time.
        input.entries.insert(input.entries.begin() + 1, push);
        input.entries.push_back(entry(ActivityEntry::Kind::said, QStringLiteral("Fixed."), t0.addSecs(20)));
        feed.setInput(input);
        // "Found it." was the live card's text and has become a past row, since "Fixed." is now
        // the latest reply. The live card keeps its place at the end.
        QCOMPARE(feed.rowIds(),
                 (QStringList {asked, QStringLiteral("pushed-") + ActivityTimeline::entryTime(t0.addSecs(-80)), looking,
                               QStringLiteral("past-") + ActivityTimeline::entryTime(t0), QStringLiteral("now")}));
        QCOMPARE(inColumn(), feed.rowIds());
        QVERIFY(askedRow);
        QCOMPARE(QPointer<QWidget>(feed.row(asked)), askedRow);

        // And back: the rows that went are gone from the column.
        feed.setInput(first);
        QCOMPARE(feed.rowIds(), (QStringList {asked, looking, QStringLiteral("now")}));
        QCOMPARE(inColumn(), feed.rowIds());
        // Three rows and the space make four. The count also catches an empty item left behind by
        // a removed row, which inColumn would pass over.
        QCOMPARE(feed.layout()->count(), 4); // the rows and the room below them
        QVERIFY(askedRow);
        QCOMPARE(QPointer<QWidget>(feed.row(asked)), askedRow);
    }

    // A reply that another reply now follows keeps its row; only the rail runs on from it.
    void feedKeepsAReplyThatIsFollowed()
    {
        SamplePaneHost host;
        PaneActivity feed(&host);
        setActivityClock(&feed, t0.addSecs(60));
        PaneActivity::Input input;
        input.session = session(SessionStatus::working);
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix the login"), t0.addSecs(-100)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Looking at it."), t0.addSecs(-60)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Found it."), t0.addSecs(-30))};
        feed.setInput(input);
        const QString looking = QStringLiteral("past-") + ActivityTimeline::entryTime(t0.addSecs(-60));
        const QPointer<QWidget> lookingRow = feed.row(looking);
        QVERIFY(lookingRow);
        // Only the live card follows this reply so far, and the rail does not run on to it. Once a
        // second past reply stands below, the same row must change this property in place.
        QVERIFY(!lookingRow->property("railContinues").toBool());

        input.entries.push_back(entry(ActivityEntry::Kind::said, QStringLiteral("Fixed."), t0));
        feed.setInput(input);
        QCOMPARE(feed.rowIds(), (QStringList {QStringLiteral("asked-") + ActivityTimeline::entryTime(t0.addSecs(-100)), looking,
                                              QStringLiteral("past-") + ActivityTimeline::entryTime(t0.addSecs(-30)),
                                              QStringLiteral("now")}));
        QVERIFY2(lookingRow, "the reply's row was built again");
        QCOMPARE(QPointer<QWidget>(feed.row(looking)), lookingRow);
        QVERIFY(lookingRow->property("railContinues").toBool());
    }

    void feedPlaceholders()
    {
        SamplePaneHost host;
        PaneActivity feed(&host);
        PaneActivity::Input input;
        // The session was resumed and names a model but has no entries. A resume alone makes no
        // row, so the feed is empty and shows its placeholder.
        input.session = session(SessionStatus::idle, std::nullopt, QStringLiteral("codex"));
        input.session.resumedAt = t0;
        input.session.model = QStringLiteral("gpt-5");
        feed.setInput(input);
        QVERIFY(qobject_cast<EmptyActivity *>(feed.placeholderCard()));
        QVERIFY(feed.rowIds().isEmpty());
        QCOMPARE(EmptyActivity::overline(input.session, ClaudeStartup::ready()), QStringLiteral("Ready · gpt-5"));

        input.session = session(SessionStatus::idle);
        // The folder question is open but no keys are known for it. The card can then not offer
        // the yes answer and disables that button, while leaving stays possible because Escape
        // needs no marked line.
        input.startup = ClaudeStartup::trustFolder(std::nullopt);
        std::vector<std::vector<KeyName>> pressed;
        connect(&feed, &PaneActivity::keysChosen, &feed, [&](const std::vector<KeyName> &keys) { pressed.push_back(keys); });
        feed.setInput(input);
        auto *trust = qobject_cast<TrustFolderCard *>(feed.placeholderCard());
        QVERIFY(trust);
        QVERIFY(!trust->trustButton()->isEnabled());
        trust->exitButton()->click();
        QCOMPARE(pressed, (std::vector<std::vector<KeyName>> {{KeyName::escape}}));

        // The startup value still says that the question is open. The end of the session goes
        // before it, so the trust card gives way to the empty card.
        input.session.status = SessionStatus::gone;
        feed.setInput(input);
        QVERIFY(qobject_cast<EmptyActivity *>(feed.placeholderCard()));
        QCOMPARE(EmptyActivity::sentences(input.session, input.startup).first, QStringLiteral("This session has ended."));
    }

    // The empty card's two-colour sentence follows a change of appearance made after it was
    // built: its first half stays in ink, never the other appearance's ink.
    void emptyCardFollowsTheAppearance()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // The guard puts the appearance back even when one of the checks below leaves the function
        // early. The tests after this one read colours from the same shared object.
        const auto reset = qScopeGuard([] { ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt); });
        QWidget host;
        host.setAutoFillBackground(true);
        auto *card = new EmptyActivity(session(SessionStatus::idle), ClaudeStartup::ready(), &host);
        // A widget that has no height for its width answers with zero or less, and the size hint
        // is used in that case.
        card->resize(520, card->heightForWidth(520) > 0 ? card->heightForWidth(520) : card->sizeHint().height());
        host.resize(card->size());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Dark comes first because the card was built in light, so it is a real change. Light
        // follows to show that the way back works as well.
        for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // The host is a plain widget and does not follow the chosen appearance, so its ground
            // is repainted by hand. Without this the ink of one appearance would be measured on
            // the ground of the other.
            QPalette ground = host.palette();
            ground.setColor(QPalette::Window, ui::Palette::background.current());
            host.setPalette(ground);
            auto *body = card->findChild<QLabel *>(QStringLiteral("emptyBody"));
            QVERIFY(body);
            // Looks for pixels in the ink of the current appearance within the label's area, and
            // retries because the repaint comes with later events. More than 40 of them are taken
            // as written text.
            QTRY_VERIFY2(test::inkedPixels(test::picture(&host), &host, body, ui::Palette::ink.current()) > 40,
                         scheme == ui::ColorScheme::dark ? "dark" : "light");
        }
    }

    void stoppedTurn()
    {
        SamplePaneHost host;
        PaneActivity feed(&host);
        QStringList sent;
        PaneActivity::Input input;
        input.session = session(SessionStatus::waiting, WaitingFor::stopped);
        input.session.stoppedBecause = StoppedBecause::quiet;
        // The blanks and the line break around the prompt are there on purpose: the resend button
        // has to send the text exactly as it was written, as the check on the sent list shows.
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("  Fix it \n"), t0.addSecs(-90)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Half way"), t0.addSecs(-10))};
        connect(&feed, &PaneActivity::sendRequested, &feed, [&](const QString &text) { sent << text; });
        feed.setInput(input);
        auto *card = qobject_cast<StoppedTurnCard *>(feed.row(QStringLiteral("now")));
        QVERIFY(card);
        // Counted from the prompt at -90, the last reply is 80 seconds away and the start of the
        // status 90. Either way the label reads "1 min".
        QCOMPARE(card->turn().overline, QStringLiteral("Stopped · after 1 min"));
        card->continueButton()->click();
        card->resendButton()->click();
        QCOMPARE(sent, (QStringList {QStringLiteral("continue"), QStringLiteral("  Fix it \n")}));
        input.isSending = true;
        input.entries.push_back(entry(ActivityEntry::Kind::said, QStringLiteral("More"), t0.addSecs(-5)));
        feed.setInput(input);
        // The card is looked up again, since the new input may have been given another widget.
        // While a message is on its way the button is disabled, so the same request cannot be sent
        // twice.
        card = qobject_cast<StoppedTurnCard *>(feed.row(QStringLiteral("now")));
        QVERIFY(!card->continueButton()->isEnabled());
    }

    void stoppedTurnNamesTheAgent_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("reason");
        // The headline uses the short name and the reason the product's full name, which differ
        // only for Claude. The shell row shows that an agent's name is written with a capital.
        QTest::newRow("claude") << "claude" << "Claude stopped partway through this reply." << "Claude Code hit an error.";
        QTest::newRow("codex") << "codex" << "Codex stopped partway through this reply." << "Codex hit an error.";
        QTest::newRow("shell") << "shell" << "Shell stopped partway through this reply." << "Shell hit an error.";
    }
    void stoppedTurnNamesTheAgent()
    {
        QFETCH(QString, agent);
        QFETCH(QString, headline);
        QFETCH(QString, reason);
        SamplePaneHost host;
        PaneActivity feed(&host);
        PaneActivity::Input input;
        input.session = session(SessionStatus::waiting, WaitingFor::stopped, agent);
        input.session.stoppedBecause = StoppedBecause::error;
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Fix it"), t0.addSecs(-90)),
                         entry(ActivityEntry::Kind::errored, QString(), t0.addSecs(-10))};
        feed.setInput(input);
        auto *card = qobject_cast<StoppedTurnCard *>(feed.row(QStringLiteral("now")));
        QVERIFY(card);
        QCOMPARE(card->findChild<PaneLabel *>(QStringLiteral("stoppedHeadline"))->text(), headline);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("stoppedReason"))->text(), reason);
        QCOMPARE(card->turn().reason, reason);
    }

    void receiptLifetime()
    {
        // For an answer given elsewhere the symbol chooses the words: a clock reads as too late,
        // an iphone as answered elsewhere, and the receipt's own "Allowed" is not shown. That text
        // appears only once the tone is "went".
        PromptReceipt r {QStringLiteral("p1"), QStringLiteral("s1"), QStringLiteral("Allowed"), QStringLiteral("clock"), PromptReceipt::Tone::elsewhere};
        QCOMPARE(PaneReceipt::text(r), QStringLiteral("Too late for this card"));
        r.symbol = QStringLiteral("iphone");
        QCOMPARE(PaneReceipt::text(r), QStringLiteral("Answered elsewhere"));
        r.tone = PromptReceipt::Tone::went;
        QCOMPARE(PaneReceipt::text(r), QStringLiteral("Allowed"));
        int done = 0;
        {
            PaneReceipt view(r);
            connect(&view, &PaneReceipt::ended, &view, [&] { ++done; });
            QTest::qWait(PaneReceipt::lifetimeMs / 2);
            PromptReceipt newer = r;
            newer.id = QStringLiteral("p2");
            // A receipt with another id replaces the one on show. The old one counts as ended at
            // once, so whoever waits for its end is not left without a signal.
            view.setReceipt(newer);
            QCOMPARE(done, 1); // the old one ended, the new one starts its full time
            // By now more than one full lifetime has passed since the view was made, but only half
            // of one and 300 ms since the new receipt. A timer that had not been started afresh
            // would have raised the count here.
            QTest::qWait(PaneReceipt::lifetimeMs / 2 + 300);
            QCOMPARE(done, 1);
            QTRY_COMPARE_WITH_TIMEOUT(done, 2, PaneReceipt::lifetimeMs);
        }
        {
            // This view is destroyed as soon as it is made, and its end is still reported. The
            // view above had already ended by its timer and added nothing when it went, so the
            // count goes from 2 to 3.
            PaneReceipt view(r);
            connect(&view, &PaneReceipt::ended, &view, [&] { ++done; });
        }
        // Gone early: still ended.
        QCOMPARE(done, 3);
    }

    void bodyChoice_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("activity"); // -1 absent
        QTest::addColumn<bool>("terminalMode");
        QTest::addColumn<bool>("streams");
        QTest::addColumn<bool>("showsActivity");
        QTest::addColumn<bool>("showsTerminal");
        QTest::newRow("feed") << "claude" << 1 << false << true << true << false;
        // The computer offers a feed here, yet the chosen mode goes before it. In the next row it
        // is the other way round: activity is chosen, but without a feed the terminal is shown.
        QTest::newRow("terminal mode, live") << "claude" << 1 << true << true << false << true;
        QTest::newRow("no feed offered") << "claude" << 0 << false << true << false << true;
        // An absent flag is not the same as "no". With no stream either, neither body is chosen,
        // where a plain "no" in the row above leads to the terminal.
        QTest::newRow("flag absent") << "claude" << -1 << false << false << false << false;
        QTest::newRow("agent not listed") << "gemini" << 1 << false << true << false << true;
    }
    void bodyChoice()
    {
        QFETCH(QString, agent);
        QFETCH(int, activity);
        QFETCH(bool, terminalMode);
        QFETCH(bool, streams);
        QFETCH(bool, showsActivity);
        QFETCH(bool, showsTerminal);
        AgentCapabilities caps = AgentCapabilities::standard();
        // The column has three states: -1 leaves the flag absent, 0 is false and 1 is true. Only
        // the first agent of the list is changed, which is why the row with an agent that is not
        // listed ends at the terminal despite its 1.
        caps.agents.front().activity = activity < 0 ? std::nullopt : std::optional(activity == 1);
        const auto c = PaneBodyChoice::of(caps, streams, session(SessionStatus::idle, std::nullopt, agent),
                                          terminalMode ? SessionViewMode::terminal : SessionViewMode::activity);
        QCOMPARE(c.showsActivity, showsActivity);
        QCOMPARE(c.showsTerminal, showsTerminal);
    }

    void readOnlyScreenWithFoot()
    {
        PairedDaemon d;
        d.id = QStringLiteral("here");
        // The session waits for an answer, but the link is given no prompts. This pair is what
        // leads to the fallback foot, which shows the session's last line as its message.
        Session s = session(SessionStatus::waiting, WaitingFor::answer);
        s.lastLine = QStringLiteral("Proceed? (y/n)");
        std::unique_ptr<MacLink> link(demoLink(d, {s}, std::vector<Prompt> {}));
        Screen screen;
        screen.sessionId = s.id;
        screen.lines = {QStringLiteral("$ make"), QStringLiteral("Proceed? (y/n)")};
        link->setScreen(screen);
        link->setAgents(AgentCapabilities::standard());
        // Makes sure that this link offers no live terminal, as the pane would otherwise not need
        // the read-only screen this test is about.
        QVERIFY(!link->streamsTerminal());
        SamplePaneHost host;
        // The pane holds plain pointers to the link and the host. It is declared after both and so
        // destroyed before them.
        PaneView pane(link.get(), s, &host);
        QTextEdit *text = shownScreen(pane);
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("$ make\nProceed? (y/n)"));
        QCOMPARE(int(pane.foot().kind), int(PaneState::Foot::Kind::fallback));
        QVERIFY(pane.fallbackCard());
        QVERIFY(pane.footColumn()->isVisible());
        QVERIFY(pane.fallbackCard()->isVisible());
        QCOMPARE(pane.fallbackCard()->findChild<QLabel *>(QStringLiteral("fallbackMessage"))->text(), s.lastLine);
        QVERIFY(pane.composerSlot()->isVisible());
        // Not selected: drawn at 90 %.
        QCOMPARE(pane.shownOpacity(), 0.9);
        host.setSelection(s.id);
        pane.refresh();
        QCOMPARE(pane.shownOpacity(), 1.0);
    }

    void readOnlyScreenDrawsStyledRows()
    {
        PairedDaemon d;
        d.id = QStringLiteral("here");
        Session s = session(SessionStatus::working);
        std::unique_ptr<MacLink> link(demoLink(d, {s}, std::vector<Prompt> {}));
        link->setAgents(AgentCapabilities::standard());
        Screen screen;
        screen.sessionId = s.id;
        // The second row is empty and does not appear in the text, so blank rows at the end of a
        // screen are not drawn.
        screen.lines = {QStringLiteral("ok fail"), QStringLiteral("")};
        // The sequences are the usual terminal ones: 1 is bold, 31 is red and 0 ends both. The
        // plain lines above hold the same words without them.
        screen.styled = std::vector<QString> {QStringLiteral("ok \x1b[1;31mfail\x1b[0m"), QString()};
        link->setScreen(screen);
        SamplePaneHost host;
        PaneView pane(link.get(), s, &host);
        QTextEdit *text = shownScreen(pane);
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("ok fail"));
        // The styled row's colour and weight reach the text; the escapes do not.
        const QTextBlock row = text->document()->firstBlock();
        // Qt splits a block into one fragment for each run of equal format. "ok " and "fail" make
        // two, so the style begins exactly at the word and does not spill over to the left.
        QList<QTextFragment> fragments;
        for (auto it = row.begin(); !it.atEnd(); ++it)
            fragments << it.fragment();
        QCOMPARE(fragments.size(), 2);
        QCOMPARE(fragments[1].text(), QStringLiteral("fail"));
        QCOMPARE(fragments[1].charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(fragments[1].charFormat().foreground().color() != fragments[0].charFormat().foreground().color());
        // A newer screen replaces the text.
        screen.seq = 2;
        screen.lines = {QStringLiteral("done")};
        screen.styled = std::vector<QString> {QStringLiteral("\x1b[32mdone")};
        link->setScreen(screen);
        pane.refresh();
        QCOMPARE(text->toPlainText(), QStringLiteral("done"));
    }

    void viewModeSwitch()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        ViewModeSwitch view(nullptr, &store);
        QCOMPARE(view.shownMode(), SessionViewMode::activity);
        QCOMPARE(view.segments()->segments().size(), 2);
        QCOMPARE(view.segments()->segments().at(0)->accessibleName(), QStringLiteral("Terminal view"));
        QCOMPARE(view.toolTip(), QStringLiteral("Show every session's activity or its terminal"));
        view.segments()->segments().at(0)->click();
        QCOMPARE(store.value(QStringLiteral("sessionViewMode")).toString(), QStringLiteral("terminal"));
        // The mode is written past the switch, straight into the store. The switch has to notice
        // this by itself, as nothing here tells it to update.
        sessionViewMode::write(SessionViewMode::activity, &store);
        QCOMPARE(view.shownMode(), SessionViewMode::activity);
    }

    // ---- springs of the group panes ----------------------------------------------------------

    void expansionSprings_data()
    {
        QTest::addColumn<bool>("terminalMode");
        QTest::addColumn<QString>("otherAgent");
        QTest::addColumn<bool>("springs");
        // Springs are for groups in which every pane shows its feed. Each of the other rows breaks
        // this in one way, and a single pane without a feed is enough to make the widths jump.
        QTest::newRow("every pane on its feed") << false << "claude" << true;
        QTest::newRow("terminal mode") << true << "claude" << false;
        QTest::newRow("an agent without a feed") << false << "codex" << false;
        QTest::newRow("an agent the computer does not list") << false << "gemini" << false;
    }
    void expansionSprings()
    {
        QFETCH(bool, terminalMode);
        QFETCH(QString, otherAgent);
        QFETCH(bool, springs);
        // No store is passed, so this goes to the one the panes read by default. The guard below
        // sets it back to activity even when a check fails, as the rows and tests that follow
        // depend on it.
        sessionViewMode::write(terminalMode ? SessionViewMode::terminal : SessionViewMode::activity);
        const auto restore = qScopeGuard([] { sessionViewMode::write(SessionViewMode::activity); });
        Session a = session(SessionStatus::idle);
        Session b = session(SessionStatus::idle, std::nullopt, otherAgent);
        // Expansion, selection and weights all go by session id, so the second session may not
        // keep the id it got from session().
        b.id = QStringLiteral("s2");
        PairedDaemon d;
        d.id = QStringLiteral("here");
        std::unique_ptr<MacLink> link(demoLink(d, {a, b}, std::vector<Prompt> {}));
        AgentCapabilities caps = AgentCapabilities::standard();
        // Only the first agent is given a feed. Codex is listed without one and gemini is not
        // listed at all, and the table expects both to prevent the spring.
        caps.agents.front().activity = true;
        link->setAgents(caps);
        SamplePaneHost host;
        host.setSelection(a.id);
        GroupPanesView panes(link.get(), {a, b}, &host);
        panes.resize(1500, 500);
        panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panes));
        QCOMPARE(panes.everyPaneShowsFeed(), springs);
        QCOMPARE(panes.shownWidths(), (std::vector<double> {750, 750}));
        QCOMPARE(panes.expansionSpring()->duration(), ui::Motion::standard.durationMs());
        QCOMPARE(panes.expansionSpring()->easingCurve(), ui::Motion::standard.easingCurve());

        // A spring that ran leaves a change to Running in the record even if it is over by now.
        // The first argument of stateChanged is the new state.
        const auto sprang = [](const QSignalSpy &spy) {
            for (const QList<QVariant> &args : spy)
                if (args.at(0).value<QAbstractAnimation::State>() == QAbstractAnimation::Running)
                    return true;
            return false;
        };
        // Waits until nothing moves and then compares the computed widths with the real geometry
        // of the panes. The edge is expected one pixel left of the boundary, which is where QRect,
        // rounding down, puts the centre of a strip of even width that lies half on each side.
        const auto settled = [&](const std::vector<double> &widths) {
            QTRY_COMPARE_WITH_TIMEOUT(panes.expansionSpring()->state(), QAbstractAnimation::Stopped, 5000);
            QCOMPARE(panes.shownWidths(), widths);
            QCOMPARE(panes.panes().at(0)->width(), int(widths[0]));
            QCOMPARE(panes.panes().at(1)->geometry().left(), int(widths[0]));
            QCOMPARE(panes.edges().at(0)->geometry().center().x(), int(widths[0]) - 1);
        };

        QSignalSpy spy(panes.expansionSpring(), &QAbstractAnimation::stateChanged);
        host.setExpandedPane(a.id);
        QTRY_COMPARE(panes.expandedIndex(), std::optional<int>(0));
        QCOMPARE(sprang(spy), springs);
        // Without a spring the final widths must be there at once, before any waiting.
        if (!springs)
            QCOMPARE(panes.shownWidths(), (std::vector<double> {1140, 360}));
        settled({1140, 360});
        // A failed check inside the lambda returns from the lambda only. The test has to ask for
        // the failure itself, or it would go on with panes in the wrong state.
        if (QTest::currentTestFailed())
            return;

        // A double click on the edge ends the expansion, and springs the same way.
        spy.clear();
        panes.resetWidths();
        QTRY_COMPARE(panes.expandedIndex(), std::optional<int>());
        QCOMPARE(sprang(spy), springs);
        settled({750, 750});
        if (QTest::currentTestFailed())
            return;

        // Widths that change while the expanded pane stays as it was never spring.
        spy.clear();
        // The weights add up to the 1500 of the room and both are above the least width, so they
        // come out unchanged as widths. No pane is expanded before or after.
        host.setPaneWeights({900, 600}, {a.id, b.id});
        QTRY_COMPARE(panes.shownWidths(), (std::vector<double> {900, 600}));
        QVERIFY(!sprang(spy));
    }

    void selectedPaneScrollsIntoView()
    {
        PairedDaemon d;
        d.id = QStringLiteral("here");
        std::vector<Session> members;
        for (const char *id : {"s1", "s2", "s3"}) {
            Session s = session(SessionStatus::idle);
            s.id = QString::fromLatin1(id);
            members.push_back(s);
        }
        std::unique_ptr<MacLink> link(demoLink(d, members, std::vector<Prompt> {}));
        SamplePaneHost host;
        host.setSelection(QStringLiteral("s1"));
        GroupPanesView panes(link.get(), members, &host);
        // Three panes need at least 3 * 360 = 1080 and the view has 800, so the row must scroll by
        // up to 280.
        panes.resize(800, 500);
        panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panes));
        QVERIFY(panes.scrollsSideways());
        QScrollBar *bar = panes.scroller()->horizontalScrollBar();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(panes.scrollSpring()->duration(), ui::Motion::standard.durationMs());
        QSignalSpy spy(panes.scrollSpring(), &QAbstractAnimation::stateChanged);

        // The last pane (720 to 1080) comes wholly into view by the least scroll, and springs there.
        host.setSelection(QStringLiteral("s3"));
        // The scroll is worked out together with the layout, which runs from the event loop.
        // Before this line the spring would not have started.
        QCoreApplication::processEvents();
        QVERIFY(!spy.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(panes.scrollSpring()->state(), QAbstractAnimation::Stopped, 5000);
        QCOMPARE(spy.first().at(0).value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
        QCOMPARE(bar->value(), 1080 - 800);

        // A pane already in view does not move the row.
        spy.clear();
        host.setSelection(QStringLiteral("s2"));
        // The layout runs on the next turn of the event loop.
        QCoreApplication::processEvents();
        // The view now shows 280 to 1080 and the second pane lies at 360 to 720. It is in view
        // already, and the spring must not even start.
        QVERIFY(spy.isEmpty());
        QCOMPARE(bar->value(), 1080 - 800);

        host.setSelection(QStringLiteral("s1"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 5000);

        // Two panes in a room of 700, the second expanded and selected: 360 and 700 wide, and
        // the row ends scrolled to the second, after the row itself grew.
        panes.setMembers(link.get(), {members[0], members[1]});
        panes.resize(700, 500);
        host.setSelection(QStringLiteral("s2"));
        // The target lies beyond the old range of the scroll bar: the row grows to 360 + 700 =
        // 1060, and only then can it scroll by 360 in a room of 700. A target computed before the
        // row had grown would be cut short.
        host.setExpandedPane(QStringLiteral("s2"));
        QTRY_COMPARE_WITH_TIMEOUT(panes.shownWidths(), (std::vector<double> {360, 700}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(panes.scrollSpring()->state(), QAbstractAnimation::Stopped, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 360, 5000);
        // Standing over the sideways scroll bar, never under it.
        QCOMPARE(panes.panes().at(1)->geometry(), QRect(360, 0, 700, 500 - bar->height()));
        QCOMPARE(panes.scroller()->viewport()->height(), 500 - bar->height());
        QVERIFY(bar->isVisible() && bar->height() > 0);
    }

    // ---- a pane on a real link ---------------------------------------------------------------

    void livePane()
    {
        Service service;
        // Two sessions with separate roles. The first is working, and its activity grows by one
        // reply every 2.5 seconds, which drives the feed and its clock. The second waits on a
        // permission prompt and is used for the foot, the seen mark, the answer and the keys.
        const QJsonObject script = QJsonDocument::fromJson(test::jq(
            "{'daemon':{'name':'Studio','id':'studio'},'tokens':['dev-token'],'sessions':["
            "{'session':{'id':'s1','name':'fix-login','agent':'claude','cwd':'/home/ada/app','status':'working',"
            "'statusSince':'now-30s','lastLine':'','createdAt':'now-5m'},"
            "'activity':[{'kind':'asked','text':'Fix the login','at':'now-2m'},{'kind':'said','text':'Looking.','at':'now-90s'}],"
            "'screen':['\\u276f ','\\u2500\\u2500\\u2500'],"
            "'grow':{'everyMs':2500,'entries':[{'kind':'said','text':'Found the cause.'},{'kind':'said','text':'Writing the fix.'}]}},"
            "{'session':{'id':'s2','name':'ask','agent':'claude','cwd':'/home/ada/app','status':'waiting','waitingFor':'answer',"
            "'statusSince':'now-5s','lastLine':'','createdAt':'now-5m'},"
            "'activity':[{'kind':'asked','text':'Delete it?','at':'now-1m'}],"
            "'prompts':[{'promptId':'q1','since':'now-5s','kind':'permission','tool':'Bash','detail':'rm -rf build'}]}"
            "]}")).object();
        QVERIFY(service.start(script));
        MacLink link(service.record());
        // The clients are attached before the link connects, so they are in place when the first
        // data arrives.
        attachFeatureClients(link);
        link.connect();
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 10000);
        // Being connected does not mean that the sessions have arrived. The wait is needed because
        // the panes are built from a dereferenced lookup of this session.
        QTRY_VERIFY_WITH_TIMEOUT(link.session(QStringLiteral("s1")).has_value(), 5000);

        SamplePaneHost host;
        host.setLocalLink(&link);
        host.setSelection(QStringLiteral("s1"));
        // While the application is not active, nothing is marked seen.
        host.setActive(false);
        GroupPanesView panes(&link, {*link.session(QStringLiteral("s1")), *link.session(QStringLiteral("s2"))}, &host);
        panes.resize(1000, 700);
        panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panes));
        QCOMPARE(panes.panes().size(), 2);
        PaneView *pane = panes.panes().at(0);
        // A pane on show subscribes to its session. The end of the test checks the other half:
        // hiding the panes gives the subscription up.
        QVERIFY(link.subscriptions().count(QStringLiteral("s1")));

        // The feed follows the growing activity.
        QTRY_VERIFY_WITH_TIMEOUT(pane->activity()->rowIds().contains(QStringLiteral("now")), 5000);
        QPointer<NowCard> now = qobject_cast<NowCard *>(pane->activity()->row(QStringLiteral("now")));
        QVERIFY(now);
        // The last scripted reply is due about five seconds in, so the limit leaves ample room.
        // The card must still be the same widget, although its text was replaced on the way.
        QTRY_VERIFY_WITH_TIMEOUT(now && now->textView() && now->textView()->markdown() == QStringLiteral("Writing the fix."), 12000);
        QCOMPARE(QPointer<QWidget>(pane->activity()->row(QStringLiteral("now"))), QPointer<QWidget>(now));

        // Its clock runs on its own.
        const QString before = now->shownLabel();
        // No clock was set in this test, so the label runs on real time and changes within a
        // second or so. Should the card be deleted, the wait ends at once and the check after it
        // reports that.
        QTRY_VERIFY_WITH_TIMEOUT(!now || now->shownLabel() != before, 2400);
        QVERIFY(now);
        QVERIFY(now->shownLabel().startsWith(QStringLiteral("Working · ")));

        // The waiting pane shows its prompt's slot, marks the session seen, and shows the
        // receipt when the prompt closes.
        PaneView *asking = panes.panes().at(1);
        QTRY_VERIFY_WITH_TIMEOUT(asking->foot().kind == PaneState::Foot::Kind::prompt, 5000);
        QVERIFY(asking->promptCardSlot()->isVisible());
        // Nothing signals that a frame was not sent, so some time is given for a wrong one to
        // arrive. Only then does an empty list say something, and the same pane must send it as
        // soon as the application is active.
        QTest::qWait(300);
        QVERIFY(service.received(QStringLiteral("seen")).isEmpty());
        host.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(!service.received(QStringLiteral("seen")).isEmpty(), 5000);
        // The frame names the waiting session. The first pane is the selected one, but its session
        // is working and is not to be marked.
        QCOMPARE(service.received(QStringLiteral("seen")).first().toObject().value(QLatin1String("sessionId")).toString(), QStringLiteral("s2"));
        asking->answer(true, std::nullopt, QStringLiteral("go ahead"));
        QTRY_VERIFY_WITH_TIMEOUT(asking->receiptView() != nullptr, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!service.received(QStringLiteral("prompt.answer")).isEmpty(), 5000);
        const QJsonObject answer = service.received(QStringLiteral("prompt.answer")).first().toObject();
        // The words given with the answer travel under "feedback". The frame must not have a
        // "note" key at all, not even an empty one.
        QCOMPARE(answer.value(QLatin1String("feedback")).toString(), QStringLiteral("go ahead"));
        QVERIFY(!answer.contains(QLatin1String("note")));
        // Dismissed after its lifetime.
        QTRY_VERIFY_WITH_TIMEOUT(!link.receipt().has_value(), 5000);
        QTRY_VERIFY(asking->receiptView() == nullptr);

        // The trust-free keys of the fallback go to the service as key frames.
        asking->press({KeyName::down, KeyName::enter});
        // Each key is sent as a frame of its own, so two keys make two frames.
        QTRY_COMPARE_WITH_TIMEOUT(service.received(QStringLiteral("key")).size(), 2, 5000);

        test::saveArtifact(&panes, QStringLiteral("pane-live"));
        panes.hide();
        QVERIFY(!link.subscriptions().count(QStringLiteral("s1")));
    }

    // ---- pictures --------------------------------------------------------------------------

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        // The appearance is chosen before anything is built, because the frame's palette below
        // takes the current surface colour once and does not follow later changes.
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        SamplePaneHost host;
        host.setSelection(QStringLiteral("s1"));
        QWidget frame;
        frame.setAutoFillBackground(true);
        QPalette pal = frame.palette();
        pal.setColor(QPalette::Window, ui::Palette::surface.current());
        frame.setPalette(pal);
        auto *scroll = new QScrollArea(&frame);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *feed = new PaneActivity(&host);
        feed->setContentsMargins(16, 16, 16, 16);
        setActivityClock(feed, t0.addSecs(42));
        // One reply with a heading, bold text, a list, a table and a code block, so that a single
        // picture shows every form of text together.
        const QString answer = QStringLiteral(
            "## What changed\n\nThe login form sent the password **twice**: once in the body and once in the query. "
            "I removed the query copy and added a test.\n\n- `auth/form.ts`: one request\n- `auth/form.test.ts`: new\n\n"
            "| File | Lines |\n|---|---|\n| auth/form.ts | +4 −9 |\n| auth/form.test.ts | +31 |\n\n"
            "```ts\nexport function submit(form: Form) {\n  return post('/login', form.body());\n}\n```\n");
        PaneActivity::Input input;
        input.session = session(SessionStatus::working);
        SessionStep step;
        step.text = QStringLiteral("npm test");
        step.at = t0.addSecs(20);
        input.session.step = step;
        // The history holds a finished turn, a stopped one and a running one, so the pictures show
        // how each of them looks beside the others. With the clock at 42 the live card reads 42
        // seconds and its step 22.
        input.entries = {entry(ActivityEntry::Kind::asked, QStringLiteral("Why does login fail?"), t0.addSecs(-300)),
                         entry(ActivityEntry::Kind::said, answer, t0.addSecs(-200)),
                         entry(ActivityEntry::Kind::asked, QStringLiteral("Run the tests"), t0.addSecs(-120)),
                         entry(ActivityEntry::Kind::stopped, QString(), t0.addSecs(-100)),
                         entry(ActivityEntry::Kind::asked, QStringLiteral("Run them again"), t0.addSecs(-60)),
                         entry(ActivityEntry::Kind::said, QStringLiteral("Running the suite now."), t0)};
        feed->setInput(input);
        scroll->setWidget(feed);
        // QScrollArea::setWidget switches this property on, so it has to be turned off after that
        // call. Otherwise the feed would paint its own ground over the frame's surface colour.
        feed->setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        frame.resize(560, 1400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTest::qWait(50);
        test::saveArtifact(&frame, dark ? QStringLiteral("pane-feed-dark") : QStringLiteral("pane-feed-light"));

        // A turn that stopped partway.
        PaneActivity::Input stopped = input;
        stopped.session.status = SessionStatus::waiting;
        stopped.session.waitingFor = WaitingFor::stopped;
        stopped.session.stoppedBecause = StoppedBecause::sleep;
        stopped.session.statusSince = t0.addSecs(10);
        feed->setInput(stopped);
        QTest::qWait(50);
        test::saveArtifact(&frame, dark ? QStringLiteral("pane-stopped-dark") : QStringLiteral("pane-stopped-light"));

        // The whole pane on a link: header, feed with its live card, and the composer's place.
        PairedDaemon d;
        d.id = QStringLiteral("here");
        Session live = input.session;
        live.title = QStringLiteral("Fix the login form");
        live.model = QStringLiteral("opus");
        std::unique_ptr<MacLink> link(demoLink(d, {live}, std::vector<Prompt> {}));
        AgentCapabilities caps = AgentCapabilities::standard();
        // Without this flag the pane would not choose the feed, and the picture would lack the
        // live card.
        caps.agents.front().activity = true;
        link->setAgents(caps);
        // The entries are put straight into the link, as no service stands behind it to send them.
        link->applyActivity(live.id, input.entries, true);
        PaneView pane(link.get(), live, &host);
        // The clock set on the feed above does not reach this pane, which is a window of its own.
        // It gets the same time, so its card reads the same as in the first picture.
        setActivityClock(&pane, t0.addSecs(42));
        pane.resize(560, 1200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.refresh();
        QTest::qWait(50);
        test::saveArtifact(&pane, dark ? QStringLiteral("pane-whole-dark") : QStringLiteral("pane-whole-light"));
        // Gives the choice of appearance back, so that nothing after this row inherits the one it
        // forced.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// necessary because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPane)
#include "test_pane.moc"
