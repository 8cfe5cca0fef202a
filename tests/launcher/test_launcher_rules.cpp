// The launcher's pure rules: session names, slugs and the new-session checks in their order;
// the folder sections over a fixed fixture whose home folder is the test's; the recent folder
// store's record, pin and remove with the JSON it stores; the conversation list's sections,
// age texts around midnight in a fixed time zone, and the names of resumed sessions.

#include "Features/Launcher/Model/FolderChoices.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Link/SessionNames.h"
#include "Features/System/Model/SettingsStore.h"
#include "Protocol/Characters.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;

namespace {

// Duplicates collapse and order is lost, which suits the taken ids: the functions under test ask
// only whether an id such as "qv-app" is in the set.
QSet<QString> ids(const QStringList &list) { return QSet<QString>(list.cbegin(), list.cend()); }

// With missing left at nullopt the listing carries no word on whether the folder exists; passing
// true marks it as gone even when it still has folder names, which contextsAndCaps relies on.
FolderListing listing(const QString &path, const QStringList &folders, std::optional<bool> missing = std::nullopt)
{
    return {path, std::vector<QString>(folders.cbegin(), folders.cend()), missing, std::nullopt};
}

// One line per row: kind|path|name|context|location|pinned, sections as "# title".
QStringList rows(const std::vector<FolderSection> &sections)
{
    // Sections and choices are printed in the order they come, so comparing two lists of rows
    // checks grouping and sorting as well as content.
    QStringList out;
    for (const FolderSection &s : sections) {
        out << QStringLiteral("# ") + s.title;
        // c.id() supplies the first two fields, kind and path. An absent context prints "-", while
        // an empty location prints nothing, so the home row reads "here|~|Home|-||" and an
        // unpinned row ends in a bare "|".
        for (const FolderChoice &c : s.choices)
            out << QStringList {c.id(), c.name, c.context.value_or(QStringLiteral("-")), c.location, c.isPinned ? "pinned" : ""}.join(u'|');
    }
    return out;
}

// The title and time matter to some tests and not to others; where they don't, callers pass any
// title, such as "t".
Conversation conversation(const QString &id, const QString &cwd, const QString &title, const QDateTime &at, bool archived = false)
{
    Conversation c;
    c.id = id;
    c.cwd = cwd;
    c.title = title;
    c.updatedAt = at;
    // The field is assigned only for archived rows; the others keep the default of the type, as a
    // conversation without that mark would.
    if (archived)
        c.archived = true;
    return c;
}

// The agent is built from its raw name, so a test can name "codex" or "shell" and later compare
// rawValue with the same text.
Session session(const QString &id, const QString &cwd, const QDateTime &created, const QString &agent = QStringLiteral("claude"))
{
    Session s;
    s.id = id;
    s.cwd = cwd;
    s.createdAt = created;
    s.agent = {agent};
    return s;
}

// Reads the JSON text back through the settings rather than through the store, so the tests check
// the stored shape itself. A key that is absent or doesn't hold an object reads as an empty
// object.
QJsonObject stored(SettingsStore &settings, const QString &key)
{
    return QJsonDocument::fromJson(settings.value(key).toByteArray()).object();
}

} // namespace

class TestLauncherRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, so every settings file gets its own name (store1.conf, store2.conf
    // and so on) within the shared temporary folder. Without it, one test or data row would start
    // with the folders another one stored.
    int m_count = 0;
    QString home() const { return QDir::homePath(); }

    // The fixture: pinned ~/code/app; recent ~/notes, ~/code/web; nearby listings of "~" and ~/code.
    std::vector<FolderSection> fixture(const QString &query, const std::optional<FolderListing> &typed = std::nullopt)
    {
        // folderSections takes the nearby listings by address. Static storage keeps both addresses
        // valid for the whole run and builds the listings once.
        static const FolderListing homeListing = listing(QStringLiteral("~"), {"code", "Documents", "notes"});
        static const FolderListing codeListing = listing(QStringLiteral("~/code"), {"app", "Web-Site", "web"});
        // The order of the arguments matters, since pinned and recent have the same type: the
        // query, the pinned folders, the recent ones, the listing of the typed path, then the
        // nearby listings.
        return folderSections(query, {"~/code/app"}, {"~/notes", "~/code/web"}, typed, {&homeListing, &codeListing});
    }

private slots:
    void slugs_data()
    {
        // A slug is lower case, turns each run of other characters into one dash and has no dash
        // at its ends, except where the cut at 40 leaves one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("two words") << "My App" << "my-app";
        QTest::newRow("runs and blanks") << "  Hello__World!!  " << "hello-world";
        // The umlaut is not turned into a plain "u". It counts as a separator, and the dash it
        // would leave at the front is dropped.
        QTest::newRow("precomposed umlaut") << QStringLiteral("\u00dcber 2") << "ber-2";
        // Nothing usable is left of "!!!", so the slug falls back to "session" instead of being
        // empty. The empty name below does the same.
        QTest::newRow("punctuation only") << "!!!" << "session";
        QTest::newRow("empty") << "" << "session";
        // The full slug would be 39 letters, a dash and "bcd", 43 characters in all. Cutting at 40
        // ends it right after the dash, and the dash stays because the ends are not trimmed again
        // after the cut.
        QTest::newRow("cut leaves a dash") << QString(39, u'a') + " bcd" << QString(39, u'a') + "-";
        QTest::newRow("cut at 40") << QString(45, u'a') << QString(40, u'a');
    }
    void slugs()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(sessionSlug(name), slug);
    }

    void freeNames_data()
    {
        // The taken ids have the form "qv-" plus a slug, while the expected result is the readable
        // name without that prefix.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder's last piece") << "~/code/My App" << QStringList {} << "My App";
        QTest::newRow("trailing slash") << "~/code/app/" << QStringList {} << "app";
        // Home, the root and blank text have no last piece to use as a name, so all of them give
        // "home".
        for (const char *home : {"~", "~/", "/", "", "   "})
            QTest::newRow(qPrintable(QStringLiteral("home from '%1'").arg(home))) << home << QStringList {} << "home";
        // Counting starts at 2 and goes on until an id is free: "qv-home" and "qv-home-2" are
        // taken, so the result is "home-3".
        QTest::newRow("home taken twice") << "~" << QStringList {"qv-home", "qv-home-2"} << "home-3";
        // The collision is found on the slug but the number goes on the name: "my_app" becomes
        // "my-app", "qv-my-app" is taken, and the result keeps its underscore as "my_app-2".
        QTest::newRow("slugs collide") << "~/b/my_app" << QStringList {"qv-my-app"} << "my_app-2";
        // A piece without letters or digits is still kept as the name; the fallback word of the
        // slug doesn't show up here.
        QTest::newRow("separators only") << "~/___" << QStringList {} << "___";
        // uniqueSessionName doesn't shorten. The 40 character limit is applied by
        // launcherSessionName, which the next test covers.
        QTest::newRow("long piece kept whole") << "~/" + QString(45, u'x') << QStringList {} << QString(45, u'x');
    }
    void freeNames()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(uniqueSessionName(folder, ids(taken)), name);
    }

    // A folder whose last piece is longer than 40 characters can be started from the launcher.
    void launcherNamesFitTheLimit_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        // 39 letters, a blank and five more letters make 45 characters, placed so that a cut at 40
        // lands just behind the blank.
        const QString long45 = QString(39, u'a') + QStringLiteral(" bcdef");
        QTest::newRow("cut, blank dropped") << "~/" + long45 << QStringList {} << QString(39, u'a');
        // The number has to fit inside the limit too. The 40 letter name is taken, so the base
        // shrinks to 38 and "-2" brings it back to exactly 40.
        QTest::newRow("cut for -2") << "~/" + QString(45, u'z') << QStringList {"qv-" + QString(40, u'z')} << QString(38, u'z') + "-2";
        QTest::newRow("short stays") << "~/code/app" << QStringList {"qv-app"} << "app-2";
        // "e" and a combining accent are one character and are not split.
        QTest::newRow("character boundary") << "~/" + QString(39, u'q') + QStringLiteral("e\u0301xyz") << QStringList {}
                                            << QString(39, u'q') + QStringLiteral("e\u0301");
    }
    void launcherNamesFitTheLimit()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        const QString made = launcherSessionName(folder, ids(taken));
        QCOMPARE(made, name);
        // The limit counts characters as a reader sees them, not QString units. In the accent row
        // the name has 41 units, since the accent is a unit of its own, but 40 characters.
        QVERIFY(characterCount(made) <= 40);
        // A name the launcher proposes must pass the launcher's own check against the same taken
        // ids; otherwise the user would be shown a problem with a name they did not type.
        QCOMPARE(newSessionProblem(made, folder, ids(taken)), std::nullopt);
    }

    void checks_data()
    {
        // Problems are reported one at a time, in the order length, path, taken. An empty problem
        // column means that there is none. The complete column is a separate answer: whether both
        // fields hold something other than blanks, even if their content is wrong.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("complete");
        const QString length = QStringLiteral("Keep the name to 40 characters.");
        const QString fullPath = QStringLiteral("Use a full path, like ~/code/app.");
        QTest::newRow("fine") << "app" << "~/code/app" << QStringList {} << "" << true;
        QTest::newRow("41 characters") << QString(41, u'a') << "~/a" << QStringList {} << length << true;
        // Outer blanks are dropped before counting, so this text of 44 characters counts as 40 and
        // passes.
        QTest::newRow("40 inside blanks") << "  " + QString(40, u'a') + "  " << "~/a" << QStringList {} << "" << true;
        // The folder is not a full path either, but the length comes first.
        QTest::newRow("length before path") << QString(41, u'a') << "code/app" << QStringList {} << length << true;
        // "qv-app" is taken as well, yet the path is what gets reported.
        QTest::newRow("path before taken") << "app" << "code/app" << QStringList {"qv-app"} << fullPath << true;
        QTest::newRow("home is a full path") << "home" << "~" << QStringList {} << "" << true;
        // A blank name has the slug "session", which is taken here. No problem is shown all the
        // same: the field is merely unfinished, and that is what complete says.
        QTest::newRow("empty name, taken slug") << "   " << "~/a" << QStringList {"qv-session"} << "" << false;
        // The message quotes the name without its outer blanks, and the collision is found in
        // spite of them.
        QTest::newRow("taken") << " app " << "/srv/app" << QStringList {"qv-app"} << "A session called app is already running." << true;
        // Blank text is not a full path, but like a blank name it counts as unfinished and not as
        // a problem.
        QTest::newRow("empty folder") << "app" << "  " << QStringList {} << "" << false;
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QStringList, taken);
        QFETCH(QString, problem);
        QFETCH(bool, complete);
        // Turns "no problem" into the empty text that the rows use for it.
        QCOMPARE(newSessionProblem(name, folder, ids(taken)).value_or(QString()), problem);
        QCOMPARE(isNewSessionComplete(name, folder), complete);
    }

    void pathFunctions()
    {
        // Outer blanks and all trailing slashes go, but the root keeps its single slash, as the
        // next line shows; stripping that one would leave an empty path.
        QCOMPARE(normalizedFolderPath(" /a// "), "/a");
        QCOMPARE(normalizedFolderPath("/"), "/");
        QCOMPARE(normalizedFolderPath("~/"), "~");
        // This is the label in the folder list, with a capital; the session name made from the
        // same folder is "home".
        QCOMPARE(folderName("~"), "Home");
        QCOMPARE(folderName("/"), "/");
        QCOMPARE(folderName("~/code/app"), "app");
        QCOMPARE(folderLocation("~/code/app"), "~/code");
        QCOMPARE(folderLocation("~/code"), "~");
        // The parent of a top folder is the root itself, not an empty text.
        QCOMPARE(folderLocation("/Users"), "/");
        // Home is the top of its own tree and a bare word has no parent, so both give an empty
        // location.
        QCOMPARE(folderLocation("~"), "");
        QCOMPARE(folderLocation("app"), "");
        // The split is at the last slash: the first half is the folder to list, the second the
        // beginning of a name to look for in it. A trailing slash therefore means "show what is
        // inside", with nothing to match.
        QCOMPARE(splitTypedPath("~/co"), (std::pair<QString, QString> {"~", "co"}));
        QCOMPARE(splitTypedPath("~/"), (std::pair<QString, QString> {"~", ""}));
        QCOMPARE(splitTypedPath("~/code/"), (std::pair<QString, QString> {"~/code", ""}));
        // The slash stays as the parent here; cutting it off would leave no folder to list.
        QCOMPARE(splitTypedPath("/Users"), (std::pair<QString, QString> {"/", "Users"}));
        QCOMPARE(displayFolderPath(home() + "/code/app/"), "~/code/app");
        // Empty entries are dropped, and of equal ones the first keeps its place.
        QCOMPARE(uniqueFolders({"a", "", "b", "a"}), (QStringList {"a", "b"}));
    }

    void sections_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Without a query only the known folders appear. The nearby listings stay out until there
        // is a word to match.
        QTest::newRow("empty query") << "" << QStringList {"# Pinned", "known|~/code/app|app|-|~/code|pinned", "# Recent",
                                                            "known|~/notes|notes|-|~|", "known|~/code/web|web|-|~/code|"};
        // "Web-Site" matches regardless of case. ~/code/web is in the nearby listing too, but it
        // already stands under Recent and is not repeated. The pinned folder doesn't match, so its
        // section is gone, title included.
        QTest::newRow("web") << "web" << QStringList {"# Recent", "known|~/code/web|web|-|~/code|", "# More folders",
                                                       "inside|~/code/Web-Site|Web-Site|-|~/code|"};
        // Known folders match on their whole path, so ~/code/app and ~/code/web are found through
        // their parent. Nearby ones match on their name: ~/code/Web-Site is left out although its
        // path contains the word.
        QTest::newRow("CODE") << "CODE" << QStringList {"# Pinned", "known|~/code/app|app|-|~/code|pinned", "# Recent",
                                                         "known|~/code/web|web|-|~/code|", "# More folders", "inside|~/code|code|-|~|"};
        // Accents are ignored when matching. The home listing contains "notes" as well, which
        // again is not shown a second time.
        QTest::newRow("accent matches plain") << QStringLiteral("n\u00f6tes") << QStringList {"# Recent", "known|~/notes|notes|-|~|"};
        // No match gives no sections at all, rather than titles without rows.
        QTest::newRow("no match") << "zzz" << QStringList {};
    }
    void sections()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(fixture(query)), expected);
    }

    void pathSections_data()
    {
        // Queries that are paths replace the Pinned and Recent sections with one section titled
        // after the parent folder. Its rows are "here" for that folder itself, "inside" for
        // folders from the listing, and "typed" for the path as entered.
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<FolderListing>>("typed");
        QTest::addColumn<QStringList>("expected");
        const auto homeListing = listing("~", {"code", "Documents", "notes"});
        const auto codeListing = listing("~/code", {"app", "Web-Site", "web"});
        QTest::newRow("~/") << "~/" << std::optional(homeListing)
                            << QStringList {"# ~", "here|~|Home|-||", "inside|~/code|code|-|~|", "inside|~/Documents|Documents|-|~|",
                                            "inside|~/notes|notes|-|~|"};
        // Before a listing has arrived the folder itself can already be chosen.
        QTest::newRow("/") << "/" << std::optional<FolderListing>() << QStringList {"# /", "here|/|/|-||"};
        // "co" narrows the listing of "~" to names that begin with it, so Documents and notes are
        // left out.
        QTest::newRow("~/co listed") << "~/co" << std::optional(homeListing) << QStringList {"# ~", "inside|~/code|code|-|~|"};
        // The same query without a listing offers the typed path itself, so the user needn't wait
        // for an answer to go on.
        QTest::newRow("~/co unlisted") << "~/co" << std::optional<FolderListing>() << QStringList {"# ~", "typed|~/co|co|-|~|"};
        // The pinned mark is set by path, whatever the kind of the row: ~/code/app is an "inside"
        // row here and still shows as pinned.
        QTest::newRow("~/code/") << "~/code/" << std::optional(codeListing)
                                 << QStringList {"# ~/code", "here|~/code|code|-|~|", "inside|~/code/app|app|-|~/code|pinned",
                                                 "inside|~/code/Web-Site|Web-Site|-|~/code|", "inside|~/code/web|web|-|~/code|"};
        // The listing counts only when its path is the parent as typed.
        QTest::newRow("home typed in full") << home() + "/code/" << std::optional(codeListing) << QStringList {"# ~/code", "here|~/code|code|-|~|"};
        // The listing now has the same spelling as the query and is used. Its rows are still shown
        // with "~", and the pin is recognised because the paths are shortened before they are
        // compared.
        QTest::newRow("home typed, listing as typed")
            << home() + "/code/" << std::optional(listing(home() + "/code", {"app"}))
            << QStringList {"# ~/code", "here|~/code|code|-|~|", "inside|~/code/app|app|-|~/code|pinned"};
    }
    void pathSections()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<FolderListing>, typed);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(fixture(query, typed)), expected);
    }

    void contextsAndCaps()
    {
        // A context is given only to folders that share their name with another one, and it is the
        // name of the parent. "notes" occurs once and is absent from the map.
        QCOMPARE(folderContexts({"~/code/app", "~/play/app", "~/notes"}),
                 (std::map<QString, QString> {{"~/code/app", "code"}, {"~/play/app", "play"}}));
        QCOMPARE(folderContexts({"~/app", "/app"}), (std::map<QString, QString> {{"~/app", "Home"}, {"/app", "/"}}));
        QStringList many;
        // Filled from 30 down to 1, so the ascending order checked below has to come from
        // folderSections.
        for (int i = 30; i >= 1; --i)
            many << QStringLiteral("proj%1").arg(i);
        const FolderListing big = listing("~", many);
        // "proj0" matches the query and would come before "proj1", but the listing is marked
        // missing, so its folders don't count.
        const FolderListing gone = listing("~/gone", {"proj0"}, true);
        const auto got = folderSections("proj", {}, {}, std::nullopt, {&big, &gone});
        QCOMPARE(got.size(), size_t(1));
        // 30 folders match and the section stops at 20. The cut comes after sorting: the last row
        // is proj20, where plain text order would have put proj10 right after proj1.
        QCOMPARE(got[0].choices.size(), size_t(20));
        QCOMPARE(got[0].choices.front().name, "proj1"); // digits by their value
        QCOMPARE(got[0].choices[1].name, "proj2");
        QCOMPARE(got[0].choices.back().name, "proj20");
    }

    void knownAndNearby()
    {
        // The tests place everything by its distance from this moment; a larger offset means more
        // recent.
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const std::vector<Session> sessions {session("s1", home() + "/live", t0.addSecs(50)), session("s2", "~/code/app", t0.addSecs(60))};
        std::vector<Conversation> conversations {conversation("c1", "/srv/old", "t", t0.addSecs(70)),
                                                 conversation("c2", "/srv/archived", "t", t0.addSecs(80), true)};
        // The two spellings of the pinned folder become one. Stored recent folders lead, without
        // the removed one. Then sessions and conversations follow together, newest first: /srv/old
        // (70), then ~/code/app (60), skipped because it is pinned, then ~/live (50). The archived
        // conversation is the newest at 80 and is left out.
        const KnownFolders k = knownFolders({"~/code/app/", "~/code/app"}, {"~/notes", "~/removed"}, sessions, conversations, {"~/removed"}, 8);
        QCOMPARE(k.pinned, (QStringList {"~/code/app"}));
        QCOMPARE(k.recent, (QStringList {"~/notes", "/srv/old", "~/live"}));
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("~/f%1").arg(i);
        // Past the limit the end of the list is dropped, so the first eight of the ten remain.
        QCOMPARE(knownFolders({}, ten, {}, {}, {}, 8).recent, ten.mid(0, 8));
        // Home comes first, then the parents of the pinned and recent folders, once each. The
        // parent of ~/notes is home again, and the root, as parent of /top, is not asked for.
        QCOMPARE(nearbyFolders({"~/code/app", "/top"}, {"~/notes", "~/work/x"}, 8), (QStringList {"~", "~/code", "~/work"}));
        // The folder is given in full with a trailing slash and still matches the sessions stored
        // as ~/code/app. Both were created at the same moment, and the first of them gives the
        // answer.
        QCOMPARE(lastAgent(home() + "/code/app/", {session("a", "~/code/app", t0, "codex"), session("b", "~/code/app", t0, "shell")}).rawValue,
                 "codex");
        // A folder without any session falls back to claude.
        QCOMPARE(lastAgent("~/nowhere", sessions).rawValue, "claude");
    }

    void storeRecordPinRemove()
    {
        SettingsStore settings(m_dir.filePath(QStringLiteral("store%1.conf").arg(++m_count)));
        RecentFolderStore store(&settings);
        QSignalSpy changed(&store, &RecentFolderStore::foldersChanged);
        // Six folders go in and the store keeps five per machine, newest first: after this loop
        // the list is f, e, d, c, b, and ~/a has dropped out.
        for (const char *p : {"~/a", "~/b", "~/c", "~/d", "~/e", "~/f"})
            store.record(QString::fromLatin1(p), "mac");
        // The full path with a trailing slash is the same folder as ~/c. It moves to the front
        // instead of being added a second time, so the list still has five entries.
        store.record(home() + "/c/", "mac");
        QCOMPARE(store.recent("mac"), (QStringList {"~/c", "~/f", "~/e", "~/d", "~/b"}));
        store.setPinned(true, "~/x", "mac");
        // Pins keep the order in which they were made and are stored without the trailing slash.
        store.setPinned(true, "~/y/", "mac");
        store.remove("~/e", "mac");
        // Removing the folder again changes nothing: the list of removed folders holds it once.
        store.remove("~/e", "mac");
        // Recent folders are stored as an object with "paths" for each machine, while pinned and
        // removed folders are plain arrays. Stored settings depend on these shapes.
        QCOMPARE(stored(settings, settings::recentFolders.key()), QJsonDocument::fromJson(jq("{'mac':{'paths':['~/c','~/f','~/d','~/b']}}")).object());
        QCOMPARE(stored(settings, settings::pinnedFolders.key()), QJsonDocument::fromJson(jq("{'mac':['~/x','~/y']}")).object());
        QCOMPARE(stored(settings, settings::removedFolders.key()), QJsonDocument::fromJson(jq("{'mac':['~/e']}")).object());
        // Recording or pinning a removed folder takes it off the removed list, which stays.
        store.setPinned(true, "~/e", "mac");
        QCOMPARE(stored(settings, settings::removedFolders.key()), QJsonDocument::fromJson(jq("{'mac':[]}")).object());
        store.setPinned(false, "~/x", "mac");
        store.setPinned(false, "~/y", "mac");
        store.setPinned(false, "~/e", "mac");
        // With the last pin gone the machine's entry goes too, unlike the removed list above,
        // which keeps an empty array.
        QCOMPARE(stored(settings, settings::pinnedFolders.key()), QJsonObject());
        // Unpinning a folder that isn't pinned must not announce a change, so the count is taken
        // just before.
        const qsizetype before = changed.size();
        store.setPinned(false, "~/e", "mac");
        QCOMPARE(changed.size(), before);

        // A second store on the same settings sees the same folders, so the first one must have
        // written them as it went and not kept them back until its end.
        RecentFolderStore reread(&settings);
        QCOMPARE(reread.recent("mac"), store.recent("mac"));
        QCOMPARE(reread.removed("mac"), QSet<QString>());
    }

    void storeCorruptKeyLosesOnlyItself_data()
    {
        QTest::addColumn<QString>("corruptKey");
        QTest::newRow("recent") << settings::recentFolders.key();
        QTest::newRow("pinned") << settings::pinnedFolders.key();
        QTest::newRow("removed") << settings::removedFolders.key();
    }
    void storeCorruptKeyLosesOnlyItself()
    {
        QFETCH(QString, corruptKey);
        SettingsStore settings(m_dir.filePath(QStringLiteral("store%1.conf").arg(++m_count)));
        // All three keys are first written with good values; then one of them is overwritten, so
        // that the other two show whether the damage stays where it is.
        settings.setValue(settings::recentFolders.key(), jq("{'m':{'paths':['~/r']}}"));
        settings.setValue(settings::pinnedFolders.key(), jq("{'m':['~/p']}"));
        settings.setValue(settings::removedFolders.key(), jq("{'m':['~/x']}"));
        // This value is wrong for all three keys: recent folders expect texts in "paths" and find
        // a number, and the other two expect an array where there is an object.
        settings.setValue(corruptKey, jq("{'m':{'paths':[1]}}"));
        // The last two arguments are the folders to start with, recent and pinned. They appear
        // only for the key that could not be read; a good stored value wins over them.
        RecentFolderStore store(&settings, {{"m", RecentFolders {{"~/initial"}}}}, {{"m", {"~/initial-pin"}}});
        QCOMPARE(store.recent("m"), corruptKey == settings::recentFolders.key() ? QStringList {"~/initial"} : QStringList {"~/r"});
        QCOMPARE(store.pinned("m"), corruptKey == settings::pinnedFolders.key() ? QStringList {"~/initial-pin"} : QStringList {"~/p"});
        // There are no starting values for removed folders, so a damaged key gives an empty set.
        QCOMPARE(store.removed("m"), corruptKey == settings::removedFolders.key() ? QSet<QString>() : QSet<QString> {"~/x"});
    }

    void conversationSections()
    {
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        // Times and folders are interleaved, so that neither the order of the groups nor the order
        // within them is the order of this list.
        const std::vector<Conversation> list {conversation("a1", "/p/a", "Fix login", t0.addSecs(10)),
                                              conversation("b1", "/p/b", "Write docs", t0.addSecs(20)),
                                              conversation("a2", "/p/a", "Add tests", t0.addSecs(30)),
                                              conversation("x", "/p/c", "Archived", t0.addSecs(40), true)};
        const auto all = ConversationList::sections(list, "");
        // The archived conversation is the newest, but its folder /p/c gets no section. /p/a leads
        // because its newest conversation (30) is later than that of /p/b (20).
        QCOMPARE(all.size(), size_t(2));
        QCOMPARE(all[0].cwd, "/p/a");
        QCOMPARE(all[0].conversations.size(), size_t(2));
        QCOMPARE(all[0].conversations[0].id, "a2");
        QCOMPARE(all[1].cwd, "/p/b");
        // Each word has to be found, in the title or in the folder and regardless of case. "Fix
        // login" has both; "Add tests" is in /p/a too but lacks "login", so it is out.
        const auto found = ConversationList::sections(list, "LOGIN p/a");
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].conversations[0].id, "a1");
        QVERIFY(ConversationList::sections(list, "nowhere").empty());
        QVERIFY(ConversationList::sections({list[3]}, "").empty());
    }

    void ageTexts_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        // The calendar day decides some of the texts, so the zone is fixed here instead of taken
        // from the computer that runs the test.
        const QTimeZone zone("Europe/Berlin");
        const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), zone);
        const QDateTime halfPast(QDate(2026, 3, 10), QTime(0, 30), zone);
        QTest::newRow("59 s") << noon.addSecs(-59) << noon << "now";
        // A date slightly ahead, as from a clock that differs, reads as "now" and not as a
        // negative age.
        QTest::newRow("future") << noon.addSecs(60) << noon << "now";
        QTest::newRow("60 s") << noon.addSecs(-60) << noon << "1 min";
        // Units are rounded down: 3599 seconds are one short of an hour and stay at 59 minutes,
        // and 7205 seconds below are 2 hours.
        QTest::newRow("3599 s") << noon.addSecs(-3599) << noon << "59 min";
        QTest::newRow("2 h") << noon.addSecs(-2 * 3600 - 5) << noon << "2 h";
        // Under an hour the minutes win, even across midnight.
        QTest::newRow("23:50 before 00:30") << QDateTime(QDate(2026, 3, 9), QTime(23, 50), zone) << halfPast << "40 min";
        // 90 minutes would be "1 h" within one day. From an hour on, a date on the day before
        // reads "Yesterday".
        QTest::newRow("23:00 before 00:30") << QDateTime(QDate(2026, 3, 9), QTime(23, 0), zone) << halfPast << "Yesterday";
        // Days are counted by midnights, not by 24 hours: these 35 hours cross two midnights, so
        // the date is shown instead of "Yesterday".
        QTest::newRow("two evenings before") << QDateTime(QDate(2026, 3, 8), QTime(23, 0), zone)
                                             << QDateTime(QDate(2026, 3, 10), QTime(10, 0), zone) << "Mar 8";
        QTest::newRow("earlier year") << QDateTime(QDate(2025, 12, 4), QTime(9, 0), zone) << noon << "Dec 4";
    }
    void ageTexts()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        // Both moments are handed over in UTC, so ageText has to find the day through the zone it
        // is given. In UTC 00:30 in Berlin is still the day before, which would spoil the
        // "Yesterday" row.
        QCOMPARE(ConversationList::ageText(date.toUTC(), now.toUTC(), QTimeZone("Europe/Berlin"), QLocale(QLocale::English)), text);
    }

    void resumedNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("short words, runs of blanks") << "  Fix\t the \n login  " << QStringList {} << "Fix the login";
        const QString sixty = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa l");
        // The name is made of whole words. Up to "zeta" it has 35 characters, and " eta" would
        // bring it to 39, which is too long.
        QTest::newRow("longest run under 38") << sixty << QStringList {} << "alpha beta gamma delta epsilon zeta";
        // A single word has no blank to stop at, so it is cut at 37 characters. That leaves three
        // of the 40 for a number such as "-2".
        QTest::newRow("one long word") << QString(50, u'w') << QStringList {} << QString(37, u'w');
        // A title without letters or digits gives no usable name, so "resumed" stands in for it.
        QTest::newRow("punctuation") << "?!? ..." << QStringList {} << "resumed";
        // As with folder names, the collision is found on the slug "fix-it" and the number is
        // added to the title as written.
        QTest::newRow("taken") << "Fix it" << QStringList {"qv-fix-it"} << "Fix it-2";
        QTest::newRow("taken twice") << "Fix it" << QStringList {"qv-fix-it", "qv-fix-it-2"} << "Fix it-3";
    }
    void resumedNames()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        Conversation c = conversation("c", "/p", title, QDateTime::currentDateTimeUtc());
        QCOMPARE(resumedSessionName(c, ids(taken)), name);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated code has to be included below
// it; without that line the program doesn't link.
QTEST_MAIN(TestLauncherRules)
#include "test_launcher_rules.moc"
