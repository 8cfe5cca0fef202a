// A prompt queued while its computer's service is away, in the assembled application against
// the stand-in: typed into the session's composer, it waits; when the service comes back, it is
// sent to a session that came back with it, and a session that did not come back keeps its
// prompt, not sent, with its text, and the service never receives it.

#include "../shell/RunningApp.h"
#include "App/Selection.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Link/Outbox.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

QByteArray scriptWith(const QJsonArray &sessions)
{
    QJsonObject script = standinScript(sessions);
    return QJsonDocument(script).toJson(QJsonDocument::Compact);
}

QJsonArray listed(const QStringList &ids)
{
    QJsonArray out;
    for (const QString &id : ids)
        out.append(QJsonObject {{QStringLiteral("session"), standinSession(id, QStringLiteral("idle"), QStringLiteral("g"))}});
    return out;
}

} // namespace

class TestOutboxApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    MacLink *link() const { return m_running->state()->links().localLink(); }

    ComposerTextEdit *composerOf(const QString &id) const
    {
        for (PaneComposer *c : m_running->window()->findChildren<PaneComposer *>())
            if (c->textField()->objectName() == QStringLiteral("composer-") + id && c->isVisible())
                return c->textField();
        return nullptr;
    }

    // Typed into the session's composer and sent with Return, as the person does.
    void typePrompt(const QString &id, const QString &text)
    {
        m_running->state()->selection().setSelection(id);
        ComposerTextEdit *field = nullptr;
        QTRY_VERIFY((field = composerOf(id)));
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(10, field->viewport()->height() / 2));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::optional<OutgoingPrompt> promptWithText(const QString &text) const
    {
        for (const OutgoingPrompt &p : link()->outbox().prompts)
            if (p.text == text)
                return p;
        return std::nullopt;
    }

    int inputsFor(const QString &id) const { return m_running->framesFor(QStringLiteral("input"), id); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }

    void aPromptForASessionThatDidNotComeBackIsNotSent()
    {
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start(listed({QStringLiteral("stays"), QStringLiteral("goes")})));
        m_running->window()->resize(1200, 800);
        m_running->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_running->window()));

        // The service goes away; both prompts wait for it, shown with the computer's name.
        m_running->service()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link()->isConnected(), 10000);
        typePrompt(QStringLiteral("stays"), QStringLiteral("run the tests"));
        typePrompt(QStringLiteral("goes"), QStringLiteral("fix the login page"));
        QTRY_VERIFY(promptWithText(QStringLiteral("fix the login page")));
        for (const QString &text : {QStringLiteral("run the tests"), QStringLiteral("fix the login page")}) {
            const auto waiting = promptWithText(text);
            QVERIFY(waiting);
            QCOMPARE(waiting->state.kind, OutgoingPrompt::State::Kind::waiting);
            QVERIFY(waiting->isShown);
            QCOMPARE(waiting->caption(QStringLiteral("Desk"), false), QStringLiteral(u"Waiting for Desk \u00B7 sends when it reconnects"));
        }

        // It comes back without the second session.
        QVERIFY(m_running->service()->start(QStringLiteral("0.2.0"), scriptWith(listed({QStringLiteral("stays")}))));
        QTRY_VERIFY_WITH_TIMEOUT(link()->isConnected() && link()->sessions().size() == 1, 30000);

        // The session that came back gets its prompt; the other's is kept, not sent.
        QTRY_COMPARE_WITH_TIMEOUT(inputsFor(QStringLiteral("stays")), 1, 10000);
        const auto kept = promptWithText(QStringLiteral("fix the login page"));
        QVERIFY(kept);
        QCOMPARE(kept->sessionId, QStringLiteral("goes"));
        QCOMPARE(kept->state.kind, OutgoingPrompt::State::Kind::failed);
        QVERIFY(kept->isShown);
        QCOMPARE(kept->caption(QStringLiteral("Desk"), true), QStringLiteral(u"Not sent \u00B7 The session has ended."));
        QCOMPARE(inputsFor(QStringLiteral("goes")), 0);
        QTest::qWait(200);
        QCOMPARE(inputsFor(QStringLiteral("goes")), 0);
        m_running.reset();
    }
};

QTEST_MAIN(TestOutboxApp)
#include "test_outbox_app.moc"
