// The computer operations of the application state: names and inks, adding (again),
// restyling, moving, removing, which computer is shown with its remembered selection, and
// the watch passes given what discovery lists and when. The links point at closed ports, so
// every remote computer stays offline.

#include "TestSupport.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ComputersController.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "ClosedPort.h"
#include "Standin.h"
#include "TestApplication.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using ComputerTile::Ink;

namespace {

// 32 bytes make 44 base64 characters, the last one a padding "=". The watchPass rows depend on
// that padding.
const QString kKey = QString::fromLatin1(QByteArray(32, 'k').toBase64());

// The reported name differs from the id, "a reported" for "a", so a test can tell a name taken
// from the daemon from an id or a nickname.
PairedDaemon record(const QString &id, quint16 port = 1)
{
    PairedDaemon d;
    d.id = id;
    d.name = id + QStringLiteral(" reported");
    d.host = QStringLiteral("127.0.0.1");
    d.port = port;
    d.token = QStringLiteral("t-") + id;
    d.key = kKey;
    d.e2e = true;
    return d;
}

// Times are fixed rather than taken from the clock, so runs give the same data. Tests pass these
// sessions straight to a link, since no daemon answers to send any.
Session session(const QString &id)
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = AgentKind::claude();
    s.cwd = QStringLiteral("/home/dev/") + id;
    s.statusSince = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    s.createdAt = s.statusSince;
    return s;
}

// A missing or unparsable file gives an empty array, so callers see size 0.
QJsonArray fileArray(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).array();
}

} // namespace

// Lets data rows hold "no value" as distinct from an empty string, which the restyle and key rows
// need.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestComputersState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed first if cleanup does not get that far: the
    // application's files live in that folder.
    std::unique_ptr<Application> m_state;
    // Held for the whole run: a paired computer nobody answers.
    const test::ClosedPort m_closedPort;
    // Initialised from m_closedPort, so it has to stay declared after it.
    const quint16 m_closed = m_closedPort.port();

    Application &state() { return *m_state; }
    QString file() const { return m_dir->path() + QStringLiteral("/computers.json"); }
    // The file once the last save has written it (tokens try the keychain first).
    QJsonArray saved()
    {
        // QTRY_VERIFY can't be used here because it leaves with a bare return, and this function
        // returns a value. qWaitFor runs the event loop in the same way, and qFail marks the test
        // as failed before the empty array goes back.
        if (!QTest::qWaitFor([this] { return state().computers()->computerStore().secrets->isSettled(); }, 5000)) {
            QTest::qFail("The last save of computers.json did not finish.", __FILE__, __LINE__);
            return {};
        }
        return fileArray(file());
    }
    // Ids in the order of the list, so tests can check places as well as membership.
    std::vector<QString> remoteIds()
    {
        std::vector<QString> ids;
        for (const RemoteComputer &c : state().links().remoteComputers())
            ids.push_back(c.daemon.id);
        return ids;
    }

private slots:
    // Every test and data row starts with a new application, an empty folder and one local link
    // with the id "here". That id stands for this computer throughout, and it does not appear in
    // the remote list.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path());
        auto *local = makeLink(record(QStringLiteral("here")));
        m_state->links().setLocalLink(local);
    }
    void cleanup()
    {
        // The application ends before its folder is removed, because it may still be writing
        // there.
        QVERIFY(test::endApplication(m_state));
        m_dir.reset();
    }

    void namesAndInks()
    {
        QCOMPARE(state().computers()->computerName(QStringLiteral("here")), QStringLiteral("here reported"));
        // An unknown id gets a general name and, further down, teal. Callers may ask about a
        // computer that has just been removed.
        QCOMPARE(state().computers()->computerName(QStringLiteral("nobody")), QStringLiteral("Computer"));
        QCOMPARE(state().computers()->ink(QStringLiteral("here")), Ink::teal);
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        QCOMPARE(state().computers()->computerName(QStringLiteral("a")), QStringLiteral("a reported"));
        // Teal belongs to this computer, so the first remote one starts with clay.
        QCOMPARE(state().computers()->ink(QStringLiteral("a")), Ink::clay);
        QCOMPARE(state().computers()->ink(QStringLiteral("nobody")), Ink::teal);
    }

    void inksOfAddedComputers()
    {
        // This computer's teal counts as used. The first five additions fill the gaps from clay to
        // slate; the sixth finds six inks in use and starts again at teal, and the seventh gets
        // clay.
        const std::vector<Ink> expected {Ink::clay, Ink::violet, Ink::sand, Ink::rose, Ink::slate, Ink::teal, Ink::clay};
        for (size_t i = 0; i < expected.size(); ++i) {
            const RemoteComputer added = state().computers()->addComputer(record(QStringLiteral("c%1").arg(i), m_closed));
            QCOMPARE(added.ink, expected[i]);
        }
        QCOMPARE(state().links().remoteLinks().size(), expected.size());
        // Seven entries, not eight: this computer is never added to the file by these calls.
        QCOMPARE(saved().size(), qsizetype(expected.size()));
    }

    void addingAgainKeepsInkNicknameAndPlace()
    {
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        state().computers()->addComputer(record(QStringLiteral("b"), m_closed));
        // Values that adding would not produce by itself, so finding them again later proves they
        // were kept.
        state().computers()->restyleComputer(QStringLiteral("a"), QStringLiteral("Studio"), Ink::rose);
        // A QPointer turns null when its object is deleted. Had adding again replaced the link,
        // the comparison below would fail instead of touching freed memory.
        QPointer<MacLink> link = state().computers()->remoteLink(QStringLiteral("a"));
        // Goes back to this computer, so that the last check shows adding a known computer again
        // also brings it into view.
        state().computers()->showComputer(std::nullopt);
        PairedDaemon fresh = record(QStringLiteral("a"), m_closed);
        fresh.token = QStringLiteral("new token");
        const RemoteComputer again = state().computers()->addComputer(fresh);
        QCOMPARE(again.ink, Ink::rose);
        QCOMPARE(again.nickname, std::optional<QString>(QStringLiteral("Studio")));
        QCOMPARE(remoteIds(), (std::vector<QString> {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(state().links().remoteLinks().size(), size_t(2));
        QCOMPARE(QPointer<MacLink>(state().computers()->remoteLink(QStringLiteral("a"))), link);
        // The existing link takes over the new record, so the fresh token is used without a second
        // link to the same computer.
        QCOMPARE(link->daemon().token, QStringLiteral("new token"));
        // Adding again shows the computer, just as adding it for the first time does.
        QCOMPARE(state().links().shownComputer(), std::optional<QString>(QStringLiteral("a")));
    }

    // The columns are what was typed, what is stored, and what is then shown. Storing nothing
    // means the reported name is shown and can follow later changes of it.
    void restyle_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral("  Studio \n")) << std::optional<QString>(QStringLiteral("Studio"))
                                 << QStringLiteral("Studio");
        QTest::newRow("only spaces") << std::optional<QString>(QStringLiteral("   ")) << std::optional<QString>() << QStringLiteral("a reported");
        // Typing the reported name is the same as having no nickname. The next row shows that the
        // comparison minds case, so "A reported" is kept as a nickname.
        QTest::newRow("the reported name") << std::optional<QString>(QStringLiteral("a reported")) << std::optional<QString>()
                                           << QStringLiteral("a reported");
        QTest::newRow("reported name, other case") << std::optional<QString>(QStringLiteral("A reported"))
                                                   << std::optional<QString>(QStringLiteral("A reported")) << QStringLiteral("A reported");
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << QStringLiteral("a reported");
    }
    void restyle()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, shown);
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        // Starts counting after the computer has been added, so the signals from adding are left
        // out.
        QSignalSpy changes(&state().links(), &Links::remoteComputersChanged);
        state().computers()->restyleComputer(QStringLiteral("a"), typed, Ink::slate);
        // Nickname and ink each signal their own change. Clay to slate always gives one; the
        // nickname adds a second when it goes from none to a value, so "Studio" gives 2 and a name
        // of spaces gives 1.
        QCOMPARE(changes.count(), stored ? 2 : 1);
        QCOMPARE(state().links().remoteComputers()[0].nickname, stored);
        QCOMPARE(state().links().remoteComputers()[0].ink, Ink::slate);
        QCOMPARE(state().computers()->computerName(QStringLiteral("a")), shown);
        // The new ink has to reach the file too, not just the list in memory.
        QCOMPARE(saved()[0].toObject().value(QLatin1String("ink")).toString(), QStringLiteral("slate"));
        // This computer and unknown ids change nothing.
        state().computers()->restyleComputer(QStringLiteral("here"), QStringLiteral("X"), Ink::rose);
        state().computers()->restyleComputer(QStringLiteral("gone"), QStringLiteral("X"), Ink::rose);
        QCOMPARE(state().links().remoteComputers().size(), size_t(1));
        // The local computer keeps its reported name, since nicknames belong to entries of the
        // remote list.
        QCOMPARE(state().computers()->computerName(QStringLiteral("here")), QStringLiteral("here reported"));
    }

    void moving()
    {
        for (const char *id : {"a", "b", "c"})
            state().computers()->addComputer(record(QString::fromLatin1(id), m_closed));
        // Waits for the saves from adding to finish, so the comparison below is made against a
        // settled file.
        const auto before = saved();
        QSignalSpy changes(&state().links(), &Links::remoteComputersChanged);
        // Moves past either end, and moves of this computer, are ignored: no signal is sent and
        // the file stays the same.
        state().computers()->moveComputer(QStringLiteral("a"), -1);
        state().computers()->moveComputer(QStringLiteral("c"), +1);
        state().computers()->moveComputer(QStringLiteral("here"), +1);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(saved(), before);
        state().computers()->moveComputer(QStringLiteral("a"), +1);
        QCOMPARE(remoteIds(), (std::vector<QString> {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        // This computer always leads the combined list, so moving affects the places after it.
        QCOMPARE(state().links().computerIds(),
                 (std::vector<QString> {QStringLiteral("here"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        // The links keep the order in which they were added while the list and the file change.
        // Look a link up by id, not by its position in the list.
        QCOMPARE(state().links().remoteLinks()[0]->id(), QStringLiteral("a"));
        QCOMPARE(saved()[0].toObject().value(QLatin1String("daemon")).toObject().value(QLatin1String("id")).toString(),
                 QStringLiteral("b"));
    }

    void showingKeepsSelectionsPerComputer()
    {
        // Sessions are put into the link directly, as there is no connection to deliver them.
        state().links().localLink()->setSortedSessions({session(QStringLiteral("h1")), session(QStringLiteral("h2"))});
        state().selection().setSelection(QStringLiteral("h2"));
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        MacLink *a = state().computers()->remoteLink(QStringLiteral("a"));
        a->setSortedSessions({session(QStringLiteral("a1")), session(QStringLiteral("a2"))});
        // Adding a computer shows it at once, so the selection made next belongs to "a" and leaves
        // h2 remembered for this computer.
        QCOMPARE(state().links().shownComputer(), std::optional<QString>(QStringLiteral("a")));
        state().selection().setSelection(QStringLiteral("a2"));
        state().computers()->showComputer(QStringLiteral("here"));
        // This computer is stored as no value, so asking for "here" and asking for std::nullopt
        // mean the same.
        QCOMPARE(state().links().shownComputer(), std::optional<QString>());
        QCOMPARE(state().selection().selection(), std::optional<QString>(QStringLiteral("h2")));
        // Showing this computer again touches nothing.
        state().selection().setPreviewing(QStringLiteral("h1"));
        state().computers()->showComputer(std::nullopt);
        // The preview serves as a probe: a real switch clears it, as the next switch to "a" shows,
        // so its survival means this call did nothing.
        QCOMPARE(state().selection().previewing(), std::optional<QString>(QStringLiteral("h1")));
        state().computers()->showComputer(QStringLiteral("a"));
        QCOMPARE(state().selection().selection(), std::optional<QString>(QStringLiteral("a2")));
        QCOMPARE(state().selection().previewing(), std::optional<QString>());
        // Leaving with nothing selected keeps the earlier entry.
        state().selection().setSelection(std::nullopt);
        state().computers()->showComputer(std::nullopt);
        state().computers()->showComputer(QStringLiteral("a"));
        // The empty selection did not overwrite a2. Otherwise a computer left with nothing
        // selected would come back without its last session.
        QCOMPARE(state().selection().selection(), std::optional<QString>(QStringLiteral("a2")));
        // A remembered session that ended: the first of the first group instead.
        state().computers()->showComputer(std::nullopt);
        // The session a2 ends while "a" is out of view, so the remembered id is checked against
        // the current sessions on return and a1 takes its place.
        a->setSortedSessions({session(QStringLiteral("a1"))});
        state().computers()->showComputer(QStringLiteral("a"));
        QCOMPARE(state().selection().selection(), std::optional<QString>(QStringLiteral("a1")));
        // An id without a link shows nothing new.
        state().computers()->showComputer(QStringLiteral("nobody"));
        QCOMPARE(state().links().shownComputer(), std::optional<QString>(QStringLiteral("a")));
    }

    void removing()
    {
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        state().computers()->addComputer(record(QStringLiteral("b"), m_closed));
        // The discovery watcher exists while there is at least one remote computer, so it must be
        // there now and gone after the last removal.
        QVERIFY(state().computers()->discoveryWatcher);
        // Selected while "b" is shown. Leaving a computer remembers its selection, so removing it
        // must also drop that entry, which is checked below.
        state().selection().setSelection(QStringLiteral("x"));
        QCOMPARE(state().links().shownComputer(), std::optional<QString>(QStringLiteral("b")));
        QPointer<MacLink> b = state().computers()->remoteLink(QStringLiteral("b"));
        // The clipboard allowance the person gave a computer goes when it is removed.
        settings::terminalClipboardAllowed[QStringLiteral("a")].set(true);
        settings::terminalClipboardAllowed[QStringLiteral("b")].set(true);
        state().computers()->removeComputer(QStringLiteral("b"));
        // Looks for the key itself, so a setting merely put back to false would not pass. Without
        // this, a computer paired later under the same id would inherit the permission.
        QVERIFY(!SettingsStore::standard()->contains(settings::terminalClipboardAllowed[QStringLiteral("b")].key()));
        QVERIFY(settings::terminalClipboardAllowed[QStringLiteral("a")].value());
        // Removing the computer in view falls back to this one, not to the remaining remote "a".
        QCOMPARE(state().links().shownComputer(), std::optional<QString>());
        QVERIFY(!state().selection().selections.count(QStringLiteral("b")));
        QCOMPARE(remoteIds(), std::vector<QString> {QStringLiteral("a")});
        QCOMPARE(saved().size(), 1);
        // The link may be deleted only once the event loop runs again, so the check polls instead
        // of looking once.
        QTRY_VERIFY(!b);
        // An unknown id is ignored, so "a" is still there for the last removal.
        state().computers()->removeComputer(QStringLiteral("nobody"));
        // The last computer goes while adding is marked as under way. The watcher has to stop even
        // then.
        state().presentation().setAddingComputer(true);
        state().computers()->removeComputer(QStringLiteral("a"));
        QVERIFY(!SettingsStore::standard()->contains(settings::terminalClipboardAllowed[QStringLiteral("a")].key()));
        // With no entries left the file itself goes, possibly after the call has returned.
        QTRY_VERIFY(!QFile::exists(file()));
        QVERIFY(!state().computers()->discoveryWatcher);
        QVERIFY(state().links().remoteLinks().empty());
    }

    void loadingDropsThisComputerAndRunsOnce()
    {
        // A separate store writes the file before the application reads it, as an earlier run
        // would have done. The wait below matters, because loadComputers() would otherwise find
        // nothing.
        ComputerStore store {file()};
        // Has the same id as the local link, so loading must not treat it as a remote computer.
        RemoteComputer own {record(QStringLiteral("here"), m_closed), Ink::sand, std::nullopt};
        RemoteComputer other {record(QStringLiteral("a"), m_closed), Ink::violet, QStringLiteral("Box")};
        store.save({own, other});
        QTRY_VERIFY(store.secrets->isSettled());
        state().computers()->loadComputers();
        QCOMPARE(remoteIds(), std::vector<QString> {QStringLiteral("a")});
        QCOMPARE(state().links().remoteLinks().size(), size_t(1));
        // The own entry is dropped from memory but stays in the file, which shows that loading
        // does not rewrite it.
        QCOMPARE(saved().size(), 2);
        state().computers()->loadComputers();
        // A second load changes nothing. If it ran again, "a" would get a second link.
        QCOMPARE(state().links().remoteLinks().size(), size_t(1));
        QVERIFY(state().computers()->discoveryWatcher);
    }

    // An advertised address is accepted only if the key matches the stored one. The id and name
    // are broadcast openly, so they do not show that this is the paired computer.
    void watchPass_data()
    {
        QTest::addColumn<std::optional<QString>>("advertKey");
        QTest::addColumn<bool>("moves");
        QTest::newRow("same key") << std::optional<QString>(kKey) << true;
        // Decodes to the same 32 bytes when read leniently, but has 43 characters instead of 44
        // and is refused.
        QTest::newRow("same bytes, unpadded: not strict base64") << std::optional<QString>(QString(kKey).replace(u'=', QString())) << false;
        QTest::newRow("no key") << std::optional<QString>() << false;
        QTest::newRow("another key") << std::optional<QString>(QString::fromLatin1(QByteArray(32, 'j').toBase64())) << false;
    }
    void watchPass()
    {
        QFETCH(std::optional<QString>, advertKey);
        QFETCH(bool, moves);
        state().computers()->addComputer(record(QStringLiteral("a"), m_closed));
        DiscoveredDaemon seen;
        seen.id = QStringLiteral("a");
        seen.name = QStringLiteral("Moved Name");
        seen.key = advertKey;
        seen.e2e = true;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        // Not resolved yet: nothing.
        state().computers()->computerWatchPass({seen}, now);
        // The id and, in the first row, the key match, but without an endpoint there is no address
        // to move to, so the stored port stays.
        QCOMPARE(state().links().remoteComputers()[0].daemon.port, qint64(m_closed));
        // A named object, so it lives until the checks are done and its port stays held while the
        // link may try it.
        const test::ClosedPort movedHold;
        const quint16 moved = movedHold.port();
        seen.endpoint = Endpoint {QStringLiteral("127.0.0.2"), moved};
        // Uses the same time as the first pass, so a pass that found no address must not hold this
        // one back.
        state().computers()->computerWatchPass({seen}, now);
        // A copy of the record after the pass, used below to compare the file and the link with
        // it.
        const PairedDaemon stored = state().links().remoteComputers()[0].daemon;
        QCOMPARE(stored.host, moves ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1"));
        QCOMPARE(stored.port, qint64(moves ? moved : m_closed));
        // The name follows the address: both change when the key matches, and both stay when it
        // doesn't.
        QCOMPARE(stored.name, moves ? QStringLiteral("Moved Name") : QStringLiteral("a reported"));
        const auto written = saved()[0].toObject().value(QLatin1String("daemon")).toObject();
        QCOMPARE(written.value(QLatin1String("host")).toString(), stored.host);
        // The list, the file and the live link have to agree. A link left with the old record
        // would keep trying the old address until the next start.
        QCOMPARE(state().computers()->remoteLink(QStringLiteral("a"))->daemon(), stored);
    }
};

QTEST_MAIN(TestComputersState)
#include "test_computers_state.moc"
