// An agent's question while its computer's service is away, in the assembled application
// against the stand-in: the card keeps its form, greyed, and says it is not connected; an
// answer given then waits, and when the service comes back it is sent to a question the
// service still asks, and refused in words for one that closed meanwhile.

#include "../shell/RunningApp.h"
#include "App/Selection.h"

#include "Features/Composer/Views/PromptCard.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QString kGroup = QStringLiteral("g");

QJsonObject permission(const QString &sessionId, const QString &promptId, const QString &command)
{
    return QJsonObject {{QStringLiteral("sessionId"), sessionId},   {QStringLiteral("promptId"), promptId},
                        {QStringLiteral("since"), QStringLiteral("now-1m")}, {QStringLiteral("kind"), QStringLiteral("permission")},
                        {QStringLiteral("tool"), QStringLiteral("Bash")}, {QStringLiteral("detail"), command}};
}

// A session that asks, or one that idles with nothing asked.
QJsonObject asking(const QString &id, const QString &promptId, const QString &command)
{
    return QJsonObject {{QStringLiteral("session"), standinSession(id, QStringLiteral("waiting"), kGroup)},
                        {QStringLiteral("prompts"), QJsonArray {permission(id, promptId, command)}}};
}
QJsonObject idle(const QString &id)
{
    return QJsonObject {{QStringLiteral("session"), standinSession(id, QStringLiteral("idle"), kGroup)}};
}

QMessageBox *shownAlert(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == name && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestOfflinePromptsApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    MacLink *link() const { return m_running->state()->links().localLink(); }

    PanePromptCard *card(const QString &promptId) const
    {
        for (PanePromptCard *c : m_running->window()->findChildren<PanePromptCard *>())
            if (c->isVisible() && c->prompt().promptId == promptId)
                return c;
        return nullptr;
    }
    bool showsFallback() const
    {
        for (QWidget *w : m_running->window()->findChildren<QWidget *>(QStringLiteral("fallback-card")))
            if (w->isVisible())
                return true;
        return false;
    }
    QString cardLine(const QString &promptId) const
    {
        PanePromptCard *c = card(promptId);
        return c ? c->waitingText() : QStringLiteral("(no card)");
    }
    QList<QJsonObject> answersSent() const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_running->receivedFrames())
            if (v.toObject().value(QLatin1String("type")).toString() == QStringLiteral("prompt.answer"))
                out << v.toObject();
        return out;
    }
    // Allow once, clicked with the mouse on the card of the selected session.
    void allowOnce(const QString &sessionId, const QString &promptId)
    {
        m_running->state()->selection().setSelection(sessionId);
        QTRY_VERIFY(card(promptId));
        QTRY_VERIFY(card(promptId)->isOffline());
        QCOMPARE(card(promptId)->primaryButton()->text(), QStringLiteral("Allow once"));
        QVERIFY(card(promptId)->primaryButton()->isEnabled());
        QTest::mouseClick(card(promptId)->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(cardLine(promptId), QStringLiteral(u"Not connected \u00B7 sends when it reconnects"));
        QVERIFY(!card(promptId)->primaryButton()->isEnabled());
        QVERIFY(!card(promptId)->secondaryButton()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void cleanupTestCase() { m_running.reset(); }

    void anAnswerGivenOfflineIsSentOrRefusedInWords()
    {
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({asking(QStringLiteral("stays"), QStringLiteral("p1"), QStringLiteral("make deploy")),
                                  asking(QStringLiteral("closes"), QStringLiteral("p2"), QStringLiteral("make clean"))}));
        m_running->window()->resize(1200, 800);
        m_running->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_running->window()));
        m_running->state()->selection().setSelection(QStringLiteral("stays"));
        QTRY_VERIFY_WITH_TIMEOUT(card(QStringLiteral("p1")), 10000);
        QVERIFY(!card(QStringLiteral("p1"))->isOffline());
        QVERIFY(cardLine(QStringLiteral("p1")).startsWith(QStringLiteral("waiting ")));

        // The service goes: the card stays with its question, greyed, and says so; it does
        // not turn into the terminal's Cancel and Continue.
        m_running->service()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link()->isConnected(), 10000);
        QTRY_VERIFY(card(QStringLiteral("p1")) && card(QStringLiteral("p1"))->isOffline());
        QCOMPARE(cardLine(QStringLiteral("p1")), QStringLiteral("Not connected"));
        QVERIFY(!showsFallback());

        // Both questions answered while the service is away: each answer waits, and says so.
        allowOnce(QStringLiteral("stays"), QStringLiteral("p1"));
        allowOnce(QStringLiteral("closes"), QStringLiteral("p2"));
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));

        // It comes back still asking the first; the second closed while it was away.
        QVERIFY(m_running->service()->start(QStringLiteral("0.2.0"),
                                            QJsonDocument(standinScript({asking(QStringLiteral("stays"), QStringLiteral("p1"), QStringLiteral("make deploy")),
                                                                         idle(QStringLiteral("closes"))}))
                                                .toJson(QJsonDocument::Compact)));
        QTRY_VERIFY_WITH_TIMEOUT(link()->isConnected(), 30000);

        // The first answer goes, as given, once; the second is refused where the person acted.
        QTRY_COMPARE_WITH_TIMEOUT(answersSent().size(), 1, 10000);
        const QJsonObject sent = answersSent().front();
        QCOMPARE(sent.value(QLatin1String("sessionId")).toString(), QStringLiteral("stays"));
        QCOMPARE(sent.value(QLatin1String("promptId")).toString(), QStringLiteral("p1"));
        QCOMPARE(sent.value(QLatin1String("allow")).toBool(), true);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert(QStringLiteral("ToolProblemAlert"))), 10000);
        QCOMPARE(alert->text(), QStringLiteral("Couldn\u2019t send your answer"));
        QCOMPARE(alert->informativeText(), QStringLiteral("Your answer was not sent: the question closed while not connected to the computer."));
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == QStringLiteral("OK"))
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        QVERIFY(!card(QStringLiteral("p2")));
        QTest::qWait(300);
        QCOMPARE(answersSent().size(), 1);
    }
};

QTEST_MAIN(TestOfflinePromptsApp)
#include "test_offline_prompts_app.moc"
