// The application state against the stand-in service, paired and connected through its own
// start-up: a new session beside the selected one gets a name whose id no running session
// has.

#include "TestApplication.h"
#include "ApplicationPeers.h"
#include "TestSupport.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject scriptedSession(const QString &id, const QString &name, const QString &cwd)
{
    return QJsonObject {{QStringLiteral("session"),
                         QJsonObject {{QStringLiteral("id"), id},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("agent"), QStringLiteral("claude")},
                                      {QStringLiteral("cwd"), cwd},
                                      {QStringLiteral("status"), QStringLiteral("idle")},
                                      {QStringLiteral("statusSince"), QStringLiteral("now-2m")},
                                      {QStringLiteral("lastLine"), QString()},
                                      {QStringLiteral("createdAt"), QStringLiteral("now-1h")},
                                      {QStringLiteral("group"), QStringLiteral("work")}}}};
}

} // namespace

// Each data row scripts two running sessions, selects "s1", asks for a new session beside it and
// then checks the selection, the link's session list and the new session's fields. The state
// reaches its sessions through the service, so both must be up before a row does anything else.
class TestApplicationSessions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;

    // The state started against a stand-in that lists these sessions, once its link lists them.
    bool startWith(const QJsonArray &sessions)
    {
        // Needs the folder made by init(). The caller has to check the result, since the other
        // steps use the state and its local link without testing for null.
        return startStateAgainstStandin(m_dir->path(), QStringLiteral("0.2.0"), sessions, m_service, m_state);
    }

    bool lists(const QString &id) const
    {
        // Reads the link's current list without waiting, so it suits a session that is already
        // known to be listed. One still being created needs a retrying check.
        for (const Session &s : m_state->links().localLink()->sessions())
            if (s.id == id)
                return true;
        return false;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // The application ends first, while its service and folder still exist. The child process
        // goes next and the folder it writes to last.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        m_dir.reset();
    }

    // The folder's name would give the id of a running session: the name check compares that
    // id with the running sessions' ids, not names with names, and takes the next number.
    void newSessionHereSkipsNamesWhoseIdIsRunning_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QString>("runningId");
        QTest::addColumn<QString>("runningName");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("newName");
        // The folder "app" predicts the id "qv-app", which is running under the name "older work".
        // Comparing names would find no clash; comparing ids does, which gives "app-2" and
        // "qv-app-2".
        QTest::newRow("the predicted id, under another name") << "/home/ada/app" << "qv-app" << "older work" << "qv-app-2"
                                                              << "app-2";
        // "My App" and "my-app" differ as names but both lead to "qv-my-app". The number is added
        // to the folder's name as written, so the new name keeps its capitals and space.
        QTest::newRow("another name with the same slug") << "/home/ada/My App" << "qv-my-app" << "my-app" << "qv-my-app-2"
                                                         << "My App-2";
        // Without a clash the folder's name is used as it is, with no number.
        QTest::newRow("nothing running under it") << "/home/ada/tools" << "qv-other" << "other" << "qv-tools" << "tools";
    }

    void newSessionHereSkipsNamesWhoseIdIsRunning()
    {
        QFETCH(QString, cwd);
        QFETCH(QString, runningId);
        QFETCH(QString, runningName);
        QFETCH(QString, newId);
        QFETCH(QString, newName);
        // Only "s1" has the row's folder. The other session runs elsewhere, so its id is what
        // stands in the way, not its folder.
        QVERIFY(startWith({scriptedSession(QStringLiteral("s1"), QStringLiteral("first"), cwd),
                           scriptedSession(runningId, runningName, QStringLiteral("/home/ada/elsewhere"))}));
        // The new session is made beside the selected one, so the selection has to be set before
        // the request.
        m_state->selection().setSelection(QStringLiteral("s1"));

        m_state->selection().newSessionHere();
        // Creation goes through the service, so the selection moves to the new id some time after
        // the call returns.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->selection().selection(), std::optional<QString>(newId), 10000);
        QVERIFY(!m_state->presentation().isCreatingSession());
        QVERIFY(lists(runningId));
        std::optional<Session> made;
        // The assignment sits inside the retried condition, so "made" holds the session from the
        // last attempt when the comparisons below read it.
        QTRY_VERIFY((made = m_state->links().localLink()->session(newId)).has_value());
        QCOMPARE(made->name, newName);
        QCOMPARE(made->cwd, cwd);
        QCOMPARE(made->group, std::optional<QString>(QStringLiteral("work")));
    }
};

QTEST_MAIN(TestApplicationSessions)
#include "test_application_sessions.moc"
