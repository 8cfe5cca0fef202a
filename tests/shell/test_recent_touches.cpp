// What moves a session to the front of the recent sessions, against the stand-in service with
// the application state paired through its own start-up: a prompt sent from the session's
// composer in the sessions area, and a session that newly needs the person (it waits, or it
// holds an open prompt), on whichever computer.

#include "TestApplication.h"
#include "../application/ApplicationPeers.h"
#include "TestSupport.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/SessionPanesArea.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kSince = QStringLiteral("2026-01-01T10:00:00.000Z");

QJsonObject sessionJson(const QString &id, const QString &status, const QString &group, const QString &lastLine = {})
{
    QJsonObject s {{QStringLiteral("id"), id},
                   {QStringLiteral("name"), id},
                   {QStringLiteral("agent"), QStringLiteral("claude")},
                   {QStringLiteral("cwd"), QStringLiteral("/home/ada/") + id},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("statusSince"), kSince},
                   {QStringLiteral("lastLine"), lastLine},
                   {QStringLiteral("createdAt"), kSince},
                   {QStringLiteral("group"), group}};
    if (status == QLatin1String("waiting"))
        s.insert(QStringLiteral("waitingFor"), QStringLiteral("answer"));
    return s;
}

QStringList ids(const char *spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

class TestRecentTouches : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;

    // a and b share a group; w waits for an answer in a group of its own.
    bool startService(const QString &version)
    {
        QJsonArray sessions;
        for (const QJsonObject &s : {sessionJson(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
                                     sessionJson(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                                     sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("h"))})
            sessions.append(QJsonObject {{QStringLiteral("session"), s}});
        return startStateAgainstStandin(m_dir->path(), version, sessions, m_service, m_state);
    }

    void push(const QJsonObject &frame)
    {
        const QJsonObject body {{QStringLiteral("frames"), QJsonArray {frame}}};
        QCOMPARE(m_service->post(QStringLiteral("/test/push"), QJsonDocument(body).toJson(QJsonDocument::Compact)), 200);
    }

    void pushSession(const QJsonObject &session)
    {
        push({{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), session}});
    }

    // The texts of the input frames the service received for a session.
    QStringList inputsFor(const QString &sessionId)
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/test/received").arg(m_service->controlPort()))));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QStringList out;
        const QJsonArray frames = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("frames")).toArray();
        for (const QJsonValue &v : frames) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) == QLatin1String("input") && f.value(QLatin1String("sessionId")) == sessionId)
                out << f.value(QLatin1String("text")).toString();
        }
        reply->deleteLater();
        return out;
    }

    QString lastLineOf(const QString &id) const
    {
        const auto s = m_state->links().localLink()->session(id);
        return s ? s->lastLine : QString();
    }

private slots:
    void initTestCase() { ui::loadFonts(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        m_dir.reset();
    }

    void sessionsThatNewlyNeedThePersonAreTouched()
    {
        QVERIFY(startService(QStringLiteral("0.2.0")));
        // The session that waits when the list arrives is new to the set.
        QTRY_COMPARE(m_state->selection().recentSessions.ids, ids("w"));
        m_state->selection().setSelection(QStringLiteral("a"));
        QCOMPARE(m_state->selection().recentSessions.ids, ids("a w"));

        // b starts to wait.
        pushSession(sessionJson(QStringLiteral("b"), QStringLiteral("waiting"), QStringLiteral("g")));
        QTRY_COMPARE(m_state->selection().recentSessions.ids, ids("b a w"));

        // a stays idle but holds an open prompt.
        push({{QStringLiteral("type"), QStringLiteral("prompt")},
              {QStringLiteral("sessionId"), QStringLiteral("a")},
              {QStringLiteral("promptId"), QStringLiteral("p1")},
              {QStringLiteral("since"), kSince},
              {QStringLiteral("kind"), QStringLiteral("permission")}});
        QTRY_COMPARE(m_state->selection().recentSessions.ids, ids("a b w"));

        // w goes on waiting: it is not new, so it stays where it is.
        pushSession(sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("h"), QStringLiteral("still asking")));
        QTRY_COMPARE(lastLineOf(QStringLiteral("w")), QStringLiteral("still asking"));
        QCoreApplication::processEvents();
        QCOMPARE(m_state->selection().recentSessions.ids, ids("a b w"));

        // b stops waiting and then waits again: it is new once more.
        pushSession(sessionJson(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")));
        QTRY_VERIFY(!m_state->selection().wantingSessions.count(QStringLiteral("b")));
        QCOMPARE(m_state->selection().recentSessions.ids, ids("a b w"));
        pushSession(sessionJson(QStringLiteral("b"), QStringLiteral("waiting"), QStringLiteral("g")));
        QTRY_COMPARE(m_state->selection().recentSessions.ids, ids("b a w"));

        // A session that has ended needs nobody.
        pushSession(sessionJson(QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("g")));
        QTRY_VERIFY(!m_state->selection().wantingSessions.count(QStringLiteral("b")));
        QCOMPARE(m_state->selection().wantingSessions, (std::set<QString> {QStringLiteral("a"), QStringLiteral("w")}));
    }

    // The version that decides whether a prompt keeps its line breaks is this computer's
    // service's, as its health answer reported it.
    void aSentPromptTouchesItsSession_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("sent");
        QTest::newRow("older than 1.0.3: one line") << "1.0.2" << "first line second line";
        QTest::newRow("1.0.3: as typed") << "1.0.3" << "first line\nsecond line";
        QTest::newRow("later: as typed") << "1.1.0" << "first line\nsecond line";
    }

    void aSentPromptTouchesItsSession()
    {
        QFETCH(QString, version);
        QFETCH(QString, sent);
        QVERIFY(startService(version));
        QCOMPARE(m_state->runtime().daemonVersion(), std::optional<QString>(version));

        const AppHosts hosts(m_state.get());
        SessionPanesArea area(m_state.get(), hosts.composer);
        area.resize(1000, 640);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        m_state->selection().setSelection(QStringLiteral("a"));
        m_state->selection().setSelection(QStringLiteral("b"));
        QTRY_VERIFY(area.groupPanes() && area.groupPanes()->panes().size() == 2);
        QCOMPARE(m_state->selection().recentSessions.ids.first(), QStringLiteral("b"));

        PaneView *pane = area.groupPanes()->panes().at(0);
        QCOMPARE(pane->session().id, QStringLiteral("a"));
        auto *composer = pane->composerSlot()->findChild<views::PaneComposer *>();
        QVERIFY(composer);
        composer->model()->setText(QStringLiteral("first line\nsecond line"));
        QVERIFY(composer->model()->canSend());
        composer->send();
        QCOMPARE(m_state->selection().recentSessions.ids.first(), QStringLiteral("a"));
        QCOMPARE(m_state->selection().recentSessions.ids.at(1), QStringLiteral("b"));
        QTRY_COMPARE_WITH_TIMEOUT(inputsFor(QStringLiteral("a")), QStringList {sent}, 8000);
        QCOMPARE(composer->model()->text(), QString());
    }
};

QTEST_MAIN(TestRecentTouches)
#include "test_recent_touches.moc"
