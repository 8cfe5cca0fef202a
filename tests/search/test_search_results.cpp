// The palette's matches and sections over small hand-made lists, and the marks of the query's
// words in a title.

#include "Features/Search/Model/SearchResults.h"
#include "Features/Search/Model/TextMarks.h"

#include <QDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::SearchResults;

namespace {

// Checks how a query and a scope turn sessions, conversations, folders and actions into titled
// rows, and which parts of a title the query's words mark. Small builders make records dated in
// minutes after one fixed instant, so the expected orders do not depend on the clock. A results
// row names a fixture and a query; the records go through matches, then sections, and describe
// flattens the outcome into one string to compare. The folder and mark tests call their functions
// directly.
QDateTime at(int minute) { return QDateTime(QDate(2026, 5, 1), QTime(10, 0), QTimeZone::utc()).addSecs(minute * 60); }

// The id doubles as the name, which an untitled session is shown and found by. The two dates do
// different work: since orders the session rows, created dates the session's folder.
Session session(QString id, SessionStatus status, int since, QString cwd = {}, std::optional<QString> title = {},
    QString agent = QStringLiteral("claude"), int created = 0)
{
    Session s;
    s.id = id;
    s.name = id;
    s.status = status;
    s.statusSince = at(since);
    s.cwd = cwd;
    s.title = title;
    s.agent = AgentKind {agent};
    s.createdAt = at(created);
    return s;
}

// An archived value of nullopt is not the same as false; the text fixture passes it to show that
// such a conversation is still listed.
Conversation conversation(QString id, QString title, int updated, QString cwd = {}, std::optional<bool> archived = false,
    std::optional<QString> lastPrompt = {})
{
    Conversation c;
    c.id = id;
    c.title = title;
    c.updatedAt = at(updated);
    c.cwd = cwd;
    c.archived = archived;
    c.lastPrompt = lastPrompt;
    return c;
}

std::vector<Command> commands(int n)
{
    // Titles repeat after seven while the ids go on counting, so a7 is New Session… again. Index 6
    // has a > inside its title, which gives the >> query something to find.
    static const char *titles[] = {"New Session…", "New Session Here", "New Group…", "Show Sidebar", "Pair a Phone or Computer…",
        "Open Browser", "Compare > older"};
    std::vector<Command> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("a%1").arg(i), QString::fromUtf8(titles[i % 7]), std::nullopt, QStringLiteral("plus")});
    return out;
}

// Sections written as "Title: id id id | Title: ...".
QString describe(const std::vector<Section> &sections)
{
    // An empty section list gives an empty string, whereas a section without rows would still
    // leave its title and colon. An expected "" therefore means that no section came back at all.
    QStringList parts;
    for (const Section &s : sections) {
        QStringList ids;
        for (const Item &item : s.items)
            ids.append(item.id());
        parts.append(s.title + QStringLiteral(": ") + ids.join(u' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// The inputs of matches. Folders have no list here because they are derived from the paths of the
// sessions and conversations.
struct Fixture {
    std::vector<Session> sessions;
    QSet<QString> asking;
    std::vector<Conversation> conversations;
    std::vector<Command> commands;
};

// A name without a branch, such as "none", falls through and returns empty lists instead of
// failing, so a new name needs its branch before a row uses it.
Fixture fixture(const QString &name)
{
    // Read from the machine the test runs on, as is the expected path of the ~ row, so the two
    // agree for whichever user runs it.
    const QString home = QDir::homePath();
    Fixture f;
    if (name == u"home") {
        // Live sessions of every kind, a gone one, more than five of a kind.
        f.sessions = {session("work1", SessionStatus::working, 1), session("idle1", SessionStatus::idle, 2),
            session("ask1", SessionStatus::working, 3), session("wait1", SessionStatus::waiting, 4),
            session("gone1", SessionStatus::gone, 50), session("r3", SessionStatus::idle, 5), session("r4", SessionStatus::idle, 6),
            session("r5", SessionStatus::idle, 7), session("r6", SessionStatus::idle, 8)};
        // wait1 waits for an answer, done1 has finished its turn.
        for (Session &s : f.sessions)
            if (s.id == u"wait1")
                s.waitingFor = WaitingFor::answer;
        // Has the same waiting status as wait1; the different waitingFor is what puts it under
        // Recent.
        Session done = session("done1", SessionStatus::waiting, 10);
        done.waitingFor = WaitingFor::done;
        f.sessions.push_back(done);
        // ask1 is still working, so its place under Needs you comes from this set. gone1 is in the
        // set too, but being gone outweighs that and keeps it off the home layout.
        f.asking = {"ask1", "gone1"};
        f.conversations = {conversation("c1", "Talk", 9, "/p")};
        f.commands = commands(7);
    } else if (name == u"many") {
        for (int i = 0; i < 60; ++i)
            f.sessions.push_back(session(QStringLiteral("s%1").arg(i), i < 2 ? SessionStatus::gone : SessionStatus::idle, i));
        f.commands = commands(60);
    } else if (name == u"rank") {
        // Ranked by the first word against the title: begins, contains, only in another field.
        f.sessions = {session("folder-only", SessionStatus::idle, 9, "/src/deploy"), session("middle", SessionStatus::idle, 8, {}, "fix deploy"),
            session("begins-old", SessionStatus::idle, 1, {}, "Deploy old"), session("begins-new", SessionStatus::idle, 7, {}, "deploy new"),
            session("agent", SessionStatus::idle, 6, {}, "other", "deployer"), session("gone", SessionStatus::gone, 20, {}, "Deploy gone")};
    } else if (name == u"text") {
        f.sessions = {session("cafe", SessionStatus::idle, 1, home + "/Projekte/Crème", "Café Über"),
            session("untitled", SessionStatus::idle, 2, "/tmp/x"), session("empty-cwd", SessionStatus::idle, 3, {}, "Nothing")};
        // noarch has "tea" in its last prompt alone, and old has "creme" in its path alone, so the
        // two-word queries must look across fields.
        f.conversations = {conversation("arch", "Crème archived", 5, "/a", true), conversation("noarch", "Crème kept", 4, "/b", std::nullopt, "ask about tea"),
            conversation("old", "Tea old", 1, home + "/Projekte/Crème")};
        f.commands = commands(7);
    } else if (name == u"folders") {
        // /shared is used by two sessions and a conversation; its latest use is the conversation.
        f.sessions = {session("a", SessionStatus::idle, 1, "/shared", {}, "claude", 1), session("b", SessionStatus::idle, 2, "/solo", {}, "claude", 3),
            session("c", SessionStatus::idle, 3, "/shared", {}, "claude", 2), session("d", SessionStatus::idle, 4, {}, {}, "claude", 9)};
        f.conversations = {conversation("x", "x", 5, "/shared"), conversation("y", "y", 3, "/tie"), conversation("z", "z", 0, "/late", true)};
    }
    return f;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills a table, and its namesake
// then runs once per row. As the class is declared in a .cpp file, its generated .moc must be
// included at the end.
class TestSearchResults : public QObject {
    Q_OBJECT

private slots:
    void queryText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("action");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("empty") << "" << "" << false << QStringList {};
        QTest::newRow("spaces") << " \t " << "" << false << QStringList {};
        QTest::newRow("lone >") << "  >  " << "" << true << QStringList {};
        // Just one leading > is taken off; the second belongs to the text.
        QTest::newRow("two >") << ">>x" << ">x" << true << QStringList {">x"};
        QTest::newRow("> words") << " > open  browser\t" << "open  browser" << true << QStringList {"open", "browser"};
        QTest::newRow("inner >") << "a > b" << "a > b" << false << QStringList {"a", ">", "b"};
        QTest::newRow("line break splits") << "a\nb" << "a\nb" << false << QStringList {"a", "b"};
    }
    void queryText()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(bool, action);
        QFETCH(QStringList, words);
        QCOMPARE(searchText(query), text);
        QCOMPARE(isActionQuery(query), action);
        // Qualified because the fetched local named words hides the function.
        QCOMPARE(SearchResults::words(query), words);
    }

    void scopes()
    {
        QStringList raws, titles;
        for (Scope s : kScopes) {
            QCOMPARE(scopeFromRaw(rawValue(s)), s);
            raws.append(rawValue(s));
            titles.append(title(s));
        }
        QCOMPARE(raws, QStringList({"all", "sessions", "conversations", "folders", "actions"}));
        QCOMPARE(titles, QStringList({"All", "Sessions", "Conversations", "Folders", "Actions"}));
        // Raw names are case-sensitive: "all" is known, "All" is not.
        QCOMPARE(scopeFromRaw("All"), std::nullopt);
    }

    void results_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("expected");
        // Home layout: asking or waiting for an answer under Needs you (a finished turn is
        // recent), no gone session, no conversation or folder, three actions.
        QTest::newRow("home") << "home" << "" << "all"
                              << "Needs you: s:wait1 s:ask1 | Recent: s:done1 s:r6 s:r5 s:r4 s:r3 | Actions: a:a0 a:a1 a:a2";
        QTest::newRow("spaces are empty") << "home" << "  \t" << "all"
                                          << "Needs you: s:wait1 s:ask1 | Recent: s:done1 s:r6 s:r5 s:r4 s:r3 | Actions: a:a0 a:a1 a:a2";
        // The scope lists more than the five of the home layout. gone1 comes last although its
        // date, 50, is the latest.
        QTest::newRow("sessions scope, empty") << "home" << "" << "sessions"
                                               << "Sessions: s:done1 s:r6 s:r5 s:r4 s:r3 s:wait1 s:ask1 s:idle1 s:work1 s:gone1";
        // Of sixty sessions the first fifty are s59 down to s10; the gone ones, s0 and s1, are
        // among the ten cut off.
        QTest::newRow("gone last, at most 50") << "many" << "" << "sessions"
                                               << [] { QStringList ids; for (int i = 59; i >= 10; --i) ids.append(QStringLiteral("s:s%1").arg(i)); return "Sessions: " + ids.join(u' '); }();
        // A typed > raises the three actions of the home layout to five.
        QTest::newRow("lone > in all") << "home" << ">" << "all" << "Actions: a:a0 a:a1 a:a2 a:a3 a:a4";
        QTest::newRow("lone > in actions") << "many" << " > " << "actions"
                                           << [] { QStringList ids; for (int i = 0; i < 50; ++i) ids.append(QStringLiteral("a:a%1").arg(i)); return "Actions: " + ids.join(u' '); }();
        QTest::newRow("lone > in sessions") << "home" << ">" << "sessions" << "";
        QTest::newRow("> words search titles only") << "text" << "> session here" << "all" << "Actions: a:a1";
        QTest::newRow("> does not reach sessions") << "text" << ">cafe" << "all" << "";
        QTest::newRow("two > search for >") << "text" << ">>" << "all" << "Actions: a:a6";
        // noarch leads because its title begins with "creme". In the next row "tea" comes first,
        // so old leads despite its earlier date, 1 against 4.
        QTest::newRow("both words, any field") << "text" << "creme tea" << "all" << "Conversations: c:noarch c:old";
        QTest::newRow("swapped words") << "text" << "tea creme" << "all" << "Conversations: c:old c:noarch";
        QTest::newRow("accents and case") << "text" << "CAFE uber" << "all" << "Sessions: s:cafe";
        QTest::newRow("accented word finds plain") << "text" << "nöthing" << "all" << "Sessions: s:empty-cwd";
        QTest::newRow("untitled by name") << "text" << "untit" << "all" << "Sessions: s:untitled";
        QTest::newRow("agent display name") << "text" << "Claude" << "sessions" << "Sessions: s:empty-cwd s:untitled s:cafe";
        // Only a folder's path is shortened; a session's or conversation's folder is searched as it stands.
        QTest::newRow("home folder is ~") << "text" << "~" << "all"
                                          << "Folders: f:" + QDir::homePath() + "/Projekte/Crème";
        QTest::newRow("archived never listed") << "text" << "archived" << "all" << "";
        // Rank outweighs being gone: the gone session's title begins with the word, so it stands
        // before middle, yet after the live ones of its rank despite its date of 20.
        QTest::newRow("rank by first word") << "rank" << "deploy" << "sessions"
                                            << "Sessions: s:begins-new s:begins-old s:gone s:middle s:folder-only s:agent";
        QTest::newRow("later words only filter") << "rank" << "deploy new" << "sessions" << "Sessions: s:begins-new";
        // Sessions count by creation: b was created at 3 and y updated at 3, and the session's
        // /solo wins the tie. By b's status date, 2, it would follow /tie. The archived z adds no
        // /late.
        QTest::newRow("folder once, latest use") << "folders" << "" << "folders" << "Folders: f:/shared f:/solo f:/tie";
        QTest::newRow("nothing matches") << "text" << "zzz" << "all" << "";
        QTest::newRow("no lists at all") << "none" << "" << "all" << "";
    }
    void results()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, query);
        QFETCH(QString, scope);
        QFETCH(QString, expected);
        // The leading :: reaches the function, since QFETCH has declared a local string of the
        // same name.
        const Fixture f = ::fixture(fixture);
        const Matches m = matches(query, f.sessions, f.asking, f.conversations, f.commands);
        // The scope is dereferenced unchecked, so a row must use a raw name that scopeFromRaw
        // knows.
        QCOMPARE(describe(sections(query, *scopeFromRaw(scope), m)), expected);
        // Sections could hide stray matches that lie outside the scope, so the lists themselves
        // are checked.
        if (isActionQuery(query))
            QVERIFY(m.sessions.empty() && m.conversations.empty() && m.folders.empty());
    }

    // Rows point at the records of the lists they were given, which they keep alive.
    void rowsShareTheirLists()
    {
        auto sessions = std::make_shared<const std::vector<Session>>(std::vector<Session> {session("a", SessionStatus::idle, 1)});
        auto conversations = std::make_shared<const std::vector<Conversation>>(std::vector<Conversation> {conversation("q", "q", 3, "/conv")});
        Matches m = matches(QString(), sessions, {}, conversations, {});
        QCOMPARE(m.sessions.size(), size_t(1));
        // Equal addresses prove that the row refers to the original record and not to a copy.
        QCOMPARE(m.sessions[0].session()->session.get(), &sessions->front());
        QCOMPARE(m.conversations[0].conversation(), &conversations->front());
        const Session *record = &sessions->front();
        sessions.reset();
        conversations.reset();
        // The test has given up its own pointers, so this and the reads below depend on the
        // matches still owning the lists.
        QCOMPARE(m.sessions[0].session()->session.get(), record);
        QCOMPARE(m.sessions[0].id(), QStringLiteral("s:a"));
        QCOMPARE(m.conversations[0].title(), QStringLiteral("q"));
    }

    void itemsAndFolders()
    {
        const Item s {SessionItem {std::make_shared<const Session>(session("x", SessionStatus::idle, 0, "/a/b/"))}};
        QCOMPARE(s.id(), "s:x");
        QCOMPARE(s.title(), "x");
        // A trailing slash must not leave the folder with an empty title.
        QCOMPARE((Item {FolderItem {"/a/proj/"}}).title(), "proj");
        QCOMPARE((Item {FolderItem {"/a/proj"}}).id(), "f:/a/proj");
        // The kind's prefix goes before the command's own id, so an action and a session with
        // equal ids stay distinct.
        QCOMPARE((Item {commands(2)[1]}).id(), "a:a1");
        // Asking is part of a session item's equality.
        QVERIFY(s != (Item {SessionItem {std::make_shared<const Session>(session("x", SessionStatus::idle, 0, "/a/b/")), true}}));
        // A session's path comes before a conversation's of the same date.
        const Fixture f = fixture("folders");
        // /solo and /conv both date from 3. /shared gets 2, the later creation of its two
        // sessions, and so comes last.
        QCOMPARE(workingFolders(f.sessions, {conversation("q", "q", 3, "/conv")}), QStringList({"/solo", "/conv", "/shared"}));
    }

    void marks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("marked");
        QTest::newRow("no words") << "Deploy" << "  " << "";
        QTest::newRow("lone >") << "a > b" << ">" << "";
        QTest::newRow("> is not marked") << "a > open" << "> open" << "[open]";
        QTest::newRow("second > stays") << "a > open" << ">> open" << "[>] [open]";
        QTest::newRow("first occurrence only") << "fix the fix" << "fix" << "[fix]";
        QTest::newRow("accents in title") << "Crème brûlée" << "creme brulee" << "[Crème] [brûlée]";
        QTest::newRow("accents in word") << "Creme" << "crème" << "[Creme]";
        // The word has five letters but the marked stretch six units, because the combining accent
        // counts separately and must lie inside the range.
        QTest::newRow("decomposed title") << "Cre\u0300me x" << "creme" << "[Cre\u0300me]";
        QTest::newRow("case") << "DEPLOY now" << "deploy" << "[DEPLOY]";
        QTest::newRow("missing word skipped") << "deploy now" << "zzz now" << "[now]";
        // The ranges start at 0 and 2 and both cover the c. They are not merged, so a caller must
        // expect overlaps.
        QTest::newRow("overlap") << "abcdef" << "abc cde" << "[abc] [cde]";
        // The emoji takes two UTF-16 units, which puts the é at index 4; counting it as one would
        // shift the mark into the emoji.
        QTest::newRow("beyond BMP") << "x 😀é y" << "e" << "[é]";
    }
    void marks()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QStringList found;
        // Ranges are cut from the title as given, so they must count its own units, not those of a
        // text with accents removed.
        for (const TextRange &r : firstOccurrences(title, words(query)))
            found.append(u'[' + title.mid(r.start, r.length) + u']');
        QFETCH(QString, marked);
        QCOMPARE(found.join(u' '), marked);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSearchResults)
#include "test_search_results.moc"
