// Every kind of frame the window takes, each at the largest size a message may have and as fast
// as the socket takes it, into the assembled window against the stand-in: for the session the
// window lists and shows, and for sessions it does not know. Frames that could pile up are
// distinct (each names a new entry, prompt or session), so nothing is spared by one frame
// replacing the one before. For every row: this process's peak memory grows by less than the
// link's budget and a margin, the main thread never works 250 ms without answering, the sender
// had to wait for the window, and afterwards the window holds what the last frame said.
//
// The rows run in a few processes of their own (this test run again for their rows): the rows
// that leave the window as it was share one, and each that changes it for good (removes the
// shown session, welcomes again, unpairs, lists a session per frame) has its own.

#include "FloodFrames.h"
#include "FloodWindow.h"
#include "RowProcess.h"
#include "StallWatch.h"

#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Link/LinkBudget.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonInfo.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <set>
#include <memory>

using namespace quorvel;
using quorvel::test::at;
using quorvel::test::floodFrames;
using quorvel::test::Row;
using quorvel::test::shownRecord;

namespace {

// The largest frame: a message may be 4 MiB, and this computer's service seals its frames as
// base64, a third longer.
constexpr int kFrameBytes = 3000000;
constexpr double kSeconds = 1.0;

// Over the link's budget, each flood may raise the peak by this much: the connection's backlog
// (a little over 5 MiB of text), the message being put together and the one being decoded on
// the reader's thread with what it decodes into (some 25 MiB for 3 MB of short entries), the
// frame being handled, and the allocator's slack.
constexpr qint64 kMarginKiB = 48 * 1024;
constexpr qint64 kBoundKiB = LinkBudget::kLimitBytes / 1024 + kMarginKiB;

using quorvel::test::isRowProcess;

} // namespace

class TestFloodFrames : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    quorvel::test::FloodWindow m_window;
    // The parent's record of each process it ran: the rows that passed there, and its output.
    std::map<QString, QSet<QString>> m_passed;
    std::map<QString, QByteArray> m_output;
    std::set<QString> m_shownOutput;

    MacLink *link() const { return m_window.link(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!isRowProcess())
            return;
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_window.open(m_dir->path()));
    }

    void cleanupTestCase()
    {
        if (isRowProcess())
            m_window.close();
    }

    void floods_data()
    {
        QTest::addColumn<QString>("process"); // "shared", or the row's own
        QTest::addColumn<QString>("frame");   // the template: %n the frame's number, %pad the pad
        QTest::addColumn<QString>("pad");
        QTest::addColumn<QString>("check");
        for (const Row &r : floodFrames())
            QTest::newRow(qPrintable(r.name)) << r.process << r.frame << r.pad << r.check;
    }

    void floods()
    {
        QFETCH(QString, process);
        QFETCH(QString, frame);
        QFETCH(QString, pad);
        QFETCH(QString, check);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        if (!isRowProcess()) {
            runProcess(process);
            const QByteArray output = m_output[process];
            // This row's lines, and the whole run when it failed.
            const bool passed = m_passed[process].contains(QStringLiteral("floods(%1)").arg(tag));
            // The process's whole output once, with its first failed row.
            if (!passed && m_shownOutput.insert(process).second)
                std::fputs(output.constData(), stdout);
            QVERIFY2(passed, qPrintable(QStringLiteral("the row failed in its process (above)")));
            return;
        }

        // A row that failed may have left the connection starting again.
        QTRY_VERIFY_WITH_TIMEOUT(link() && link()->isConnected() && link()->hasListed(), 30000);
        if (frame.contains(QLatin1String("@daemon"))) {
            QJsonObject daemon = wire::Coding<DaemonInfo>::encode(*link()->connectionState().daemon).toObject();
            daemon.insert(QStringLiteral("pad"), QStringLiteral("%pad"));
            frame.replace(QLatin1String("@daemon"), QString::fromUtf8(QJsonDocument(daemon).toJson(QJsonDocument::Compact)));
        }
        const QJsonObject more {{QStringLiteral("template"), frame}, {QStringLiteral("pad"), pad}};
        ::test::StallWatch watch;
        watch.start();
        const auto result = m_window.flood(QStringLiteral("frames"), kFrameBytes, kSeconds, {}, more);
        watch.stop();
        QVERIFY(result);
        const qint64 grew = result->peakKiB - result->beforeKiB;
        const qint64 last = result->frames - 1;
        qInfo("%s: %lld frames, %lld bytes; peak +%lld KiB over %lld KiB; budget holds %lld KiB; longest busy %lld ms; sender waited %lld ms",
              qPrintable(QString::fromUtf8(QTest::currentDataTag())), result->frames, result->bytes, grew, result->beforeKiB,
              link()->budget().used() / 1024, qint64(watch.longestBusyMs()), result->waitedMs);
        QVERIFY(result->frames >= 2);
        QVERIFY2(grew < kBoundKiB, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grew)));
        QVERIFY(link()->budget().used() <= LinkBudget::kLimitBytes || check == QLatin1String("screen"));
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));

        if (check == QLatin1String("unpaired")) {
            // The first one stops the connection for good: nothing more is read.
            QTRY_VERIFY(!link()->isConnected());
            return;
        }
        // The sender had to wait for the window.
        QVERIFY(result->waitedMs > 0);
        QVERIFY(result->stayedConnected);
        const QString n = QString::number(last);
        const auto startsWith = [](const QString &text, const QString &head) {
            return text.startsWith(head) && text.size() <= LinkBudget::kMaxTextChars + 64;
        };
        const QString S = quorvel::test::FloodWindow::kSession;
        // The flood's end is read off the stand-in and the backlog, which can both be done while
        // the last frame still sits in the socket: what it says is awaited, then checked.
        if (check == QLatin1String("removed")) {
            QTRY_VERIFY(!link()->session(S));
            return;
        }
        if (check != QLatin1String("newSession"))
            QVERIFY(link()->session(S));
        if (check == QLatin1String("lastError")) {
            QTRY_VERIFY(link()->lastError() && startsWith(*link()->lastError(), QStringLiteral("refused %1 ").arg(n)));
            QVERIFY(link()->lastError());
            QVERIFY2(startsWith(*link()->lastError(), QStringLiteral("refused %1 ").arg(n)), qPrintable(link()->lastError()->left(40)));
        } else if (check == QLatin1String("lastLine")) {
            QTRY_COMPARE(link()->session(S)->lastLine, QStringLiteral("line ") + n);
            QCOMPARE(link()->session(S)->lastLine, QStringLiteral("line ") + n);
            QVERIFY(link()->session(S)->title->size() <= LinkBudget::kMaxLineChars + 64);
        } else if (check == QLatin1String("newSession")) {
            QTRY_VERIFY(link()->session(QStringLiteral("other-") + n));
            QVERIFY(link()->session(QStringLiteral("other-") + n));
            QVERIFY(link()->sessions().size() <= MacLink::kMaxSessions);
        } else if (check == QLatin1String("groups")) {
            const std::vector<QString> expected {QStringLiteral("g") + n, QStringLiteral("a"), QStringLiteral("z")};
            QTRY_VERIFY(link()->groupOrder() && *link()->groupOrder() == expected);
            QVERIFY(link()->groupOrder());
            QCOMPARE(*link()->groupOrder(), expected);
        } else if (check == QLatin1String("screen")) {
            QTRY_VERIFY([&] {
                const auto shown = link()->screens().find(S);
                return shown != link()->screens().end() && !shown->second.lines.empty()
                    && shown->second.lines.front() == QStringLiteral("row ") + n;
            }());
            const auto it = link()->screens().find(S);
            QVERIFY(it != link()->screens().end());
            QCOMPARE(it->second.lines.front(), QStringLiteral("row ") + n);
        } else if (check == QLatin1String("noScreens")) {
            for (const auto &entry : link()->screens())
                QVERIFY2(!entry.first.startsWith(QLatin1String("unlisted")), qPrintable(entry.first));
        } else if (check == QLatin1String("activity")) {
            QTRY_VERIFY([&] {
                const auto kept = link()->activity().find(S);
                if (kept == link()->activity().end() || kept->second.entries.empty())
                    return false;
                const QString &text = kept->second.entries.back().text;
                return text == QStringLiteral("entry ") + n || startsWith(text, QStringLiteral("entry %1 ").arg(n));
            }());
            const auto it = link()->activity().find(S);
            QVERIFY(it != link()->activity().end());
            QVERIFY(!it->second.entries.empty());
            const QString &text = it->second.entries.back().text;
            QVERIFY2(text == QStringLiteral("entry ") + n || startsWith(text, QStringLiteral("entry %1 ").arg(n)), qPrintable(text.left(40)));
        } else if (check == QLatin1String("noActivity")) {
            for (const auto &entry : link()->activity())
                QVERIFY2(!entry.first.startsWith(QLatin1String("unlisted")), qPrintable(entry.first));
        } else if (check == QLatin1String("prompt")) {
            const auto last = [&] {
                const auto &all = link()->prompts().all;
                return std::find_if(all.begin(), all.end(), [&](const Prompt &p) { return p.promptId == QStringLiteral("p-") + n; });
            };
            QTRY_VERIFY(last() != link()->prompts().all.end() && startsWith(last()->detail.value_or(QString()), QStringLiteral("run %1 ").arg(n)));
            const auto &all = link()->prompts().all;
            const auto it = last();
            QVERIFY(it != all.end());
            QVERIFY2(startsWith(it->detail.value_or(QString()), QStringLiteral("run %1 ").arg(n)), qPrintable(it->detail->left(40)));
        } else if (check == QLatin1String("earlyPrompt")) {
            for (const Prompt &p : link()->prompts().all)
                QVERIFY2(!p.sessionId.startsWith(QLatin1String("early-")), qPrintable(p.sessionId));
            QTRY_VERIFY(!link()->earlyPrompts().empty() && link()->earlyPrompts().back().promptId == QStringLiteral("p-") + n);
            const auto &early = link()->earlyPrompts();
            QVERIFY(early.size() <= MacLink::kMaxEarlyPrompts);
            QVERIFY(!early.empty());
            QCOMPARE(early.back().promptId, QStringLiteral("p-") + n);
        } else if (check == QLatin1String("plan")) {
            // Kept only while its plan is followed; then it is the last one sent.
            QTRY_VERIFY([&] {
                const auto &kept = link()->client<MacPlans>()->files();
                const auto plan = kept.find(S);
                return plan == kept.end() || startsWith(plan->second.text, QStringLiteral("plan %1 ").arg(n));
            }());
            const auto &files = link()->client<MacPlans>()->files();
            if (const auto it = files.find(S); it != files.end())
                QVERIFY2(startsWith(it->second.text, QStringLiteral("plan %1 ").arg(n)), qPrintable(it->second.text.left(40)));
        } else if (check == QLatin1String("noPlans")) {
            for (const auto &entry : link()->client<MacPlans>()->files())
                QVERIFY2(!entry.first.startsWith(QLatin1String("unlisted")), qPrintable(entry.first));
        } else if (check == QLatin1String("conversations")) {
            QTRY_VERIFY(link()->conversations() && link()->conversations()->size() == 1
                        && link()->conversations()->front().id == QStringLiteral("c") + n);
            QVERIFY(link()->conversations());
            QCOMPARE(link()->conversations()->size(), size_t(1));
            QCOMPARE(link()->conversations()->front().id, QStringLiteral("c") + n);
        } else if (check == QLatin1String("limits")) {
            QTRY_VERIFY(link()->limits() && !link()->limits()->empty());
            QVERIFY(link()->limits());
            QVERIFY(!link()->limits()->empty());
        } else if (check == QLatin1String("owner")) {
            QTRY_VERIFY(link()->client<MacComments>()->ownerName()
                        && link()->client<MacComments>()->ownerName()->startsWith(QStringLiteral("owner %1 ").arg(n)));
            const auto &name = link()->client<MacComments>()->ownerName();
            QVERIFY(name);
            QVERIFY2(name->startsWith(QStringLiteral("owner %1 ").arg(n)) && name->size() <= LinkBudget::kMaxLineChars + 64, qPrintable(name->left(40)));
        } else if (check == QLatin1String("talkEntry") || check == QLatin1String("talkNewEntry")) {
            // The new entries' ids are their own: an entry whose id the thread already holds (the
            // thread row's last, sent as many times) is replaced where it stands.
            const QString id = (check == QLatin1String("talkNewEntry") ? QStringLiteral("new-") : QStringLiteral("e")) + n;
            const auto *thread = link()->client<MacCommandCenterThread>();
            const auto lastEntry = [thread] {
                return thread->entries().empty() ? QStringLiteral("no entries")
                                                 : QStringLiteral("%1 entries, the last %2").arg(thread->entries().size()).arg(thread->entries().back().id);
            };
            QTRY_VERIFY2(!thread->entries().empty() && thread->entries().back().id == id, qPrintable(lastEntry()));
            QVERIFY(startsWith(thread->entries().back().text, QStringLiteral("said %1 ").arg(n)));
        } else if (check == QLatin1String("talkBusy")) {
            QTRY_VERIFY(link()->client<MacCommandCenterThread>()->isBusy());
        } else {
            QCOMPARE(check, QStringLiteral("connected"));
        }
    }

    // The service may send a new session's prompt before the list that names it: the prompt
    // waits, and shows on the session's card once the session is listed.
    void promptBeforeItsListing()
    {
        if (!isRowProcess()) {
            runProcess(QStringLiteral("early"), {QStringLiteral("promptBeforeItsListing")});
            const bool passed = m_passed[QStringLiteral("early")].contains(QStringLiteral("promptBeforeItsListing()"));
            if (!passed)
                std::fputs(m_output[QStringLiteral("early")].constData(), stdout);
            QVERIFY2(passed, "the test failed in its process (above)");
            return;
        }
        const QString late = QStringLiteral("late");
        const QString S = quorvel::test::FloodWindow::kSession;
        const QString detail = QStringLiteral("psql -f migrations/0042_late.sql");
        const auto push = [&](const QString &frame) {
            const QByteArray body = "{\"frames\":[" + at(frame).toUtf8() + "]}";
            return m_window.service()->post(QStringLiteral("/test/push"), body) == 200;
        };
        QVERIFY(push(QStringLiteral(R"({"type":"prompt","sessionId":"late","promptId":"p-late","since":"@at","kind":"permission","tool":"Bash","detail":"%1"})")
                         .arg(detail)));
        // The frame has been taken: a pong comes after it.
        QTest::qWait(500);
        QVERIFY(!link()->session(late));
        QVERIFY(!link()->prompts().prompt(late));

        const auto record = [](const QString &id) {
            return shownRecord(id).replace(QLatin1String("%n"), QLatin1String("1")).replace(QLatin1String("%pad"), QLatin1String("Late work"));
        };
        const QString listed = record(late);
        // The service lists it from now on, and then says so.
        const QByteArray state = "{\"sessions\":[" + record(S).toUtf8() + "," + listed.toUtf8() + "]}";
        QVERIFY(m_window.service()->post(QStringLiteral("/test/state"), state) == 200);
        QVERIFY(push(QStringLiteral(R"({"type":"session.updated","session":)") + listed + QStringLiteral("}")));
        QTRY_VERIFY(link()->session(late));
        QTRY_VERIFY(link()->prompts().prompt(late));
        QCOMPARE(link()->prompts().prompt(late)->detail, std::optional<QString>(detail));

        // On screen: the session's pane, showing its feed, has the prompt's card with the command
        // it asks for (a live terminal shows the agent's own question instead).
        sessionViewMode::write(SessionViewMode::activity);
        m_window.state()->selection().setSelection(late);
        const auto shown = [&] {
            for (auto *card : m_window.window()->findChildren<views::PanePromptCard *>()) {
                if (!card->isVisible())
                    continue;
                for (QWidget *w : card->findChildren<QWidget *>())
                    if (w->isVisible() && (w->property("text").toString().contains(detail) || w->accessibleName().contains(detail)))
                        return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
    }

private:
    // Runs the rows of one process once, in a process of its own.
    void runProcess(const QString &process, QStringList rows = {})
    {
        if (m_output.count(process))
            return;
        // The tags of that process's rows, as the data table gives them.
        for (const QString &tag : rowsOf(process))
            rows << QStringLiteral("floods:") + tag;
        const auto run = quorvel::test::runRows(rows, 280000);
        m_output[process] = run.output + (run.ended ? QByteArray() : QByteArray("the process did not end in time\n"));
        const QRegularExpression pass(QStringLiteral("^PASS   : TestFloodFrames::(.+)$"), QRegularExpression::MultilineOption);
        for (auto it = pass.globalMatch(QString::fromUtf8(m_output[process])); it.hasNext();)
            m_passed[process].insert(it.next().captured(1));
        // Each row's measurements, whatever became of it.
        const QRegularExpression info(QStringLiteral("^QINFO  : TestFloodFrames::floods\\(.*$"), QRegularExpression::MultilineOption);
        for (auto it = info.globalMatch(QString::fromUtf8(m_output[process])); it.hasNext();)
            std::fprintf(stdout, "%s\n", qPrintable(it.next().captured(0)));
    }

    static QStringList rowsOf(const QString &process)
    {
        QStringList out;
        for (const Row &r : floodFrames())
            if (r.process == process)
                out << r.name;
        return out;
    }
};

QTEST_MAIN(TestFloodFrames)
#include "test_flood_frames.moc"
