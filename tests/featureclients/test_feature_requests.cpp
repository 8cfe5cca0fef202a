// The request path the feature clients share through their base: readiness, request ids,
// answers matched by id, refusals, a lost connection and no answer, with the sentences the
// person reads.

#include "ClientWire.h"

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// What a test needs of one client, whichever it is.
struct Probe {
    std::unique_ptr<QObject> client;
    std::unique_ptr<ClientWire> wire = std::make_unique<ClientWire>();
    std::function<void(bool)> offer;
    // Starts one request; the status function answers nothing while it waits, an empty text
    // on success and the failure's sentence otherwise.
    std::function<std::function<std::optional<QString>()>()> request;
    // One request of every kind the client waits an answer for, each in a table of its own
    // where the client keeps several.
    std::function<std::vector<std::function<std::optional<QString>()>>()> everyKind;
    std::function<bool(std::optional<QString>, std::optional<QString>, QString)> refused;
    std::function<void()> loseConnection;
    std::function<void(const QString &id)> answer;
    std::function<void(std::chrono::milliseconds)> setTimeout;
    // The request id of the last frame sent.
    std::function<QString()> lastId;
};

template <class T>
std::function<std::optional<QString>()> statusOf(QFuture<FeatureResult<T>> future)
{
    return [future]() -> std::optional<QString> {
        if (!future.isFinished())
            return std::nullopt;
        return future.result().sentence();
    };
}

Probe makeProbe(const QString &kind)
{
    Probe p;
    if (kind == QLatin1StringView("voice")) {
        auto *c = new MacVoiceKeys;
        p.client.reset(c);
        p.wire->attach(*c);
        p.offer = [c](bool on) { c->setOffered(on); };
        p.request = [c] { return statusOf(c->token(QStringLiteral("openai"), QStringLiteral("talk"))); };
        p.everyKind = [c] {
            return std::vector {statusOf(c->token(QStringLiteral("openai"), QStringLiteral("talk"))),
                statusOf(c->setKey(QStringLiteral("sk-1"), QStringLiteral("openai")))};
        };
        p.refused = [c](auto ref, auto id, QString m) { return c->refused(ref, id, m); };
        p.loseConnection = [c] { c->connectionLost(); };
        p.answer = [c](const QString &id) {
            c->received(VoiceToken {.id = id, .provider = QStringLiteral("openai"), .use = QStringLiteral("talk"),
                .token = QStringLiteral("ek_1"), .expiresAt = QDateTime::currentDateTimeUtc().addSecs(60), .once = true});
        };
        p.setTimeout = [c](auto t) { c->setAnswerTimeout(t); };
        p.lastId = [w = p.wire.get()] { return w->sent.back().as<ClientFrame::VoiceToken>()->id; };
    } else if (kind == QLatin1StringView("canvas")) {
        auto *c = new MacCanvas;
        p.client.reset(c);
        p.wire->attach(*c);
        p.offer = [c](bool on) { c->setOffered(on, on); };
        p.request = [c] { return statusOf(c->board(CanvasRef {QStringLiteral("/p/site"), {}, {}}, QStringLiteral("R1A \u00B7 Home.html"))); };
        p.everyKind = [c] {
            const CanvasRef site {QStringLiteral("/p/site"), QStringLiteral("g-1"), QStringLiteral("canvas-1")};
            return std::vector {statusOf(c->board(site, QStringLiteral("R1A \u00B7 Home.html"))), statusOf(c->list(site)),
                statusOf(c->canvases(site.cwd, *site.group))};
        };
        p.refused = [c](auto ref, auto id, QString m) { return c->refused(ref, id, m); };
        p.loseConnection = [c] { c->connectionLost(); };
        p.answer = [c](const QString &id) {
            c->received(CanvasBoardFile {.id = id, .cwd = QStringLiteral("/p/site"), .group = {}, .canvas = {},
                .file = QStringLiteral("R1A \u00B7 Home.html"), .html = QStringLiteral("<p>hi</p>"),
                .modified = QDateTime::currentDateTimeUtc(), .bytes = 9});
        };
        p.setTimeout = [c](auto t) { c->setAnswerTimeout(t); };
        p.lastId = [w = p.wire.get()] { return w->sent.back().as<ClientFrame::CanvasBoard>()->id; };
    } else if (kind == QLatin1StringView("publishing")) {
        auto *c = new MacPublishing;
        p.client.reset(c);
        p.wire->attach(*c);
        p.offer = [c](bool on) { c->setOffered(on); };
        p.request = [c] { return statusOf(c->unpublish(QStringLiteral("k7Qm2xVb9TfR4sLd"))); };
        p.everyKind = [c] {
            return std::vector {statusOf(c->unpublish(QStringLiteral("k7Qm2xVb9TfR4sLd"))),
                statusOf(c->publishCanvas(QStringLiteral("/p/site"), {}, {}, PublishScope::newest, std::nullopt, false)),
                statusOf(c->publishPlan(QStringLiteral("qv-a"), std::nullopt, false))};
        };
        p.refused = [c](auto ref, auto id, QString m) { return c->refused(ref, id, m); };
        p.loseConnection = [c] { c->connectionLost(); };
        p.answer = [c](const QString &id) { c->received(PublishedList {.id = id, .links = {}}); };
        p.setTimeout = [c](auto t) { c->setAnswerTimeout(t); };
        p.lastId = [w = p.wire.get()] { return w->sent.back().as<ClientFrame::PublishRemove>()->id; };
    } else if (kind == QLatin1StringView("comments")) {
        auto *c = new MacComments;
        p.client.reset(c);
        p.wire->attach(*c);
        p.offer = [c](bool on) { c->setOffered(on); };
        p.request = [c] { return statusOf(c->reply(QStringLiteral("tok"), QStringLiteral("t1"), QStringLiteral("Thanks!"))); };
        p.everyKind = [c] {
            return std::vector {statusOf(c->reply(QStringLiteral("tok"), QStringLiteral("t1"), QStringLiteral("Thanks!"))),
                statusOf(c->resolve(QStringLiteral("tok"), QStringLiteral("t1"), true)), statusOf(c->setOwnerName(QStringLiteral("Robin")))};
        };
        p.refused = [c](auto ref, auto id, QString m) { return c->refused(ref, id, m); };
        p.loseConnection = [c] { c->connectionLost(); };
        p.answer = [c](const QString &id) { c->received(CommentsList {.id = id, .token = QStringLiteral("tok"), .threads = {}, .error = {}}); };
        p.setTimeout = [c](auto t) { c->setAnswerTimeout(t); };
        p.lastId = [w = p.wire.get()] { return w->sent.back().as<ClientFrame::CommentReply>()->id; };
    } else if (kind == QLatin1StringView("highlights")) {
        auto *c = new MacHighlights(HighlightCache(QString()));
        p.client.reset(c);
        p.wire->attach(*c);
        p.offer = [c](bool on) { c->setOffered(on); };
        p.loseConnection = [c] { c->connectionLost(); };
        p.setTimeout = [c](auto t) { c->setAnswerTimeout(t); };
        // A picture that cannot be had is simply missing: its status is its absence.
        p.everyKind = [c] {
            const QFuture<MacHighlights::Picture> picture = c->fetch(QStringLiteral("h-1"));
            return std::vector<std::function<std::optional<QString>()>> {[picture]() -> std::optional<QString> {
                if (!picture.isFinished())
                    return std::nullopt;
                return picture.result() ? QString() : QStringLiteral("no picture");
            }};
        };
    } else {
        qFatal("unknown client");
    }
    return p;
}

const QStringList kClients {QStringLiteral("voice"), QStringLiteral("canvas"), QStringLiteral("publishing"), QStringLiteral("comments")};

// A ref each client owns, and one it must leave to the others.
QString ownRef(const QString &kind)
{
    if (kind == QLatin1StringView("voice"))
        return QStringLiteral("voice.token");
    if (kind == QLatin1StringView("canvas"))
        return QStringLiteral("canvas.board");
    if (kind == QLatin1StringView("publishing"))
        return QStringLiteral("publish.remove");
    return QStringLiteral("comment.reply");
}

} // namespace

class TestFeatureRequests : public QObject {
    Q_OBJECT

private slots:
    void sentences_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("needs update") << int(FeatureFailure::Kind::needsUpdate) << "Studio"
                                      << "Update Quorvel on Studio: run quorvel update there.";
        QTest::newRow("not connected") << int(FeatureFailure::Kind::notConnected) << "Studio" << "Not connected to Studio.";
        QTest::newRow("refused, word for word") << int(FeatureFailure::Kind::refused) << "That link is gone."
                                                << "That link is gone.";
        QTest::newRow("no answer") << int(FeatureFailure::Kind::noAnswer) << "Studio" << "Studio did not answer.";
    }
    void sentences()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        QCOMPARE((FeatureFailure {FeatureFailure::Kind(kind), text}.sentence()), sentence);
    }

    void aClientWithoutALinkCallsTheComputerYourComputer()
    {
        MacCanvas canvas;
        canvas.setOffered(true, true);
        const auto r = resultOf(canvas.board(CanvasRef {QStringLiteral("/p"), {}, {}}, QStringLiteral("a.html")));
        QCOMPARE(r.sentence(), QStringLiteral("Not connected to your computer."));
    }

    void readiness_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("sentence");
        for (const QString &c : kClients) {
            QTest::addRow("%s: not offered", qPrintable(c)) << c << true << false
                                                           << "Update Quorvel on Studio: run quorvel update there.";
            QTest::addRow("%s: not connected", qPrintable(c)) << c << false << true << "Not connected to Studio.";
            QTest::addRow("%s: neither", qPrintable(c)) << c << false << false << "Not connected to Studio.";
        }
    }
    void readiness()
    {
        QFETCH(QString, client);
        QFETCH(bool, connected);
        QFETCH(bool, offered);
        QFETCH(QString, sentence);
        Probe p = makeProbe(client);
        p.wire->connected = connected;
        p.offer(offered);
        p.wire->sent.clear();
        const auto status = p.request();
        QCOMPARE(status(), std::optional<QString>(sentence));
        QVERIFY2(p.wire->sent.empty(), "a request that cannot go out sends nothing");
    }

    void answerResumesTheRequestOfItsId_data()
    {
        QTest::addColumn<QString>("client");
        for (const QString &c : kClients)
            QTest::newRow(qPrintable(c)) << c;
    }
    void answerResumesTheRequestOfItsId()
    {
        QFETCH(QString, client);
        Probe p = makeProbe(client);
        p.offer(true);
        const auto first = p.request();
        const QString firstId = p.lastId();
        const auto second = p.request();
        const QString secondId = p.lastId();
        QVERIFY(firstId != secondId);
        QCOMPARE(first(), std::nullopt);

        p.answer(secondId);
        QCOMPARE(second(), std::optional<QString>(QString()));
        QCOMPARE(first(), std::nullopt);
        // A second answer of the same id finds nothing to resume.
        p.answer(secondId);
        p.answer(firstId);
        QCOMPARE(first(), std::optional<QString>(QString()));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("ends");
        for (const QString &c : kClients) {
            QTest::addRow("%s: own ref and id", qPrintable(c)) << c << ownRef(c) << true << true << true;
            QTest::addRow("%s: own ref, no id", qPrintable(c)) << c << ownRef(c) << false << true << false;
            QTest::addRow("%s: no ref", qPrintable(c)) << c << QString() << true << false << false;
            QTest::addRow("%s: another client's ref", qPrintable(c))
                << c << (c == QLatin1StringView("voice") ? QStringLiteral("canvas.board") : QStringLiteral("voice.token"))
                << true << false << false;
            QTest::addRow("%s: the link's own ref", qPrintable(c)) << c << QStringLiteral("session.create") << true << false << false;
        }
    }
    void refusals()
    {
        QFETCH(QString, client);
        QFETCH(QString, ref);
        QFETCH(bool, withId);
        QFETCH(bool, taken);
        QFETCH(bool, ends);
        Probe p = makeProbe(client);
        p.offer(true);
        const auto status = p.request();
        const QString id = p.lastId();

        QString json = QStringLiteral("{'type':'error','code':'internal','message':'The service said no.'");
        if (!ref.isEmpty())
            json += QStringLiteral(",'ref':'%1'").arg(ref);
        if (withId)
            json += QStringLiteral(",'id':'%1'").arg(id);
        json += QLatin1Char('}');
        const DaemonFrame::Error error = errorFrame(json.toUtf8().constData());

        QCOMPARE(p.refused(error.ref, error.id, error.message), taken);
        if (ends)
            QCOMPARE(status(), std::optional<QString>(QStringLiteral("The service said no.")));
        else
            QCOMPARE(status(), std::nullopt);
    }

    void lostConnectionFailsEveryWaitingRequest_data() { answerResumesTheRequestOfItsId_data(); }
    void lostConnectionFailsEveryWaitingRequest()
    {
        QFETCH(QString, client);
        Probe p = makeProbe(client);
        p.offer(true);
        const auto first = p.request();
        const auto second = p.request();
        const QString secondId = p.lastId();
        // The name is the one of the moment of the loss.
        p.wire->name = QStringLiteral("Studio Mini");
        p.loseConnection();
        QCOMPARE(first(), std::optional<QString>(QStringLiteral("Not connected to Studio Mini.")));
        QCOMPARE(second(), std::optional<QString>(QStringLiteral("Not connected to Studio Mini.")));
        // A late answer resumes nothing twice.
        p.answer(secondId);
        QCOMPARE(second(), std::optional<QString>(QStringLiteral("Not connected to Studio Mini.")));
    }

    void unansweredRequestEndsAsNoAnswer_data() { answerResumesTheRequestOfItsId_data(); }
    void unansweredRequestEndsAsNoAnswer()
    {
        QFETCH(QString, client);
        Probe p = makeProbe(client);
        p.setTimeout(20ms);
        p.offer(true);
        const auto status = p.request();
        QCOMPARE(status(), std::nullopt);
        QTRY_COMPARE(status(), std::optional<QString>(QStringLiteral("Studio did not answer.")));
    }

    void requestIds_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("canvas") << "canvas" << "c_1" << "c_2";
        QTest::newRow("publishing") << "publishing" << "pub_1" << "pub_2";
        QTest::newRow("comments") << "comments" << "cm_1" << "cm_2";
    }
    void requestIds()
    {
        QFETCH(QString, client);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Probe p = makeProbe(client);
        // Not connected at the welcome, so no refresh or listing takes a number first.
        p.wire->connected = false;
        p.offer(true);
        p.wire->connected = true;
        p.request();
        QCOMPARE(p.lastId(), first);
        p.request();
        QCOMPARE(p.lastId(), second);
    }

    void lossEndsEveryKindOfWaitingRequest_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("sentence");
        for (const QString &c : kClients)
            QTest::newRow(qPrintable(c)) << c << "Not connected to Studio Mini.";
        QTest::newRow("highlights") << "highlights" << "no picture";
    }
    void lossEndsEveryKindOfWaitingRequest()
    {
        QFETCH(QString, client);
        QFETCH(QString, sentence);
        Probe p = makeProbe(client);
        p.offer(true);
        const auto waiting = p.everyKind();
        for (const auto &status : waiting)
            QCOMPARE(status(), std::nullopt);
        p.wire->name = QStringLiteral("Studio Mini");
        p.loseConnection();
        for (const auto &status : waiting)
            QCOMPARE(status(), std::optional<QString>(sentence));
        // The connection's waits are over: another loss finds nothing to end.
        p.loseConnection();
    }

    void noAnswerNamesTheComputerAsItWasWhenAsked_data() { lossEndsEveryKindOfWaitingRequest_data(); }
    void noAnswerNamesTheComputerAsItWasWhenAsked()
    {
        QFETCH(QString, client);
        QFETCH(QString, sentence);
        Probe p = makeProbe(client);
        p.setTimeout(20ms);
        p.offer(true);
        const auto waiting = p.everyKind();
        // Renamed while the requests wait: the sentence names the computer that was asked.
        p.wire->name = QStringLiteral("Studio Mini");
        const QString noAnswer = sentence == QLatin1StringView("no picture") ? sentence : QStringLiteral("Studio did not answer.");
        for (const auto &status : waiting)
            QTRY_COMPARE(status(), std::optional<QString>(noAnswer));
    }

    void voiceTokenIdsAreUpperCaseUuids()
    {
        Probe p = makeProbe(QStringLiteral("voice"));
        p.offer(true);
        p.request();
        const QString id = p.lastId();
        QVERIFY(id.startsWith(QLatin1StringView("v_")));
        QCOMPARE(id.size(), 2 + 36);
        QCOMPARE(id.mid(2), id.mid(2).toUpper());
        QVERIFY(!QUuid::fromString(id.mid(2)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestFeatureRequests)
#include "test_feature_requests.moc"
