// The sample data set of demo mode, checked against the values it is meant to hold.

#include "LinkClients/DemoData.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace quorvel;

namespace {

// A fixed time passed to the sample builders, so that expected times can be written as plain
// offsets. It lies 8,900,000 seconds after DemoCanvas::now(), so a builder that used its own clock
// instead of the argument would fail the comparisons.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// Returns a pointer into the caller's list, or null when no session has the id. The list must
// outlive the pointer and must not grow while it is held. Callers dereference the result at once,
// so compare the list's ids first: a failed QCOMPARE leaves the test before the pointer is used.
const Session *find(const std::vector<Session> &list, const char *id)
{
    for (const auto &s : list)
        if (s.id == QLatin1StringView(id))
            return &s;
    return nullptr;
}

// Keeps the list's order, so comparing the result checks order, count and spelling of the ids in
// one step.
QStringList idsOf(const std::vector<Session> &list)
{
    QStringList out;
    for (const auto &s : list)
        out << s.id;
    return out;
}

// Accepts lower-case digits only, so a hash in capitals fails. The expression is static and so is
// compiled once for all calls.
bool isHex40(const QString &s)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    return hex.match(s).hasMatch();
}

} // namespace

// Each test builds its own data from DemoCanvas and shares nothing with the others but kNow, so
// the tests can run alone or in any order. Slots ending in _data fill the rows for the slot of the
// same name, which then runs once per row. Several tests describe the same sample sessions from
// different sides, so a change to one sample can call for changes in more than one of them.
class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    // These values take no time argument. Other tests rely on two of them: boardFiles() counts its
    // dates from now(), and planFilesOfSessionsWithAPlan() expects samplePlanDate().
    void constants()
    {
        QCOMPARE(DemoCanvas::now(), QDateTime(QDate(2026, 10, 4), QTime(7, 46, 40), Qt::UTC));
        QCOMPARE(DemoCanvas::samplePlanDate(), QDateTime(QDate(2026, 10, 8), QTime(16, 0), Qt::UTC));
        QCOMPARE(DemoCanvas::replyDelay.count(), 1400);
    }

    // The plain sessions carry none of the optional details. Git summaries are added by
    // withChanges(), and the plan test sets its plans by hand, so a detail filled in here would
    // disturb those tests as well.
    void sessionsOfTheDemoComputer()
    {
        const auto list = DemoCanvas::sessions(kNow);
        QCOMPARE(idsOf(list),
            QStringList({"qv-quorvel", "qv-zsh", "qv-ios", "qv-site", "qv-dev", "qv-api", "qv-notes", "qv-error", "qv-scratch"}));
        // The message names the session, as a failure inside a loop would otherwise not tell which
        // one broke the rule.
        for (const auto &s : list) {
            QVERIFY2(!s.title && !s.model && !s.effort && !s.plan && !s.changes && !s.stoppedBecause, qPrintable(s.id));
            // Only a waiting session whose last line asks something waits for an answer.
            const bool asks = s.status == SessionStatus::waiting && s.lastLine.startsWith(QLatin1Char('?'));
            // The rule runs both ways: a session that asks must wait for an answer, and any other
            // must have no value at all. A waiting session whose last line does not start with a
            // question mark therefore expects nullopt.
            QCOMPARE(s.waitingFor, asks ? std::optional<WaitingFor>(WaitingFor::answer) : std::nullopt);
        }
        // A reference into the list, not a copy, so the list has to stay unchanged for the rest of
        // the test.
        const Session &api = *find(list, "qv-api");
        QCOMPARE(api.status, SessionStatus::waiting);
        QCOMPARE(api.statusSince, kNow.addSecs(-300));
        QCOMPARE(api.context, std::optional<SessionContext>(SessionContext {186000, 200000}));
        QCOMPARE(api.group, std::optional<QString>(QStringLiteral("g-9e01aa")));
        const Session &zsh = *find(list, "qv-zsh");
        QCOMPARE(zsh.agent, AgentKind::shell());
        QCOMPARE(zsh.order, std::optional<qint64>(1));
        // 3540 seconds is 59 minutes before the given time.
        QCOMPARE(zsh.createdAt, kNow.addSecs(-3540));
        QCOMPARE(find(list, "qv-error")->status, SessionStatus::gone);
        QCOMPARE(find(list, "qv-site")->cwd, DemoCanvas::websiteFolder());
    }

    // The second computer covers what the first does not: a session stopped by sleep, and one with
    // work still running in the background.
    void sessionsOfTheSecondComputer()
    {
        const auto list = DemoCanvas::studioSessions(kNow);
        QCOMPARE(idsOf(list), QStringList({"qv-render", "qv-backup", "qv-stall", "qv-deploy"}));
        const Session &stall = *find(list, "qv-stall");
        QCOMPARE(stall.waitingFor, std::optional<WaitingFor>(WaitingFor::stopped));
        QCOMPARE(stall.stoppedBecause, std::optional<StoppedBecause>(StoppedBecause::sleep));
        QCOMPARE(stall.context, std::optional<SessionContext>(SessionContext {412000, 1000000}));
        const Session &deploy = *find(list, "qv-deploy");
        QVERIFY(deploy.hasBackgroundWork());
        // The size is checked before the two entries are read, as a failed comparison ends the
        // test and so keeps at(1) in range.
        QCOMPARE(deploy.background->size(), size_t(2));
        QCOMPARE(deploy.background->at(0).command, std::optional<QString>(QStringLiteral("npm run deploy:staging")));
        QCOMPARE(deploy.background->at(0).since, kNow.addSecs(-134));
        QCOMPARE(deploy.background->at(1).kind, QStringLiteral("agent"));
        // Every folder lies under this computer's own home, while the first computer's samples use
        // /Users/demo.
        for (const auto &s : list)
            QVERIFY(s.cwd.startsWith(QLatin1StringView("/Users/studio")));
    }

    // withChanges() may touch two sessions only. The rest are compared as whole values, so any
    // other field it altered would show up too.
    void gitSummariesOfTwoSessions()
    {
        const auto plain = DemoCanvas::sessions(kNow);
        const auto decorated = DemoCanvas::withChanges(plain);
        // This has to pass before the loop, which pairs the two lists by index: equal ids mean
        // equal length and order, so decorated[i] exists and is the same session as plain[i].
        QCOMPARE(idsOf(decorated), idsOf(plain));
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i].id == QLatin1StringView("qv-site") || plain[i].id == QLatin1StringView("qv-api"))
                continue;
            QCOMPARE(decorated[i], plain[i]);
        }
        const SessionChanges site = *find(decorated, "qv-site")->changes;
        QCOMPARE(site.branch, std::optional<QString>(QStringLiteral("main")));
        QCOMPARE(site.upstream, std::optional<QString>(QStringLiteral("origin/main")));
        // The numbers agree with the lists in gitChanges(): three changed files there, and a
        // commit at index 1 that is not pushed followed by one at index 2 that is, which fits two
        // commits ahead.
        QCOMPARE(std::tuple(site.ahead, site.behind, site.commits, site.files, site.added, site.removed), std::tuple(2, 0, 2, 3, 42, 7));
        QVERIFY(!site.pushing);
        const SessionChanges api = *find(decorated, "qv-api")->changes;
        QCOMPARE(api.branch, std::optional<QString>(QStringLiteral("rooms-table")));
        // No files changed but two commits ahead: the work is all committed. gitChanges() expects
        // the same of this session, with an empty file list and two commits.
        QCOMPARE(std::tuple(api.ahead, api.files, api.added), std::tuple(2, 0, 0));
    }

    // Offsets are seconds from a point 150 seconds before the session's statusSince, so 150 means
    // the very moment the status began. In the rate limited row the error falls exactly there,
    // while the stalled session last spoke at 24, that is 126 seconds earlier.
    void activityLogs_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("stalled") << "qv-stall" << QStringList({"asked", "said"}) << QList<int> {0, 24};
        QTest::newRow("background work") << "qv-deploy" << QStringList({"asked", "said"}) << QList<int> {0, 150};
        QTest::newRow("rate limited") << "qv-error" << QStringList({"asked", "said", "said", "errored"}) << QList<int> {0, 12, 66, 150};
        QTest::newRow("any other") << "qv-site" << QStringList({"asked", "said", "said", "said", "said", "said"})
                                   << QList<int> {0, 6, 48, 84, 114, 150};
    }
    void activityLogs()
    {
        QFETCH(QString, session);
        QFETCH(QStringList, kinds);
        QFETCH(QList<int>, offsets);
        // The rows name sessions of both computers, so the two lists are joined before the lookup.
        // The joining must be finished by then, as push_back can move the elements that the
        // reference s points into.
        auto all = DemoCanvas::sessions(kNow);
        for (const auto &s : DemoCanvas::studioSessions(kNow))
            all.push_back(s);
        const Session &s = *find(all, session.toLatin1().constData());
        const auto log = DemoCanvas::activityLog(s);
        QStringList gotKinds;
        QList<int> gotOffsets;
        for (const auto &e : log) {
            gotKinds << wire::rawValue(e.kind);
            // Turns an entry's time back into the offset of the data rows. An entry 84 seconds
            // before statusSince gives 150 - 84 = 66.
            gotOffsets << int(s.statusSince.addSecs(-150).secsTo(e.at));
        }
        QCOMPARE(gotKinds, kinds);
        QCOMPARE(gotOffsets, offsets);
    }

    // Nine sessions go in and six logs come out: qv-zsh, qv-dev and qv-notes have none, while
    // qv-error keeps its log although its status is gone.
    void activityLogsSkipShells()
    {
        const auto list = DemoCanvas::sessions(kNow);
        QStringList ids;
        for (const auto &b : DemoCanvas::activityLogs(list)) {
            ids << b.sessionId;
            QVERIFY(b.full);
            // A session without a log is left out of the result, not listed with an empty one.
            QVERIFY(!b.entries.empty());
        }
        QCOMPARE(ids, QStringList({"qv-quorvel", "qv-ios", "qv-site", "qv-api", "qv-error", "qv-scratch"}));
        // A working session's last words say what it is doing; an idle one's are a summary.
        QVERIFY(DemoCanvas::activityLog(*find(list, "qv-site")).back().text.startsWith(QLatin1StringView("I'm checking")));
        // A copy of the text, as the log it comes from is a temporary that ends with this
        // statement.
        const QString done = DemoCanvas::activityLog(*find(list, "qv-scratch")).back().text;
        QVERIFY(done.startsWith(QLatin1StringView("**Done.**")));
        QVERIFY(done.contains(QLatin1StringView("What changed")));
        QVERIFY(done.contains(QLatin1StringView("```sh")));
    }

    // Of the nine sessions only qv-scratch gets a ready-made screen. Its parts depend on each
    // other: seven lines for seven rows, rules as wide as the 44 columns, and a cursor that fits
    // the prompt line.
    void terminalScreensOfIdleClaudeSessions()
    {
        const auto screens = DemoCanvas::terminalScreens(DemoCanvas::sessions(kNow));
        QCOMPARE(screens.size(), size_t(1));
        const Screen &s = screens[0];
        QCOMPARE(s.sessionId, QStringLiteral("qv-scratch"));
        QCOMPARE(std::tuple(s.seq, s.cols, s.rows), std::tuple(0, 44, 7));
        // The 4 is the index of the prompt line and the 2 is that line's length, the mark and one
        // space, so the cursor stands right after the prompt. Moving or rewording that line means
        // changing this pair too.
        QCOMPARE(s.cursor, (Cursor {4, 2}));
        QVERIFY(!s.start && !s.epoch);
        QCOMPARE(s.lines.size(), size_t(7));
        QCOMPARE(s.lines[1], QStringLiteral(" \u273B Welcome to Claude Code!"));
        // One box-drawing character per column: a rule of another length would no longer match
        // cols.
        QCOMPARE(s.lines[3], QString(44, QChar(0x2500)));
        QCOMPARE(s.lines[4], QStringLiteral("\u276F "));
        QCOMPARE(s.lines[5], s.lines[3]);
        QCOMPARE(s.lines[6], QStringLiteral("  ? for shortcuts"));
        // The styled lines are the plain ones unchanged, so a change to the screen's text has to
        // reach both.
        QCOMPARE(s.styled, std::optional<std::vector<QString>>(s.lines));
    }

    // Checks the detailed lists behind the summaries of gitSummariesOfTwoSessions(), then the one
    // sample diff, whose line numbers must follow from its header.
    void gitChanges()
    {
        const auto lists = DemoCanvas::changes(kNow);
        QCOMPARE(lists.size(), size_t(2));
        const ChangesList &site = lists[0];
        QCOMPARE(site.sessionId, QStringLiteral("qv-site"));
        QVERIFY(!site.commit && !site.truncated);
        QCOMPARE(site.files.size(), size_t(3));
        QCOMPARE(site.files[2].status, std::optional<ChangeStatus>(ChangeStatus::untracked));
        QCOMPARE(site.commits->size(), size_t(3));
        QCOMPARE(site.commits->at(0).at, kNow.addSecs(-240));
        // Index 1 is not pushed and index 2 is, so the border between local and pushed commits
        // lies between them.
        QVERIFY(!site.commits->at(1).pushed);
        QVERIFY(site.commits->at(2).pushed);
        const ChangesList &api = lists[1];
        QVERIFY(api.files.empty());
        QCOMPARE(api.commits->size(), size_t(2));
        QSet<QString> hashes;
        for (const auto &l : lists)
            for (const auto &c : *l.commits) {
                QVERIFY2(isHex40(c.hash), qPrintable(c.hash));
                hashes.insert(c.hash);
            }
        // Three commits of one session and two of the other make five. A set drops duplicates, so
        // a hash used twice, even across the two sessions, would give a smaller number.
        QCOMPARE(hashes.size(), 5);

        const FileDiff diff = DemoCanvas::sampleDiff();
        QCOMPARE(diff.path, QStringLiteral("src/brand/held.ts"));
        QVERIFY(!diff.commit);
        QCOMPARE(diff.lines.size(), size_t(6));
        QCOMPARE(diff.lines[0].text, QStringLiteral("@@ -12,9 +12,12 @@ export const held = {"));
        // Both sides start at 12, as the header says. The removed line then takes 13 on the old
        // side only. Entry 4 is 14 on the new side, which leaves 13 for entry 3, so the closing
        // line is 14 on the old side and 15 on the new.
        QCOMPARE(std::pair(diff.lines[1].old, diff.lines[1].newLine), std::pair(std::optional<qint64>(12), std::optional<qint64>(12)));
        QCOMPARE(diff.lines[2].kind, DiffLine::Kind::removed);
        QCOMPARE(diff.lines[4].newLine, std::optional<qint64>(14));
        QCOMPARE(std::pair(diff.lines[5].old, diff.lines[5].newLine), std::pair(std::optional<qint64>(14), std::optional<qint64>(15)));
    }

    // The sample sessions have no plans, so the first call returns nothing. The test then gives
    // plans to two of them, and only the plan that names a file yields a PlanFile.
    void planFilesOfSessionsWithAPlan()
    {
        auto list = DemoCanvas::sessions(kNow);
        QVERIFY(DemoCanvas::planFiles(list).empty());
        list[0].plan = SessionPlan {QStringLiteral("rooms.md"), true, true};
        // A plan without a file name must be skipped, so this entry must not add to the single
        // result expected below.
        list[1].plan = SessionPlan {std::nullopt, true, false};
        const auto files = DemoCanvas::planFiles(list);
        QCOMPARE(files.size(), size_t(1));
        QCOMPARE(files[0].sessionId, list[0].id);
        QCOMPARE(files[0].file, QStringLiteral("rooms.md"));
        QCOMPARE(files[0].folder, QStringLiteral("/Users/demo/.claude/plans"));
        // The date is the fixed sample date and does not follow kNow, unlike most times in these
        // tests.
        QCOMPARE(files[0].modified, DemoCanvas::samplePlanDate());
        QCOMPARE(files[0].by, PlanFile::Author::agent);
        QVERIFY(files[0].writing);
        QVERIFY(!files[0].id);
        QVERIFY(files[0].text.contains(QLatin1StringView("\n## ")));
        QVERIFY(files[0].text.contains(QLatin1StringView("```")));
    }

    // The list is not in the order of the numbers in its ids: demo-c6 stands fourth. The index
    // checks below therefore mean list[3] is demo-c6, list[4] is demo-c4 and list[5] is demo-c5.
    void pastConversations()
    {
        const auto list = DemoCanvas::conversations(kNow);
        QStringList ids;
        for (const auto &c : list) {
            ids << c.id;
            QVERIFY(!c.isArchived());
            QVERIFY(!c.copyOf);
        }
        QCOMPARE(ids, QStringList({"demo-c1", "demo-c2", "demo-c3", "demo-c6", "demo-c4", "demo-c5"}));
        QCOMPARE(list[0].sessionId, std::optional<QString>(QStringLiteral("qv-quorvel")));
        QVERIFY(list[2].isRunning());
        QCOMPARE(list[3].agent, std::optional<AgentKind>(AgentKind::codex()));
        QCOMPARE(list[4].cwd, QStringLiteral("/Users/demo/projects/api-refactor"));
        // 345600 seconds is four days.
        QCOMPARE(list[5].updatedAt, kNow.addSecs(-345600));
    }

    // The times are counted back from the moment of the last entry, two hours before kNow: the
    // question comes 17 minutes earlier, the third entry 9 minutes earlier and the closing words
    // exactly then.
    void previewOfAConversation()
    {
        const auto entries = DemoCanvas::activity(QStringLiteral("demo-c2"), kNow);
        QVERIFY(entries);
        QCOMPARE(entries->size(), size_t(4));
        const QDateTime updated = kNow.addSecs(-7200);
        QCOMPARE(entries->at(0).kind, ActivityEntry::Kind::asked);
        QCOMPARE(entries->at(0).text, QStringLiteral("Can we make the buttons feel like glass?"));
        QCOMPARE(entries->at(0).at, updated.addSecs(-1020));
        QCOMPARE(entries->at(2).at, updated.addSecs(-540));
        QCOMPARE(entries->at(3).at, updated);
        QCOMPARE(entries->at(3).text, QStringLiteral("**Done.** Glass buttons and badges is in, and the tests pass."));
        // An unknown conversation gives no value, which callers can tell apart from a conversation
        // with an empty list of entries.
        QVERIFY(!DemoCanvas::activity(QStringLiteral("demo-c9"), kNow));
    }

    // Slashes at the end are ignored, however many, but the root must not shrink to an empty path.
    // Only "~" alone or before a slash stands for the home folder. A leaf such as Desktop is named
    // in its parent's listing, yet asking for its own contents reports it as missing.
    void folderListings_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("missing");
        const QStringList home {"Desktop", "Documents", "projects", "scratch"};
        const QStringList projects {"api-refactor", "quorvel", "quorvel-website", "website"};
        QTest::newRow("~") << "~" << home << false;
        QTest::newRow("~/") << "~/" << home << false;
        QTest::newRow("~/projects") << "~/projects" << projects << false;
        QTest::newRow("trailing slash") << "/Users/demo/projects/" << projects << false;
        QTest::newRow("two trailing slashes") << "/Users/demo/projects//" << projects << false;
        QTest::newRow("the app project") << "/Users/demo/projects/quorvel" << QStringList({"docs", "scripts", "src"}) << false;
        QTest::newRow("a leaf") << "/Users/demo/Desktop" << QStringList() << true;
        QTest::newRow("outside the tree") << "/etc" << QStringList() << true;
        QTest::newRow("the root stays the root") << "/" << QStringList() << true;
        QTest::newRow("~user is no home") << "~demo" << QStringList() << true;
    }
    void folderListings()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, folders);
        QFETCH(bool, missing);
        const FolderListing listing = DemoCanvas::folders(path);
        // The path comes back as it was asked for, so "~/" stays "~/" and is not replaced by the
        // full home path or stripped of its slash.
        QCOMPARE(listing.path, path);
        QCOMPARE(QStringList(listing.folders.begin(), listing.folders.end()), folders);
        // missing is either true or absent. A found folder must not carry an explicit false, as
        // nullopt and false compare as different.
        QCOMPARE(listing.missing, missing ? std::optional<bool>(true) : std::nullopt);
        QVERIFY(!listing.truncated);
    }

    // The hash starts at 0 and, for each character, multiplies by 31, adds the character's code
    // and keeps the remainder of 65536. So "ab" is 31 x 97 + 98 = 3105, and "abc" is 96354 before
    // the remainder and 30818 after it.
    void pictureHashes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hash");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("a") << "a" << 97;
        QTest::newRow("ab") << "ab" << 31 * 97 + 98;
        // (31 x 3105 + 99) mod 65536 wraps.
        QTest::newRow("abc") << "abc" << (31 * (31 * 97 + 98) + 99) % 65536;
        // The text is two UTF-16 units but one scalar, so the hash is 128512 mod 65536 = 62976.
        // Hashing the two surrogates one after the other would give 3427.
        QTest::newRow("a scalar beyond the BMP counts once") << QString::fromUcs4(U"\U0001F600") << 0x1F600 % 65536;
    }
    void pictureHashes()
    {
        QFETCH(QString, text);
        QFETCH(int, hash);
        QCOMPARE(DemoCanvas::pictureHash(text), hash);
    }

    // An id ending in "-p" gives a phone-sized picture, the others a desktop-sized one. The three
    // ids also cover both shades: h-demo-s1 has an odd hash, the other two an even one.
    void pictures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << "h-demo-s3-p" << QSize(390, 844);
        QTest::newRow("desktop") << "h-demo-s1" << QSize(1280, 800);
        QTest::newRow("another desktop") << "h-demo-s2" << QSize(1280, 800);
    }
    void pictures()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        const auto png = DemoCanvas::picture(id);
        QVERIFY(png);
        // The first four bytes of every PNG file. The hex escape ends at 89 because P is not a hex
        // digit.
        QVERIFY(png->startsWith("\x89PNG"));
        QImage image;
        QVERIFY(image.loadFromData(*png, "PNG"));
        QCOMPARE(image.size(), size);
        // A second call must give the same bytes, so a picture depends on its id alone.
        QCOMPARE(DemoCanvas::picture(id), png);
        // An odd hash is a light picture, an even one dark: the bottom corner is background.
        const QColor corner = image.pixelColor(2, size.height() - 2);
        // 31 is odd and 65536 is even, so the hash is odd exactly when the id has an odd number of
        // characters with odd codes. h-demo-s1 has seven of them and is light; h-demo-s2 has six
        // and is dark.
        QCOMPARE(corner.lightness() > 128, DemoCanvas::pictureHash(id) % 2 == 1);
    }

    // Three cases of the lookup: a known board of the website folder, an unknown canvas or file
    // there, which gives nothing, and a file of another project, which gets a page made from its
    // name.
    void boardFiles()
    {
        const QString site = DemoCanvas::websiteFolder();
        const auto all = DemoCanvas::boards();
        QCOMPARE(all.size(), size_t(3));
        QCOMPARE(all[2].file, QStringLiteral("R2B \u00B7 Phone.html"));
        QCOMPARE(std::tuple(all[2].width, all[2].height, all[2].revision, all[2].letter), std::tuple(390, 844, 2, QStringLiteral("B")));
        for (size_t i = 0; i < all.size(); ++i) {
            // A reference without a canvas finds the same boards as one to canvas-1, and the
            // result repeats whichever was asked for.
            for (const std::optional<QString> &canvas : {std::optional<QString>(), std::optional<QString>(QStringLiteral("canvas-1"))}) {
                const auto b = DemoCanvas::boardFile(CanvasRef {site, QStringLiteral("g-demo"), canvas}, all[i].file);
                QVERIFY(b);
                QCOMPARE(b->id, QStringLiteral("demo"));
                QCOMPARE(b->html, all[i].html);
                QCOMPARE(b->canvas, canvas);
                QCOMPARE(b->group, std::optional<QString>(QStringLiteral("g-demo")));
                // The boards are one minute apart, at 0, 60 and 120 seconds after the fixed demo
                // time, so their dates are distinct and follow the order of the list.
                QCOMPARE(b->modified, DemoCanvas::now().addSecs(60 * qint64(i)));
                // Bytes of the UTF-8 text, not its length in characters: a middle dot, for
                // instance, is one QChar but two bytes.
                QCOMPARE(b->bytes, qint64(b->html.toUtf8().size()));
            }
        }
        QVERIFY(!DemoCanvas::boardFile(CanvasRef {site, {}, QStringLiteral("canvas-2")}, all[0].file));
        QVERIFY(!DemoCanvas::boardFile(CanvasRef {site, {}, {}}, QStringLiteral("R9Z \u00B7 Other.html")));

        const auto placeholder = DemoCanvas::boardFile(CanvasRef {QStringLiteral("/Users/demo/projects/quorvel"), {}, {}},
            QStringLiteral("R3A \u00B7 Q&A <draft>.html"));
        QVERIFY(placeholder);
        QCOMPARE(placeholder->modified, DemoCanvas::now());
        QCOMPARE(placeholder->bytes, qint64(placeholder->html.toUtf8().size()));
        // The heading is the file name without the code before the dot and without ".html". The
        // ampersand has to be escaped before the angle bracket, or "&lt;" would itself become
        // "&amp;lt;". The closing bracket stays as it is, so an escape that also changed it would
        // fail here.
        QVERIFY(placeholder->html.contains(QLatin1StringView(">Q&amp;A &lt;draft></h1>")));
    }

    // The size is the board's width and height joined by an x, so R2B's 390x844 must stay in step
    // with the numbers in boardFiles(). A page made from a file name alone is light and
    // desktop-sized.
    void boardPagesShareOneShape_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("dark");
        const auto all = DemoCanvas::boards();
        QTest::newRow("R1A") << all[0].html << "1280x800" << false;
        QTest::newRow("R2A") << all[1].html << "1280x800" << true;
        QTest::newRow("R2B") << all[2].html << "390x844" << false;
        QTest::newRow("placeholder") << DemoCanvas::boardPage(QStringLiteral("R1A \u00B7 Home.html")) << "1280x800" << false;
    }
    void boardPagesShareOneShape()
    {
        QFETCH(QString, html);
        QFETCH(QString, size);
        QFETCH(bool, dark);
        QVERIFY(html.startsWith(QLatin1StringView("<!doctype html>\n")));
        QVERIFY(html.endsWith(QLatin1StringView("</html>\n")));
        QVERIFY(html.contains(QLatin1StringView("<meta charset=\"utf-8\">")));
        QVERIFY(html.contains(QStringLiteral("<meta name=\"board\" content=\"%1\">").arg(size)));
        QVERIFY(html.contains(QLatin1StringView("<title>Board</title>")));
        // Dark and light pages use the same two colours with their roles swapped.
        const QString body = dark ? QStringLiteral("margin:0;background:#242421;color:#F0E9D7") : QStringLiteral("margin:0;background:#F0E9D7;color:#242421");
        QVERIFY(html.contains(body));
    }

    // Called with the time alone, prompts() returns all three samples. Called with sessions too,
    // it keeps only the prompts that belong to one of them, in the same order.
    void openPrompts()
    {
        const auto all = DemoCanvas::prompts(kNow);
        QCOMPARE(all.size(), size_t(3));
        QCOMPARE(all[0].promptId, QStringLiteral("p-demo-question"));
        QCOMPARE(all[0].since, kNow.addSecs(-120));
        QCOMPARE(all[0].questions->size(), size_t(2));
        QVERIFY(!all[0].questions->at(0).multiSelect);
        QCOMPARE(all[0].questions->at(0).options.at(1).description, std::optional<QString>(QStringLiteral("Fewer moving parts, but no attach.")));
        QVERIFY(all[0].questions->at(1).multiSelect);
        QCOMPARE(all[0].questions->at(1).header, std::optional<QString>(QStringLiteral("Scope")));
        QCOMPARE(all[1].kind, Prompt::Kind::permission);
        QCOMPARE(all[1].detail, std::optional<QString>(QStringLiteral("npm run migrate -- --only 0042_rooms")));
        QCOMPARE(all[2].kind, Prompt::Kind::plan);
        QVERIFY(all[2].plan->startsWith(QLatin1StringView("# Move rooms to their own table")));

        auto sessions = DemoCanvas::sessions(kNow);
        std::vector<Session> apiOnly;
        std::copy_if(sessions.begin(), sessions.end(), std::back_inserter(apiOnly), [](const Session &s) { return s.id == QLatin1StringView("qv-api"); });
        const auto some = DemoCanvas::prompts(apiOnly, kNow);
        // The question belongs to another session, so qv-api alone leaves two and the permission
        // prompt moves up to index 0.
        QCOMPARE(some.size(), size_t(2));
        QCOMPARE(some[0].promptId, QStringLiteral("p-demo-permission"));
        QCOMPARE(DemoCanvas::prompts(sessions, kNow).size(), size_t(3));
        // An empty list of sessions gives no prompts; it is not read as "no filter".
        QVERIFY(DemoCanvas::prompts(std::vector<Session> {}, kNow).empty());
    }

    void planLimits()
    {
        const auto limits = DemoCanvas::limits(kNow);
        QCOMPARE(limits.size(), size_t(3));
        QCOMPARE(limits[1].agent, AgentKind::claude());
        // 10080 minutes is seven days. The reset below is 345600 seconds, or four days, ahead, so
        // the sample is three days into its week.
        QCOMPARE(limits[1].minutes, 10080);
        QCOMPARE(limits[1].usedPercent, 84.0);
        QCOMPARE(limits[1].resetsAt, std::optional<QDateTime>(kNow.addSecs(345600)));
        QCOMPARE(limits[2].agent, AgentKind::codex());
        for (const auto &l : limits)
            QCOMPARE(l.at, kNow);
    }

    // The ids and kinds are two lists of 17 that match by position, and the checks below use those
    // positions: 7 is demo-t6, the "which" entry with choices, 13 is demo-f5 and 14 is demo-t10.
    // An entry added to the thread shifts all that follow.
    void typedThread()
    {
        const auto thread = DemoCanvas::commandCenterThread(kNow);
        QStringList ids;
        QStringList kinds;
        for (const auto &e : thread) {
            ids << e.id;
            kinds << e.kind;
        }
        QCOMPARE(ids, QStringList({"demo-t1", "demo-t2", "demo-t3", "demo-f1", "demo-f2", "demo-t4", "demo-t5", "demo-t6", "demo-t7",
                          "demo-t8", "demo-t9", "demo-f3", "demo-f4", "demo-f5", "demo-t10", "demo-f6", "demo-t11"}));
        QCOMPARE(kinds, QStringList({"you", "sent", "it", "working", "working", "needsYou", "you", "which", "you", "sent", "started",
                            "working", "working", "finished", "finished", "finished", "failed"}));
        QCOMPARE(thread[0].at, kNow.addSecs(-2520));
        QCOMPARE(thread[16].at, kNow.addSecs(-180));
        QCOMPARE(thread[7].choices->size(), size_t(2));
        QCOMPARE(thread[7].choices->at(1).status, std::optional<QString>(QStringLiteral("waiting")));

        // The tiles of all entries in one run, in thread order; entries without highlights add
        // nothing. Some of these ids are also the ones pictures() draws, where the "-p" ending
        // decides the size.
        QStringList tiles;
        for (const auto &e : thread)
            if (e.highlights)
                for (const auto &t : e.highlights->tiles)
                    tiles << t.id;
        QCOMPARE(tiles, QStringList({"h-demo-b1", "h-demo-b2", "h-demo-b3", "h-demo-s1", "h-demo-s2", "h-demo-p1", "h-demo-s3-p",
                            "h-demo-s4-p", "h-demo-s5-p"}));
        const Highlights &t10 = *thread[14].highlights;
        QCOMPARE(t10.words.size(), size_t(3));
        QCOMPARE(t10.tiles[3].kind, QStringLiteral("shipped"));
        QCOMPARE(t10.tiles[3].commits->at(0).hash, QStringLiteral("a1b2c3d"));
        const HighlightTile &board = thread[13].highlights->tiles[0];
        QCOMPARE(board.file, std::optional<QString>(QStringLiteral("R1A \u00B7 Hero.html")));
        QCOMPARE(board.canvas, std::optional<QString>(QStringLiteral("canvas-1")));
        QCOMPARE(board.cwd, std::optional<QString>(DemoCanvas::websiteFolder()));
        // The sample boards of the tiles are all there.
        for (const auto &e : thread)
            if (e.highlights)
                for (const auto &t : e.highlights->tiles)
                    if (t.kind == QLatin1StringView("board"))
                        QVERIFY(DemoCanvas::boardFile(CanvasRef {*t.cwd, t.group, t.canvas}, *t.file));
    }

    // Two answers for the same time must differ in id and agree with the demo's fixed text, so the
    // id cannot be derived from the time alone.
    void cannedAnswer()
    {
        const auto a = DemoCanvas::commandCenterReply(kNow);
        const auto b = DemoCanvas::commandCenterReply(kNow);
        QVERIFY(a.id.startsWith(QLatin1StringView("demo-reply-")));
        // "demo-reply-" is 11 characters long, so the rest is the UUID; a change of the prefix has
        // to change this number.
        const QString uuid = a.id.mid(11);
        QCOMPARE(uuid, uuid.toLower());
        // fromString() gives a null UUID for text it cannot read, so this checks that the tail is
        // well formed.
        QVERIFY(!QUuid::fromString(uuid).isNull());
        QVERIFY(a.id != b.id);
        QCOMPARE(a.at, kNow);
        QCOMPARE(a.kind, QStringLiteral("it"));
        QVERIFY(a.text.startsWith(QLatin1StringView("This is the demo, so nothing was sent.")));
        QVERIFY(!a.session && !a.title && !a.choices && !a.highlights);
    }
};

// Runs with a QCoreApplication and needs no display. That is enough for the QImage and QColor work
// in pictures(), but a test here that used widgets would need another main macro.
QTEST_GUILESS_MAIN(TestDemoData)
#include "test_demo_data.moc"
