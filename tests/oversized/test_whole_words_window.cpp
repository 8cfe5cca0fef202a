// The person's own words go out whole from the real window against the stand-in: a long prompt
// pasted into the composer and sent is resent, from a stopped turn's card, exactly as it was
// sent, even where the link kept only its beginning; a prompt the window never held whole says
// why it cannot be resent.

#include "tests/support/ServedWindow.h"
#include "App/ApplicationParts.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/LinkBudget.h"
#include "Link/MacLink.h"
#include "TestApplication.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include "../application/ApplicationPeers.h"
#include "Standin.h"
#include "TestArtifacts.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

using quorvel::test::wireDate;

QJsonObject sessionRecord(const QString &id, const QString &status)
{
    return QJsonObject {{QStringLiteral("id"), id},
                        {QStringLiteral("name"), id},
                        {QStringLiteral("agent"), QStringLiteral("claude")},
                        {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/") + id},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("statusSince"), wireDate(60)},
                        {QStringLiteral("lastLine"), QStringLiteral("Done")},
                        {QStringLiteral("createdAt"), wireDate(3600)},
                        {QStringLiteral("group"), id},
                        {QStringLiteral("order"), 0}};
}

// The session waits on a turn that stopped partway, as the service reports it.
QJsonObject stoppedRecord(const QString &id)
{
    QJsonObject record = sessionRecord(id, QStringLiteral("waiting"));
    record.insert(QStringLiteral("waitingFor"), QStringLiteral("stopped"));
    record.insert(QStringLiteral("stoppedBecause"), QStringLiteral("quiet"));
    return record;
}

QJsonObject entry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return quorvel::test::activityEntry(kind, text, secondsAgo);
}

// A prompt of `length` characters, as a long paste gives it: numbered lines of `line`, then
// `last`, no blank at either end.
QString longPrompt(qsizetype length, const QString &last, const QString &line = QStringLiteral("Step %1: move the next table and check its rows."))
{
    QString out;
    out.reserve(length);
    for (int i = 1; out.size() < length - last.size(); ++i)
        out += line.arg(i, 6, 10, QLatin1Char('0')) + u'\n';
    out.truncate(length - last.size() - 1);
    out += u'\n' + last;
    return out;
}

} // namespace

class TestWholeWordsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
    int m_served = 0;

    MacLink *link() const { return m_state->links().localLink(); }
    int post(const QString &path, const QJsonObject &body) const
    {
        return m_service->controlText("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact)).status;
    }
    bool push(const QJsonObject &frame) const
    {
        return post(QStringLiteral("/test/push"), QJsonObject {{QStringLiteral("frames"), QJsonArray {frame}}}) == 200;
    }
    // The texts of the prompts the stand-in was sent for that session, in order.
    QStringList inputsReceived(const QString &sessionId) const
    {
        QStringList out;
        const auto answer = m_service->control("GET", QStringLiteral("/test/received"));
        for (const QJsonValue &v : answer.body.value(QLatin1String("frames")).toArray()) {
            const QJsonObject frame = v.toObject();
            if (frame.value(QLatin1String("type")).toString() == QLatin1String("input")
                && frame.value(QLatin1String("sessionId")).toString() == sessionId)
                out << frame.value(QLatin1String("text")).toString();
        }
        return out;
    }

    PaneView *shownPane(const QString &id) const { return quorvel::test::shownPane(m_app->mainWindow(), id); }

    StoppedTurnCard *shownStoppedCard(const QString &id) const
    {
        PaneView *pane = shownPane(id);
        if (!pane)
            return nullptr;
        for (StoppedTurnCard *card : pane->findChildren<StoppedTurnCard *>())
            if (card->isVisible())
                return card;
        return nullptr;
    }

    // Serves this one session with this activity in place of whatever was served before, and
    // shows it.
    bool serve(const QJsonObject &record, const QJsonArray &activity)
    {
        const QString id = record.value(QLatin1String("id")).toString();
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}},
                                 {QStringLiteral("activity"), QJsonObject {{id, activity}}},
                                 {QStringLiteral("prompts"), QJsonArray()}};
        if (post(QStringLiteral("/test/state"), state) != 200)
            return false;
        if (!push(QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")}, {QStringLiteral("sessions"), QJsonArray {record}}}))
            return false;
        if (!QTest::qWaitFor([&] { return link()->sessions().size() == 1 && link()->session(id); }, 20000))
            return false;
        m_state->selection().setSelection(id);
        return QTest::qWaitFor([&] {
            const auto it = link()->activity().find(id);
            return shownPane(id) && it != link()->activity().end() && int(it->second.entries.size()) == activity.size();
        }, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-words")}, {QStringLiteral("name"), QStringLiteral("Desk")}}}};
        // A service that takes prompts with their line breaks, as they were typed.
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script, {QStringLiteral("--version"), QStringLiteral("1.0.3")}, QSize(1200, 800)));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    void resendSendsThePromptWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("version"); // the local service's
        QTest::addColumn<QString>("line");    // the prompt's lines
        const QString steps = QStringLiteral("Step %1: move the next table and check its rows.");
        // Longer than the link keeps of one text and shorter, pasted and sent from this window.
        QTest::newRow("140,000 characters") << 140000 << "1.0.3" << steps;
        QTest::newRow("longer than the link keeps") << int(LinkBudget::kMaxTextChars + 50000) << "1.0.3" << steps;
        // A service that takes no line breaks was sent the prompt on one line: so is its resend.
        QTest::newRow("longer than kept, to a one-line service") << int(LinkBudget::kMaxTextChars + 50000) << "0.1.10"
                                                                  << QStringLiteral("Row %1 of the one-line log.");
    }

    // Pasted into the composer and sent with a click; the agent stops partway; Resend prompt
    // sends exactly the characters that were sent.
    void resendSendsThePromptWhole()
    {
        QFETCH(int, length);
        QFETCH(QString, version);
        QFETCH(QString, line);
        QCOMPARE(post(QStringLiteral("/test/version"), QJsonObject {{QStringLiteral("version"), version}}), 200);
        m_state->runtime().setDaemonVersion(version);
        const QString id = QStringLiteral("whole-%1").arg(++m_served);
        QVERIFY(serve(sessionRecord(id, QStringLiteral("idle")), QJsonArray {entry(QStringLiteral("asked"), QStringLiteral("Start"), 300),
                                                                             entry(QStringLiteral("said"), QStringLiteral("Ready."), 290)}));
        const QString prompt = longPrompt(length, QStringLiteral("That is the whole plan, last line included."), line);
        QCOMPARE(prompt.size(), qsizetype(length));
        const bool oneLine = version != QLatin1String("1.0.3");

        PaneView *pane = shownPane(id);
        QVERIFY(pane);
        auto *composer = pane->composerSlot()->findChild<views::PaneComposer *>();
        QVERIFY(composer && composer->isVisible());
        MainWindow *window = m_app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        composer->textField()->setFocus();
        QGuiApplication::clipboard()->setText(prompt);
        QTest::keyClick(composer->textField(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(composer->textField()->toPlainText().size(), qsizetype(length), 10000);
        QWidget *send = composer->sendButton();
        QTRY_VERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(inputsReceived(id).size(), 1, 20000);
        const QString sent = inputsReceived(id).first();
        if (oneLine)
            QVERIFY(!sent.contains(u'\n') && sent.size() == prompt.size() && sent.endsWith(QStringLiteral(" That is the whole plan, last line included.")));
        else
            QVERIFY(sent == prompt);

        // The stand-in takes the prompt and replies; then the turn stops partway.
        QVERIFY(QTest::qWaitFor([&] {
            const auto it = link()->activity().find(id);
            return it != link()->activity().end() && it->second.entries.back().kind == ActivityEntry::Kind::said
                && it->second.entries.size() == 4;
        }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return !link()->outbox().hasPending(id); }, 20000));
        QVERIFY(push(QJsonObject {{QStringLiteral("type"), QStringLiteral("session.updated")}, {QStringLiteral("session"), stoppedRecord(id)}}));
        QPointer<StoppedTurnCard> card;
        QVERIFY(QTest::qWaitFor([&] { return (card = shownStoppedCard(id)) != nullptr; }, 20000));

        ui::CapsuleButton *resend = card->resendButton();
        QVERIFY(resend && resend->isVisible());
        QTRY_VERIFY(resend->isEnabled());
        QVERIFY(!card->findChild<QLabel *>(QStringLiteral("stoppedResendUnavailable")));
        QTest::mouseClick(resend, Qt::LeftButton, {}, resend->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(inputsReceived(id).size(), 2, 20000);
        const QString again = inputsReceived(id).at(1);
        QCOMPARE(again.size(), qsizetype(length));
        QVERIFY2(again == sent, "the resent prompt is not the one sent");
        m_state->runtime().setDaemonVersion(QStringLiteral("1.0.3"));
        QCOMPARE(post(QStringLiteral("/test/version"), QJsonObject {{QStringLiteral("version"), QStringLiteral("1.0.3")}}), 200);
    }

    // A prompt the window never held whole (sent from another device, or before this history):
    // the link kept its beginning, so Resend prompt is off and the card says why.
    void aPromptNotHeldWholeIsNotResent()
    {
        const QString id = QStringLiteral("elsewhere-%1").arg(++m_served);
        const QString prompt = longPrompt(LinkBudget::kMaxTextChars + 50000, QStringLiteral("Sent from the phone."),
                                          QStringLiteral("Line %1 of the log pasted on the phone."));
        QVERIFY(serve(stoppedRecord(id), QJsonArray {entry(QStringLiteral("asked"), prompt, 120),
                                                     entry(QStringLiteral("said"), QStringLiteral("Half way through the"), 60)}));
        QPointer<StoppedTurnCard> card;
        QVERIFY(QTest::qWaitFor([&] { return (card = shownStoppedCard(id)) != nullptr; }, 20000));
        ui::CapsuleButton *resend = card->resendButton();
        QVERIFY(resend && resend->isVisible());
        QVERIFY(!resend->isEnabled());
        const QString why = QStringLiteral("This prompt was too long to keep here, so it can't be resent.");
        auto *line = card->findChild<QLabel *>(QStringLiteral("stoppedResendUnavailable"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), why);
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(resend->accessibleDescription(), why);
        // Continue still goes on.
        QVERIFY(card->continueButton()->isEnabled());
        quorvel::test::saveArtifact(m_app->mainWindow(), QStringLiteral("resend-unavailable"));
        QTest::mouseClick(resend, Qt::LeftButton, {}, resend->rect().center());
        QTest::qWait(300);
        QVERIFY(inputsReceived(id).isEmpty());
    }
};

QTEST_MAIN(TestWholeWordsWindow)
#include "test_whole_words_window.moc"
