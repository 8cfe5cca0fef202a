// The problem report: what it says, line by line, in a fixed time zone; its file name; and
// the mail draft handed to a stand-in xdg-email that records what it was given.

#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/ReportMail.h"
#include "Features/System/Model/SystemReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Reports are built from fixed values and their text, file name and mail draft are compared with
// exact strings. The helpers give every moment a distinct value: the run starts at 09:05, freezes
// at 23:05 and is reported on a later day, so a wrong choice of time shows in the output. Further
// tables cover the trimming and redacting of system reports, and a fixture folder covers the
// search for them. The last test runs a small shell script in place of the mail tool and reads
// back what it recorded.
const QTimeZone kZone(3600); // a fixed UTC+1, whatever the machine's zone

// Built in the zone the tests also format with, so the hours given here appear unchanged in the
// expected text.
QDateTime local(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kZone); }

// Without a freeze duration the run counts as one that quit unexpectedly; with one it also gets a
// freeze time.
RunLog::Run run(std::optional<double> frozenFor, std::optional<QString> screen = std::nullopt)
{
    RunLog::Run r {QStringLiteral("1.2"), QStringLiteral("7"), local(2026, 12, 14, 9, 5), false, std::nullopt, 0, screen};
    if (frozenFor) {
        // Fourteen hours after the start, so the expected text shows which of the two times was
        // used: 23:05 for a freeze, 09:05 for a quit.
        r.frozeAt = local(2026, 12, 14, 23, 5);
        r.frozenFor = *frozenFor;
    }
    return r;
}

ProblemReport report(std::optional<RunLog::Run> r, std::optional<QString> screen = std::nullopt,
                     std::optional<QString> cli = QStringLiteral("0.4.1"))
{
    // The build here is 1.3 (9) while the run's is 1.2 (7), which lets the text rows tell whether
    // the version came from the run or from the reporting application. The note starts empty and
    // the system part absent; rows that need them set them afterwards.
    return ProblemReport {std::move(r), QStringLiteral("1.3"), QStringLiteral("9"), std::move(cli),
                          QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0"), QStringLiteral("ThinkPad X1"),
                          std::move(screen), QString(), std::nullopt};
}

// QVERIFY returns only from this helper, so a failure is recorded but the calling test goes on.
// Empty permissions leave the file with its default mode.
void writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

} // namespace

class TestSystemReport : public QObject {
    Q_OBJECT

private slots:
    void whatHappened_data()
    {
        QTest::addColumn<std::optional<RunLog::Run>>("run");
        QTest::addColumn<QString>("text");
        QTest::newRow("by hand") << std::optional<RunLog::Run>() << "Reported by hand";
        // Durations are rounded to whole seconds: 0.4 becomes 0 and the length is left out, while
        // 0.5 becomes 1 and is named.
        QTest::newRow("0.4 s") << std::optional(run(0.4)) << "Froze, then was closed";
        QTest::newRow("0.5 s") << std::optional(run(0.5)) << "Froze for 1 s, then was closed";
        // Rounding comes before the split into minutes: 59.5 becomes 60, which reads 1 min 0 s and
        // not 60 s.
        QTest::newRow("59.5 s") << std::optional(run(59.5)) << "Froze for 1 min 0 s, then was closed";
        QTest::newRow("125 s") << std::optional(run(125)) << "Froze for 2 min 5 s, then was closed";
        // 3725 is 62 times 60 plus 5; minutes are the largest unit, however long the freeze.
        QTest::newRow("3725 s has no hours") << std::optional(run(3725)) << "Froze for 62 min 5 s, then was closed";
        // Infinity is held to the largest 64-bit integer, 9223372036854775807, which is
        // 153722867280912930 minutes and 7 seconds.
        QTest::newRow("hand-edited infinity") << std::optional(run(std::numeric_limits<double>::infinity()))
                                              << "Froze for 153722867280912930 min 7 s, then was closed";
        // NaN is treated like a duration of zero, so no length is named.
        QTest::newRow("hand-edited NaN") << std::optional(run(std::numeric_limits<double>::quiet_NaN())) << "Froze, then was closed";
        QTest::newRow("not frozen") << std::optional(run(std::nullopt)) << "Quit unexpectedly";
    }

    void whatHappened()
    {
        QFETCH(std::optional<RunLog::Run>, run);
        QFETCH(QString, text);
        QCOMPARE(report(run).whatHappened(), text);
    }

    void text_data()
    {
        QTest::addColumn<ProblemReport>("report");
        QTest::addColumn<QString>("text");
        const QString versions = QStringLiteral("Versions: Quorvel 1.2 (7) \u00b7 Quorvel CLI 0.4.1 \u00b7 Debian GNU/Linux 12 "
                                                "(bookworm), kernel 6.1.0 \u00b7 ThinkPad X1\n");

        // The run and the report each name a screen, and the run's must win: the text has to say
        // what was showing when it froze, not what shows now.
        ProblemReport frozen = report(run(125, QStringLiteral("1 pane, terminal view")), QStringLiteral("Setup"));
        // Blank space is trimmed at both ends of the note, while the line break inside it stays.
        // The system part set below keeps its leading spaces.
        frozen.note = QStringLiteral("\n  typing in the composer\nthen it stopped  \n\n");
        frozen.systemReport = QStringLiteral("  Thread 0 Crashed\n");
        QTest::newRow("frozen, with note and system part")
            << frozen
            << QStringLiteral("Quorvel for Linux: problem report\n\nWhat happened: Froze for 2 min 5 s, then was closed\n"
                              "When: 2026-12-14 23:05\nWhat was showing: 1 pane, terminal view\n")
                   + versions
                   + QStringLiteral("\nWhat the person was doing:\ntyping in the composer\nthen it stopped\n\n"
                                    "---- From the system's report, the application's own part ----\n  Thread 0 Crashed\n\n");

        // A run that recorded no screen leaves the line out altogether; it must not borrow "Setup"
        // from the report, which belongs to a later moment.
        ProblemReport noScreen = report(run(12), QStringLiteral("Setup"));
        noScreen.note = QStringLiteral(" \n\t\n");
        noScreen.systemReport = QString();
        QTest::newRow("a run without a screen names none; blank note and empty system part add nothing")
            << noScreen
            << QStringLiteral("Quorvel for Linux: problem report\n\nWhat happened: Froze for 12 s, then was closed\n"
                              "When: 2026-12-14 23:05\n")
                   + versions;

        // An empty CLI version drops that item together with its separator, and a run that never
        // froze is dated by its start.
        QTest::newRow("quit: its start time, no CLI")
            << report(run(std::nullopt), std::nullopt, QString())
            << QStringLiteral("Quorvel for Linux: problem report\n\nWhat happened: Quit unexpectedly\nWhen: 2026-12-14 09:05\n"
                              "Versions: Quorvel 1.2 (7) \u00b7 Debian GNU/Linux 12 (bookworm), kernel 6.1.0 \u00b7 ThinkPad X1\n");

        // With no run, the time is the moment passed to text() and the version is the reporting
        // build's. The screen name is empty but present, so its line is still printed; only an
        // absent one removes it.
        QTest::newRow("by hand: now, this build, an empty screen name")
            << report(std::nullopt, QString(), std::nullopt)
            << QStringLiteral("Quorvel for Linux: problem report\n\nWhat happened: Reported by hand\nWhen: 2026-12-15 21:05\n"
                              "What was showing: \nVersions: Quorvel 1.3 (9) \u00b7 Debian GNU/Linux 12 (bookworm), kernel 6.1.0 "
                              "\u00b7 ThinkPad X1\n");
    }

    void text()
    {
        QFETCH(ProblemReport, report);
        QFETCH(QString, text);
        // The current moment is a day after the run, so it can appear only in the row that has no
        // run.
        QCOMPARE(report.text(local(2026, 12, 15, 21, 5), kZone), text);
    }

    void fileName_data()
    {
        QTest::addColumn<std::optional<RunLog::Run>>("run");
        QTest::addColumn<QString>("name");
        // The name follows the same choice of time as the text, and the hour and minute are joined
        // without a colon.
        QTest::newRow("froze at 23:05") << std::optional(run(30)) << "Quorvel report 2026-12-14 2305.txt";
        QTest::newRow("started at 09:05") << std::optional(run(std::nullopt)) << "Quorvel report 2026-12-14 0905.txt";
        QTest::newRow("by hand: the minute of sending") << std::optional<RunLog::Run>() << "Quorvel report 2026-12-16 0000.txt";
    }

    void fileName()
    {
        QFETCH(std::optional<RunLog::Run>, run);
        QFETCH(QString, name);
        QCOMPARE(reportFileName(report(run), local(2026, 12, 16, 0, 0), kZone), name);
    }

    void systemValuesFromFiles()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("os-release"), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
        // Only the beginning is compared, since the kernel release that follows is that of the
        // machine running the test.
        QVERIFY(ProblemReport::systemName(dir.filePath("os-release")).startsWith(QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel ")));
        writeFile(dir.filePath("product"), "ThinkPad X1 Carbon\n");
        // The line break at the end of the file must be gone; a file that cannot be read gives the
        // general word "Computer" instead.
        QCOMPARE(ProblemReport::hardwareModel(dir.filePath("product")), QStringLiteral("ThinkPad X1 Carbon"));
        QCOMPARE(ProblemReport::hardwareModel(dir.filePath("missing")), QStringLiteral("Computer"));
    }

    void processPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        const QString header = QStringLiteral("Date: 2026-12-14\nDuration: 8s\n\n");
        // Lines before the first "Process:" line are kept as a header, and of the blocks after it
        // only the named process's remains. The line break just before the next block separates
        // the two and is not part of the result.
        QTest::newRow("other, ours, third") << header + "Process:   Other [1]\n a\nProcess:   Quorvel [2]\n b\n\nProcess: Third [3]\n c\n"
                                            << header + "Process:   Quorvel [2]\n b\n";
        // With no matching block the header alone is left, again without the line break that led
        // to the dropped block.
        QTest::newRow("none of ours") << header + "Process: Other [1]\n a" << QStringLiteral("Date: 2026-12-14\nDuration: 8s\n");
        // The name must match in full up to the bracketed number, so a process whose name merely
        // starts with it is dropped.
        QTest::newRow("a longer name is another process") << "h\nProcess: Quorvel Helper [4]\n x" << QStringLiteral("h");
        // Spaces after the colon may be of any number, as the first row shows, but a tab there
        // prevents the match.
        QTest::newRow("a tab is not skipped") << "h\nProcess:\tQuorvel [4]\n x" << QStringLiteral("h");
    }

    void processPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QCOMPARE(SystemReport::processPart(text, QStringLiteral("Quorvel")), part);
    }

    void redact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("home path") << "open /home/ann/Projects/x" << "/home/ann" << "open ~/Projects/x";
        // The home path is replaced only where the name ends; "/home/annex" merely begins with it
        // and stays as it is.
        QTest::newRow("a longer name stays whole") << "/home/annex/y and /home/ann" << "/home/ann" << "/home/annex/y and ~";
        // Here the home folder lies elsewhere, so the tilde does not apply; the account name "ann"
        // passed by the test is still recognised under /home and becomes USER, also when a quote
        // follows it.
        QTest::newRow("user folder outside home") << "/home/ann/x, \"/home/ann\"" << "/srv/homes/ann"
                                                  << "/home/USER/x, \"/home/USER\"";
        // The whole line goes, including its line break, so no empty line remains.
        QTest::newRow("crashReporterKey line") << "a\ncrashReporterKey: 12ab\nb" << "/home/ann" << "a\nb";
    }

    void redact()
    {
        QFETCH(QString, text);
        QFETCH(QString, home);
        QFETCH(QString, redacted);
        QCOMPARE(SystemReport::redact(text, home, QStringLiteral("ann")), redacted);
    }

    void findOnFixtures()
    {
        QVERIFY(SystemReport::folders().isEmpty()); // Linux leaves no report this account may read
        QTemporaryDir system, person;
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        // The time is set after the content is written and closed, because writing would update it
        // again. Opening with ReadWrite keeps the content, and setFileTime needs an open file.
        auto place = [](const QString &path, const QByteArray &bytes, const QDateTime &modified) {
            writeFile(path, bytes);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        // One folder does not exist, so every search below also shows that a missing folder is
        // passed over.
        const QStringList folders {system.path(), person.path(), system.filePath("missing")};
        QCOMPARE(SystemReport::find(start, "Quorvel", {system.filePath("missing")}), std::nullopt);
        // None of these three may be found: this one is a second older than the start, the next
        // belongs to another application, and the third has its extension in capitals.
        place(system.filePath("Quorvel_early.ips"), "early", start.addSecs(-1));
        place(system.filePath("Other_late.ips"), "other", start.addSecs(50));
        place(system.filePath("Quorvel_caps.IPS"), "caps", start.addSecs(50));
        QCOMPARE(SystemReport::find(start, "Quorvel", folders), std::nullopt);
        // A file modified exactly at the start counts, so the lower limit is inclusive.
        place(person.filePath("Quorvel_at.ips"), "at start", start);
        QCOMPARE(SystemReport::find(start, "Quorvel", folders), std::optional(QStringLiteral("at start")));
        // Later than the file found before, so the search now returns this one, and with the other
        // process's block already removed.
        place(person.filePath("Quorvel-1.hang"), "h\nProcess: Other [1]\nx\nProcess: Quorvel [2]\ny", start.addSecs(20));
        QCOMPARE(SystemReport::find(start, "Quorvel", folders), std::optional(QStringLiteral("h\nProcess: Quorvel [2]\ny")));
    }

    void cutKeepsWholeCharacters()
    {
        const QString text(500000, u'x');
        // Without a limit given, the text is cut at 400000 characters.
        QCOMPARE(SystemReport::cut(text).size(), 400000);
        // Five letters, each followed by a combining accent, make ten code units. A limit of 2
        // keeps two accented letters, four units, so the limit counts characters as a reader sees
        // them and never parts a letter from its accent.
        const QString accented = QString(5, u'e').replace(u'e', QStringLiteral("e\u0301"));
        QCOMPARE(SystemReport::cut(accented, 2), QStringLiteral("e\u0301e\u0301"));
    }

    void mailDraft_data()
    {
        QTest::addColumn<int>("exitCode"); // -1: no xdg-email on PATH
        QTest::addColumn<bool>("sent");
        QTest::newRow("handed over") << 0 << true;
        QTest::newRow("xdg-email failed") << 3 << false;
        QTest::newRow("no xdg-email") << -1 << false;
    }

    void mailDraft()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, sent);
        QTemporaryDir bin;
        // The script writes its arguments here, one on each line, and copies the attachment to the
        // same path with ".file" added. It calls cp by its full path because PATH will hold
        // nothing but this folder.
        const QString record = bin.filePath(QStringLiteral("args"));
        if (exitCode >= 0) {
            // Records each argument on a line, and the attachment's content beside it.
            writeFile(bin.filePath(QStringLiteral("xdg-email")),
                      QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                     "while [ $# -gt 0 ]; do [ \"$1\" = --attach ] && /bin/cp \"$2\" '%1.file'; shift; done\nexit %2\n")
                          .arg(record)
                          .arg(exitCode)
                          .toUtf8(),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH becomes this folder alone, so an xdg-email installed on the machine cannot be
        // started. It is put back right after the call, before any comparison can leave the test
        // early.
        qputenv("PATH", bin.path().toUtf8());
        const ProblemReport r = report(run(125));
        const bool result = mailReport(r, QDateTime::currentDateTime(), QStringLiteral("reports@example.org"));
        qputenv("PATH", path);
        // The result follows the tool's exit code: 3 counts as not sent even though the script ran
        // and recorded everything.
        QCOMPARE(result, sent);
        // With no script there is no record to read. The failing script did leave one, so its row
        // goes through the checks below too.
        if (exitCode < 0)
            return;

        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList given = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The name is worked out a second time with a later clock, which is harmless here: this
        // run froze, so its freeze time is used and the current time plays no part.
        const QString attached = reportFolder() + QStringLiteral("/") + reportFileName(r, QDateTime::currentDateTime());
        // The subject repeats what happened with a small first letter, and the address comes last,
        // after all the options.
        QCOMPARE(given, (QStringList {"--subject", "Quorvel for Linux: froze for 2 min 5 s, then was closed", "--body",
                                      "The report is attached.", "--attach", attached, "reports@example.org"}));
        QFile file(record + QStringLiteral(".file"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The mailed text uses the machine's own time zone, unlike the fixed one in the tables, so
        // the comparison must ask for that zone as well.
        QCOMPARE(QString::fromUtf8(file.readAll()), r.text(QDateTime::currentDateTime(), QTimeZone::systemTimeZone()));
        // Private to this account, and not the shared temporary folder.
        // (the test's own home may lie below the temporary folder, so compare folders).
        QVERIFY(QFileInfo(attached).absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(QFileInfo(attached).absolutePath().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
        // The folder's mode gives no reading to the group or others and no entering to others.
        QCOMPARE(QFileInfo(reportFolder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
};

int main(int argc, char **argv)
{
    // A core application is enough, as nothing here needs a display. The name is set before the
    // tests run because QStandardPaths uses it for application folders.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    TestSystemReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_report.moc"
