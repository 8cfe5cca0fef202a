// Git changes end to end: the stand-in service runs real git in a throw-away repository whose
// remote is a bare repository on disk, and a link and the changes pane talk to it. One repo is
// pushed fine (its fetch address is https, its push address the bare folder); another's bare
// remote has a pre-receive hook that exits 1.

#include "ChangesFixtures.h"
#include "Git.h"
#include "Standin.h"

#include "Features/Changes/Model/MacChanges.h"
#include "Features/Changes/Views/ChangesPane.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Changes/Views/DiffLinesView.h"
#include "Features/Changes/Views/PushCard.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::views;
using namespace Qt::StringLiterals;

namespace {

using test::git;

// Makes the missing parent folders, replaces what the file held, and reports a short write as
// failure. The file closes when f goes out of scope, so git sees the whole content on its next
// run.
bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray numbered(int n, const QByteArray &prefix = "line ")
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += prefix + QByteArray::number(i) + '\n';
    return out;
}

// A work tree with a bare remote, one pushed commit and one that is not.
bool makeRepo(const QString &root, const QString &name, bool refusingHook)
{
    // The two sit side by side under root: "app" yields the bare app.git and the work tree app.
    const QString bare = root + QLatin1Char('/') + name + QStringLiteral(".git");
    const QString work = root + QLatin1Char('/') + name;
    QDir().mkpath(work);
    if (!git(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), bare}))
        return false;
    // The branch is named here because summary() expects "main", and git's own default depends on
    // the machine's settings.
    if (!git(work, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    write(work + QStringLiteral("/src/rooms.txt"), numbered(12));
    write(work + QStringLiteral("/old.txt"), "to be renamed\n");
    write(work + QStringLiteral("/gone.txt"), "to be deleted\n");
    // The length is spelled out because the bytes contain zeros: without it the array would end
    // after "PNG". Those zeros are also what makes git treat the file as binary.
    write(work + QStringLiteral("/plan.bin"), QByteArray("\x89PNG\0\0\x01\x02", 8));
    if (!git(work, {QStringLiteral("add"), QStringLiteral(".")}) || !git(work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Add the rooms")}))
        return false;
    if (!git(work, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("https://git.example.com/team/") + name + QStringLiteral(".git")}))
        return false;
    // git pushes to pushurl when one is set, so the push lands in the folder on disk, while the
    // https address stays in the configuration for the commit link that pushes() expects.
    git(work, {QStringLiteral("config"), QStringLiteral("remote.origin.pushurl"), bare});
    // -u records origin/main as the upstream, which the ahead count is measured against. After
    // this push the branch is level with it.
    if (!git(work, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("main")}))
        return false;
    write(work + QStringLiteral("/notes.md"), "floors first\n");
    // Committed but not pushed, so the branch ends up one ahead. This is the commit that pushes()
    // sends later.
    if (!git(work, {QStringLiteral("add"), QStringLiteral("notes.md")}) || !git(work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Write down the order")}))
        return false;
    // The hook goes in last: set up any earlier, it would also turn away the push above and the
    // repository would have no upstream.
    if (refusingHook) {
        const QString hook = bare + QStringLiteral("/hooks/pre-receive");
        // git passes what a hook writes to stderr back to the pushing side, and pushes() looks for
        // this sentence in the failure text.
        write(hook, "#!/bin/sh\necho 'pushes to this remote are closed' >&2\nexit 1\n");
        // git skips a hook that is not executable, and the push would then succeed.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}

QJsonObject scriptedSession(const QString &id, const QString &cwd)
{
    return QJsonObject {{QStringLiteral("session"), QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("name"), id}, {QStringLiteral("agent"), QStringLiteral("claude")},
                                                                 {QStringLiteral("cwd"), cwd}, {QStringLiteral("status"), QStringLiteral("idle")},
                                                                 {QStringLiteral("statusSince"), QStringLiteral("now")}, {QStringLiteral("createdAt"), QStringLiteral("now-1d")},
                                                                 {QStringLiteral("lastLine"), QString()}}}};
}

// Returns a pointer into the given vector, good until that vector changes, or null when no path
// matches. A renamed file is found under its new path.
const ChangedFile *findFile(const std::vector<ChangedFile> &files, const QString &path)
{
    for (const ChangedFile &f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

} // namespace

// The test table stores its cells as QVariant, so this type has to be registered before it can be
// a column.
Q_DECLARE_METATYPE(std::optional<qint64>)

class ChangesGitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Done before the first pane is built, since widgets measure their text with these fonts.
        ui::loadFonts();
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path();
        QVERIFY(makeRepo(root, QStringLiteral("app"), false));
        QVERIFY(makeRepo(root, QStringLiteral("closed"), true));
        const QString app = root + QStringLiteral("/app");
        // The working-tree states.
        QByteArray rooms = numbered(12);
        // The trailing newline ties the match to the whole line. One line replaced by another
        // reads as one added and one removed.
        rooms.replace("line 7\n", "line seven\n");
        QVERIFY(write(app + QStringLiteral("/src/rooms.txt"), rooms));
        QVERIFY(write(app + QStringLiteral("/added.txt"), "one\ntwo\n"));
        // Staging is the difference between this file and untracked.txt: the first is listed with
        // A, the second with U.
        QVERIFY(git(app, {QStringLiteral("add"), QStringLiteral("added.txt")}));
        // Deleted on disk without telling git; the row is still expected as D.
        QVERIFY(QFile::remove(app + QStringLiteral("/gone.txt")));
        // The content is untouched, so git sees a pure rename: no lines added or removed, with
        // old.txt as the source.
        QVERIFY(git(app, {QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")}));
        QVERIFY(write(app + QStringLiteral("/untracked.txt"), "a\nb\nc\n"));
        // Nine bytes, zeros included, against the eight that were committed.
        QVERIFY(write(app + QStringLiteral("/plan.bin"), QByteArray("\x89PNG\0\0\x03\x04\x05", 9)));
        QVERIFY(write(app + QStringLiteral("/big.txt"), numbered(10000, "a line of text ")));
        QVERIFY(write(app + QStringLiteral("/huge.txt"), numbered(13000)));

        // s-plain runs in the folder that holds both repositories and is no work tree itself,
        // which gives the case of a session without a summary.
        const QJsonObject script {{QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
                                  {QStringLiteral("sessions"), QJsonArray {scriptedSession(QStringLiteral("s-app"), app),
                                                                           scriptedSession(QStringLiteral("s-closed"), root + QStringLiteral("/closed")),
                                                                           scriptedSession(QStringLiteral("s-plain"), root)}}};
        test::Standin::Setup setup;
        setup.script = QJsonDocument(script).toJson(QJsonDocument::Compact);
        // The limit lies between big.txt with 10,000 lines and huge.txt with 13,000, so one diff
        // is shown and the other is replaced by a note.
        setup.extraArgs = {QStringLiteral("--diff-line-limit"), QStringLiteral("12000")};
        m_standin = std::make_unique<test::Standin>(m_dir.path());
        QVERIFY2(m_standin->start(setup), qPrintable(m_standin->errors()));
        PairedDaemon d;
        d.id = QStringLiteral("studio");
        d.name = QStringLiteral("Studio");
        d.host = QStringLiteral("127.0.0.1");
        d.port = m_standin->wsPort();
        d.token = QStringLiteral("dev-token");
        d.key = m_standin->publicKeyBase64();
        d.e2e = true;
        // makeLink hands back a plain pointer; no parent is given here, so the test owns the link.
        m_link = std::unique_ptr<MacLink>(makeLink(d));
        m_link->connect();
        // The waits follow the order in which things become possible: connected, changes offered,
        // session listed with its summary, and then the answer to the request.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacChanges>()->isOffered(), 10000);
        // The session is tested first, because until it is listed there is nothing to read the
        // summary from.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->session(QStringLiteral("s-app")) && m_link->session(QStringLiteral("s-app"))->changes, 20000);
        // An empty commit asks for the working tree's files; with a hash the same frame asks for
        // that commit's files.
        m_link->client<MacChanges>()->request(ClientFrame::Changes {.sessionId = QStringLiteral("s-app"), .commit = {}}, QStringLiteral("s-app"));
        // Several tests read this list with at(), which throws when the key is missing, so none
        // may start before it has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacChanges>()->lists().count(QStringLiteral("s-app")), 20000);
    }
    void cleanupTestCase()
    {
        // The link goes first, while the service it talks to is still running; the folder goes
        // last, with the test object.
        m_link.reset();
        m_standin.reset();
    }

    // Qt Test runs the functions in the order they are declared, and this one counts on an
    // untouched repository: paneFollowsTheRepository() adds files and pushes() brings ahead down
    // to 0, so it has to stay before them.
    void summary()
    {
        const SessionChanges c = *m_link->session(QStringLiteral("s-app"))->changes;
        QCOMPARE(c.branch, std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(c.upstream, std::optional<QString>(QStringLiteral("origin/main")));
        QCOMPARE(c.remote, std::optional<QString>(QStringLiteral("origin")));
        QCOMPARE(c.ahead, qint64(1));
        QCOMPARE(c.behind, qint64(0));
        // rooms.txt, added.txt, gone.txt, the rename, untracked.txt, plan.bin, big.txt and
        // huge.txt make eight. The rename counts once, not as a deletion plus an addition.
        QCOMPARE(c.files, qint64(8));
        // A folder outside any work tree carries no summary.
        QVERIFY(!m_link->session(QStringLiteral("s-plain"))->changes);
    }

    void workingTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<std::optional<qint64>>("added");
        QTest::addColumn<std::optional<qint64>>("removed");
        QTest::addColumn<QString>("from");
        using C = std::optional<qint64>;
        QTest::newRow("modified") << QStringLiteral("src/rooms.txt") << QStringLiteral("M") << C(1) << C(1) << QString();
        QTest::newRow("added") << QStringLiteral("added.txt") << QStringLiteral("A") << C(2) << C(0) << QString();
        QTest::newRow("deleted") << QStringLiteral("gone.txt") << QStringLiteral("D") << C(0) << C(1) << QString();
        QTest::newRow("renamed") << QStringLiteral("new.txt") << QStringLiteral("R") << C(0) << C(0) << QStringLiteral("old.txt");
        QTest::newRow("untracked") << QStringLiteral("untracked.txt") << QStringLiteral("U") << C(3) << C(0) << QString();
        // Binary files have no line counts at all, which is not the same as the zeros of the
        // renamed file.
        QTest::newRow("binary") << QStringLiteral("plan.bin") << QStringLiteral("M") << C() << C() << QString();
    }
    void workingTree()
    {
        QFETCH(QString, path);
        QFETCH(QString, letter);
        QFETCH(std::optional<qint64>, added);
        QFETCH(std::optional<qint64>, removed);
        QFETCH(QString, from);
        // A reference into the client's cache, taken from the list that initTestCase() waited for;
        // nothing is requested while it is in use.
        const ChangesList &list = m_link->client<MacChanges>()->lists().at(QStringLiteral("s-app"));
        const ChangedFile *file = findFile(list.files, path);
        QVERIFY2(file, qPrintable(path));
        QCOMPARE(ChangedFileRow::letter(file->status), letter);
        QCOMPARE(file->added, added);
        QCOMPARE(file->removed, removed);
        // A file that was not renamed has no source; it is compared as an empty string to match
        // the table.
        QCOMPARE(file->from.value_or(QString()), from);
    }

    void commitsAndTheirFiles()
    {
        const ChangesList &list = m_link->client<MacChanges>()->lists().at(QStringLiteral("s-app"));
        QVERIFY(list.commits);
        QCOMPARE(list.commits->size(), size_t(2));
        // The newest commit comes first, so index 0 is the one that was not pushed.
        QCOMPARE(list.commits->at(0).subject, QStringLiteral("Write down the order"));
        QVERIFY(!list.commits->at(0).pushed);
        QCOMPARE(list.commits->at(1).subject, QStringLiteral("Add the rooms"));
        QVERIFY(list.commits->at(1).pushed);
        // Copied, because the request below brings new answers into the client while the hash is
        // still needed.
        const QString hash = list.commits->at(0).hash;
        m_link->client<MacChanges>()->request(ClientFrame::Changes {.sessionId = QStringLiteral("s-app"), .commit = hash}, QStringLiteral("s-app"));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacChanges>()->commitFiles().count(QStringLiteral("s-app")), 10000);
        // Filed by session and then by hash, so files of several commits of one session can be
        // held side by side.
        const std::vector<ChangedFile> &files = m_link->client<MacChanges>()->commitFiles().at(QStringLiteral("s-app")).at(hash);
        QCOMPARE(files.size(), size_t(1));
        QCOMPARE(files[0].path, QStringLiteral("notes.md"));
        QCOMPARE(files[0].status, std::optional(ChangeStatus::added));
    }

    void lineSevenChanged()
    {
        // The same key the client files the diff under: session, path and an empty commit for the
        // working tree.
        const MacChanges::DiffKey key {QStringLiteral("s-app"), QStringLiteral("src/rooms.txt"), {}};
        m_link->client<MacChanges>()->request(ClientFrame::ChangesDiff {.sessionId = key.sessionId, .path = key.path, .commit = {}}, key.sessionId);
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacChanges>()->diffs().count(key), 10000);
        const FileDiff &diff = m_link->client<MacChanges>()->diffs().at(key);
        QCOMPARE(diff.lines.front().kind, DiffLine::Kind::hunk);
        QVERIFY(std::count(diff.lines.begin(), diff.lines.end(), DiffLine {DiffLine::Kind::removed, QStringLiteral("line 7"), 7, {}}) == 1);
        QVERIFY(std::count(diff.lines.begin(), diff.lines.end(), DiffLine {DiffLine::Kind::added, QStringLiteral("line seven"), {}, 7}) == 1);
        QVERIFY(std::count(diff.lines.begin(), diff.lines.end(), DiffLine {DiffLine::Kind::context, QStringLiteral("line 6"), 6, 6}) == 1);
    }

    void refusals()
    {
        MacChanges *c = m_link->client<MacChanges>();
        // A path that leaves the work tree is refused with the request's ref, filed under its session.
        c->request(ClientFrame::ChangesDiff {.sessionId = QStringLiteral("s-app"), .path = QStringLiteral("../closed/notes.md"), .commit = {}}, QStringLiteral("s-app"));
        // closed/notes.md does exist next to app, so the refusal comes from where the path leads
        // and not from a missing file.
        QTRY_VERIFY_WITH_TIMEOUT(c->refusals().count(QStringLiteral("s-app")), 10000);
        QCOMPARE(c->refusals().at(QStringLiteral("s-app")), QStringLiteral("That file is not inside the session's folder."));
        c->request(ClientFrame::ChangesDiff {.sessionId = QStringLiteral("s-app"), .path = QStringLiteral("/etc/passwd"), .commit = {}}, QStringLiteral("s-app"));
        c->request(ClientFrame::Changes {.sessionId = QStringLiteral("nobody"), .commit = {}}, QStringLiteral("nobody"));
        // The refusal is filed under the id that was asked for, even though no such session
        // exists.
        QTRY_VERIFY_WITH_TIMEOUT(c->refusals().count(QStringLiteral("nobody")), 10000);
        QCOMPARE(c->refusals().at(QStringLiteral("nobody")), QStringLiteral("There is no session nobody."));
        // The next answer clears the session's refusal.
        c->request(ClientFrame::Changes {.sessionId = QStringLiteral("s-app"), .commit = {}}, QStringLiteral("s-app"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->refusals().count(QStringLiteral("s-app")), 10000);
    }

    void paneFollowsTheRepository()
    {
        test::LinksHost host;
        // The host borrows the link; the test object keeps it alive longer than the pane.
        host.linkList = {m_link.get()};
        ChangesPane pane(QStringLiteral("s-app"), ToolTab {Tool::changes, QStringLiteral("s-app")}, &host);
        pane.resize(900, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        ChangesTab *tab = pane.shownTab();
        QVERIFY(tab);
        // Nobody clicks here: the pane picks the first file of the list by itself, and its diff is
        // requested as a result.
        QTRY_VERIFY_WITH_TIMEOUT(tab->selected().has_value(), 10000);
        const ChangesList &first = m_link->client<MacChanges>()->lists().at(QStringLiteral("s-app"));
        QCOMPARE(tab->selected()->path, first.files.front().path);
        QTRY_VERIFY_WITH_TIMEOUT(tab->diffView()->diff().has_value(), 10000);

        // A file changed on disk shows within a few seconds: the summary changed, the pane asked.
        QVERIFY(write(m_dir.path() + QStringLiteral("/app/later.txt"), "new\n"));
        // Looks at the rows the user could see. A hidden row does not count as listed, whatever
        // file it holds.
        auto listed = [&](QLatin1StringView path) {
            for (auto *row : test::rowsOf<ChangedFileRow>(tab->fileList()))
                if (row->file().path == path && row->isVisible())
                    return true;
            return false;
        };
        // The test sends no request for this: the service has to notice the file and the pane has
        // to ask again, hence the generous wait.
        QTRY_VERIFY_WITH_TIMEOUT(listed("later.txt"_L1), 15000);

        // A 10,000-line diff arrives and shows.
        tab->select({QStringLiteral("s-app"), QStringLiteral("big.txt"), {}});
        // The previous file's diff may still be in the view, so the path is checked along with its
        // presence.
        QTRY_VERIFY_WITH_TIMEOUT(tab->diffView()->diff() && tab->diffView()->diff()->path == QLatin1String("big.txt"), 20000);
        // 10,000 added lines plus the one hunk line in front of them.
        QCOMPARE(tab->diffView()->diff()->lines.size(), size_t(10001));
        // No note, because 10,000 lines stay under the 12,000 limit.
        QVERIFY(tab->diffView()->note().isEmpty());
        // Past the limit: the note.
        tab->select({QStringLiteral("s-app"), QStringLiteral("huge.txt"), {}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->diffView()->diff() && tab->diffView()->diff()->path == QLatin1String("huge.txt"), 20000);
        // 13,000 lines are over the limit, so the diff still arrives, with its path, but a note
        // takes the place of the lines.
        QCOMPARE(tab->diffView()->note(), QStringLiteral("Too many lines changed to show here."));
        // The binary file.
        tab->select({QStringLiteral("s-app"), QStringLiteral("plan.bin"), {}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->diffView()->diff() && tab->diffView()->diff()->path == QLatin1String("plan.bin"), 20000);
        QCOMPARE(tab->diffView()->note(), QStringLiteral("A binary file: no lines to show."));

        // A line of a million characters shows cut, its whole length noted.
        QVERIFY(write(m_dir.path() + QStringLiteral("/app/wide.txt"), QByteArray(1000000, 'w') + '\n'));
        // Waits for the row before selecting it, so that the file is known to the pane when its
        // diff is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(listed("wide.txt"_L1), 15000);
        tab->select({QStringLiteral("s-app"), QStringLiteral("wide.txt"), {}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->diffView()->diff() && tab->diffView()->diff()->path == QLatin1String("wide.txt"), 20000);
        const auto &lines = tab->diffView()->diff()->lines;
        // The hunk line comes first, so the file's one line is looked up by its kind and not by
        // its position.
        const auto wide = std::find_if(lines.begin(), lines.end(), [](const DiffLine &l) { return l.kind == DiffLine::Kind::added; });
        QVERIFY(wide != lines.end());
        QVERIFY(wide->text.startsWith(QStringLiteral("www")));
        // The cut text carries a suffix giving the full length. It is 29 characters long, so the
        // extra 64 leave room for it while still proving that the line was cut.
        QVERIFY2(wide->text.size() < LinkBudget::kMaxTextChars + 64, qPrintable(QString::number(wide->text.size())));
        QVERIFY(wide->text.endsWith(QStringLiteral("(1,000,000 characters in all)")));
        // Cutting one line is not a reason for the note, which speaks for the diff as a whole.
        QVERIFY(tab->diffView()->note().isEmpty());
    }

    void pushes_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("fails");
        QTest::newRow("pushed") << QStringLiteral("s-app") << false;
        // Both repositories are one commit ahead; the hook in the second one's remote makes the
        // difference.
        QTest::newRow("refused by the hook") << QStringLiteral("s-closed") << true;
    }
    void pushes()
    {
        QFETCH(QString, session);
        QFETCH(bool, fails);
        // The result is read from the session's activity, so the test subscribes before it pushes.
        m_link->subscribe(session);
        // The pushing state can come and go between two polls, so a watcher set up before the
        // click notes it on each change of the sessions.
        bool sawPushing = false;
        auto watch = connect(m_link.get(), &MacLink::sessionsChanged, this, [&] {
            if (auto s = m_link->session(session); s && s->changes && s->changes->pushing.value_or(false))
                sawPushing = true;
        });
        // The starting point for both rows: exactly one commit to push.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->session(session)->changes && m_link->session(session)->changes->ahead == 1, 15000);
        test::LinksHost host;
        host.linkList = {m_link.get()};
        ChangesTab tab(m_link.get(), session, &host);
        tab.resize(700, 400);
        tab.show();
        // The button may be null until the tab has something to push, so the click has to wait for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(tab.pushButton(), 10000);
        QTest::mouseClick(tab.pushButton(), Qt::LeftButton);
        // Searches the session's activity anew on each call and returns a copy, or nothing while
        // no push has been recorded, which makes it fit for polling.
        auto pushEntry = [&]() -> std::optional<ActivityEntry> {
            const auto it = m_link->activity().find(session);
            if (it == m_link->activity().end())
                return std::nullopt;
            for (const ActivityEntry &e : it->second.entries)
                if (e.kind == ActivityEntry::Kind::push)
                    return e;
            return std::nullopt;
        };
        // A real git push runs behind this, hook included, so it gets the longest wait of the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(pushEntry(), 30000);
        // The watcher writes to a local variable, so it is cut off as soon as the entry has
        // arrived.
        disconnect(watch);
        QVERIFY(sawPushing); // "Push" turned into "Pushing…" meanwhile
        const ActivityEntry entry = *pushEntry();
        PushCard card(entry);
        QCOMPARE(card.failed(), fails);
        // One commit was ahead, so the entry lists one, whether the push went through or not.
        QVERIFY(entry.commits && entry.commits->size() == 1);
        QCOMPARE(entry.commits->front().subject, QStringLiteral("Write down the order"));
        if (fails) {
            // The hook's own words have to reach the user, not just the fact that the push failed.
            QVERIFY2(entry.failed->contains(QStringLiteral("pushes to this remote are closed")), qPrintable(*entry.failed));
            // The remote did not take the commit, so there is no page to link to, and the branch
            // stays one ahead.
            QVERIFY(!card.link());
            QTRY_VERIFY_WITH_TIMEOUT(m_link->session(session)->changes->ahead == 1, 10000);
        } else {
            // Built from the fetch address, not the folder that was pushed to: team/app.git loses
            // its ending and gains commit/ and the hash.
            QCOMPARE(card.link(), std::optional(QUrl(QStringLiteral("https://git.example.com/team/app/commit/") + entry.commits->front().hash)));
            // The upstream now has the commit, so the count falls from 1 to 0 once a new summary
            // arrives.
            QTRY_VERIFY_WITH_TIMEOUT(m_link->session(session)->changes->ahead == 0, 10000);
        }
        // The pushing state has to end in both cases; left set after a refusal, it would keep the
        // button from offering another try.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->session(session)->changes->pushing.value_or(false), 10000);
    }

private:
    // Declared first and so destroyed last, after the service and the link that use the folder.
    QTemporaryDir m_dir;
    std::unique_ptr<test::Standin> m_standin;
    std::unique_ptr<MacLink> m_link;
};

QTEST_MAIN(ChangesGitTest)
#include "test_changes_git.moc"
