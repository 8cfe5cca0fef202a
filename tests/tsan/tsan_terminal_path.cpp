// A terminal's output from the socket to the view's picture under the thread sanitizer: a
// loopback service on a thread of its own floods five terminals with term.output frames over
// two links, one plain and one sealed, while the window's thread types into them, resizes them
// and paints them as a window does. Each connection reads (and opens) and decodes on its
// reader, which feeds each batch's output straight into the parsers of the real terminal views
// the link's term streams route there (the views parse it on the parser pool, hear of each batch
// on the window's thread and take their pictures on their frame ticks). Midway the service ends one
// terminal and the window closes one of each link; at the end the window closes the rest and
// the connections.
//
//   tsan_terminal_path [SECONDS]

#include "Connection/Crypto.h"
#include "Connection/DaemonConnection.h"
#include "Connection/E2ESession.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/TermQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace quorvel;

// Reports inside Qt alone, which is not instrumented: no frame of these is ever our code's.
extern "C" const char *__tsan_default_suppressions()
{
    // A thread pool's wait condition, destroyed as the pool goes after its thread woke it: the
    // order is Qt's own (its mutexes are futexes the sanitizer does not see), both sides in
    // libQt6Core.
    return "race:QWaitCondition::\n";
}

namespace {

// The terminals of the plain link and of the sealed one.
const QStringList kPlainSessions = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
const QStringList kSealedSessions = {QStringLiteral("s4"), QStringLiteral("s5")};
// Ended by the service midway, and closed by the window midway.
const QString kEndedByService = QStringLiteral("s2");
const QStringList kClosedByWindow = {QStringLiteral("s3"), QStringLiteral("s5")};

// Output of many kinds, as a shell and its programs write it.
QByteArray chunk(std::mt19937 &rng)
{
    static const char *const pieces[] = {
        "\x1b[31mred\x1b[0m ", "\x1b[38;2;10;200;30mrgb\x1b[48;5;200m bg\x1b[0m", "plain text that runs on ",
        "\r\n", "\r\n", "\r\n", "\x1b[2J\x1b[H", "\xe6\x97\xa5\xe6\x9c\xac", "e\xcc\x81", "\x1b[5;10H", "\x1b[?1049h",
        "\x1b[?1049l", "\x1b]2;title\x07", "\x07", "\x1b[6n", "\x1b[c", "\x1b[10S", "\x1b[3L", "\x1b[4M",
        "\x1b[1;4;7mattrs\x1b[m", "\t|", "\x1b[K", "\x1b[?25l", "\x1b[?25h", "x\x1b[300b", "\x1b#8",
    };
    QByteArray out;
    const int n = int(rng() % 48) + 1;
    for (int i = 0; i < n; ++i)
        out += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    if (rng() % 6 == 0)
        for (int i = 0; i < 100; ++i)
            out += "line " + QByteArray::number(quint32(rng() % 100000)) + "\r\n";
    return out;
}

// What the service saw, read by the window's thread once the service's thread has ended.
struct Seen {
    std::atomic<int> hellos {0};
    std::atomic<int> sealedHellos {0};
    std::atomic<int> opens {0};
    std::atomic<qint64> inputBytes {0};
    std::atomic<int> resizes {0};
    std::atomic<int> closes {0};
    std::atomic<qint64> outputFrames {0};
};

// The service: a WebSocket server on its own thread and event loop, which welcomes the hello,
// answers pings and floods each opened terminal with term.output frames while the socket takes
// them (what it has not written yet stays under a bound, so the client's holding back holds the
// service back too). A client that begins with the sealed channel's hello is answered as the
// service answers it, and every later text both ways is sealed. Midway it ends one terminal
// with term.closed.
class Service {
public:
    Service(Seen &seen, double seconds)
        : m_seen(seen)
        , m_seconds(seconds)
        , m_staticKey(crypto::x25519GeneratePrivateKey())
        , m_staticPublic(*crypto::x25519PublicKey(m_staticKey))
        , m_thread([this] { run(); })
    {
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    ~Service()
    {
        m_stop.store(true);
        m_thread.join();
    }
    quint16 port() const { return quint16(m_port.load()); }
    QString publicKey() const { return QString::fromLatin1(m_staticPublic.toBase64()); }

private:
    struct Peer {
        QWebSocket *socket;
        bool first = true;
        std::optional<E2ESession> sealed;
        std::map<QString, bool> open; // the terminals it streams, and whether they still do

        void send(const QString &json)
        {
            if (!sealed) {
                socket->sendTextMessage(json);
                return;
            }
            auto text = sealed->seal(json);
            if (const auto *t = std::get_if<QString>(&text))
                socket->sendTextMessage(*t);
        }
    };

    void run()
    {
        QEventLoop loop;
        QWebSocketServer server(QStringLiteral("tsan"), QWebSocketServer::NonSecureMode);
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "the service does not listen\n");
            std::exit(2);
        }
        std::vector<std::unique_ptr<Peer>> peers;
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            auto peer = std::make_unique<Peer>();
            peer->socket = server.nextPendingConnection();
            peer->socket->setParent(&server);
            Peer *p = peer.get();
            QObject::connect(p->socket, &QWebSocket::textMessageReceived, p->socket, [this, p](const QString &text) { hear(*p, text); });
            peers.push_back(std::move(peer));
        });
        std::mt19937 rng(11);
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        qint64 seq = 0;
        QTimer flood;
        QObject::connect(&flood, &QTimer::timeout, &server, [&] {
            if (m_stop.load()) {
                loop.quit();
                return;
            }
            const bool endNow = !ended && clock.elapsed() > qint64(m_seconds * 500);
            for (auto &peer : peers) {
                for (auto &[session, open] : peer->open) {
                    if (!open)
                        continue;
                    if (endNow && session == kEndedByService) {
                        peer->send(QStringLiteral("{\"type\":\"term.closed\",\"sessionId\":\"%1\",\"reason\":\"exited\"}").arg(session));
                        open = false;
                        continue;
                    }
                    // Only while the socket takes them: the rest waits for the client to read.
                    for (int i = 0; i < 3 && peer->socket->bytesToWrite() < 512 * 1024; ++i) {
                        const QByteArray b64 = chunk(rng).toBase64();
                        // Now and then a frame the decoder's quick path leaves to the full one.
                        const QString frame = ++seq % 7 == 0
                            ? QStringLiteral("{\"type\":\"term.output\",\"sessionId\":\"%1\",\"data\":\"%2\",\"seq\":%3}").arg(session, QString::fromLatin1(b64)).arg(seq)
                            : QStringLiteral("{\"type\":\"term.output\",\"sessionId\":\"%1\",\"data\":\"%2\",\"reset\":%3}")
                                  .arg(session, QString::fromLatin1(b64), seq % 97 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
                        peer->send(frame);
                        m_seen.outputFrames.fetch_add(1);
                    }
                }
            }
            ended = ended || endNow;
        });
        flood.start(1);
        m_port.store(server.serverPort());
        loop.exec();
        for (auto &peer : peers)
            peer->socket->abort();
    }

    // The service's half of the sealed channel: the same two agreements from its own keys, and
    // the derived keys the other way round.
    bool answerSealedHello(Peer &peer, const QJsonObject &hello)
    {
        const QByteArray theirs = QByteArray::fromBase64(hello.value(QLatin1String("e")).toString().toLatin1());
        const QByteArray ephemeral = crypto::x25519GeneratePrivateKey();
        const auto ephemeralPublic = crypto::x25519PublicKey(ephemeral);
        const auto withStatic = crypto::x25519(m_staticKey, theirs);
        const auto withEphemeral = crypto::x25519(ephemeral, theirs);
        if (!ephemeralPublic || !withStatic || !withEphemeral)
            return false;
        const auto keys = crypto::hkdfSha256(*withStatic + *withEphemeral, theirs + m_staticPublic + *ephemeralPublic,
                                             QByteArrayView(kE2EInfoLabel, qsizetype(qstrlen(kE2EInfoLabel))), 64);
        if (!keys)
            return false;
        peer.socket->sendTextMessage(QStringLiteral("{\"e2e\":1,\"e\":\"%1\"}").arg(QString::fromLatin1(ephemeralPublic->toBase64())));
        peer.sealed = E2ESession(keys->sliced(32, 32), keys->first(32));
        m_seen.sealedHellos.fetch_add(1);
        return true;
    }

    void hear(Peer &peer, const QString &text)
    {
        QJsonObject o;
        if (std::exchange(peer.first, false)) {
            o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QLatin1String("e2e"))) {
                if (!answerSealedHello(peer, o))
                    peer.socket->abort();
                return;
            }
        } else if (peer.sealed) {
            auto opened = peer.sealed->open(text);
            if (!std::holds_alternative<QString>(opened)) {
                peer.socket->abort();
                return;
            }
            o = QJsonDocument::fromJson(std::get<QString>(opened).toUtf8()).object();
        } else {
            o = QJsonDocument::fromJson(text.toUtf8()).object();
        }
        const QString type = o.value(QLatin1String("type")).toString();
        const QString session = o.value(QLatin1String("sessionId")).toString();
        if (type == QLatin1String("hello")) {
            m_seen.hellos.fetch_add(1);
            peer.send(QStringLiteral("{\"type\":\"welcome\",\"protocol\":1,\"daemon\":{\"id\":\"tsan\",\"name\":\"Loopback\",\"version\":\"0.1.10\"}}"));
        } else if (type == QLatin1String("ping")) {
            peer.send(QStringLiteral("{\"type\":\"pong\",\"t\":%1}").arg(o.value(QLatin1String("t")).toDouble()));
        } else if (type == QLatin1String("term.open")) {
            m_seen.opens.fetch_add(1);
            peer.open[session] = true;
        } else if (type == QLatin1String("term.input")) {
            m_seen.inputBytes.fetch_add(QByteArray::fromBase64(o.value(QLatin1String("data")).toString().toLatin1()).size());
        } else if (type == QLatin1String("term.resize")) {
            m_seen.resizes.fetch_add(1);
        } else if (type == QLatin1String("term.close")) {
            m_seen.closes.fetch_add(1);
            peer.open[session] = false;
        }
    }

    Seen &m_seen;
    const double m_seconds;
    const QByteArray m_staticKey;
    const QByteArray m_staticPublic;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_port {0};
    std::thread m_thread; // last: it starts once the rest is made
};

// One live terminal: its view, its registration with the streams, and what reached it.
struct Live {
    QString session;
    std::unique_ptr<TerminalView> view;
    QUuid token;
    // Bytes that came on the window's thread, and batches the reader fed the parser itself.
    qint64 received = 0;
    qint64 fedBatches = 0;
    qint64 parsedSignals = 0;
    bool endedByService = false;
};

// One link to the service as the application's link is made: a connection, its term streams
// (opened at each welcome, given the output and ends), and the live terminals it streams, whose
// unparsed bytes hold the connection's reading back.
struct Link {
    std::unique_ptr<DaemonConnection> connection;
    std::unique_ptr<TermStreams> streams;
    std::map<QString, std::unique_ptr<Live>> lives;
    bool finished = false;

    Link(ConnectionRoute route, const QStringList &sessions)
    {
        connection = std::make_unique<DaemonConnection>(
            std::vector<ConnectionRoute> {std::move(route)}, QStringLiteral("tsan-token"),
            ClientInfo {QStringLiteral("Quorvel for Linux"), QStringLiteral("linux"), QStringLiteral("0.0.0-test")});
        DaemonConnection *c = connection.get();
        streams = std::make_unique<TermStreams>(TermStreams::Hooks {
            .send = [c](const ClientFrame &frame) { c->send(frame); },
            .isConnected = [c] { return c->state().kind == DaemonConnection::State::Kind::connected; },
            .hasConnection = [] { return true; },
        });
        TermStreams *s = streams.get();
        for (const QString &session : sessions) {
            auto live = std::make_unique<Live>();
            live->session = session;
            live->view = std::make_unique<TerminalView>();
            live->view->setParsesAway(true);
            live->view->resize(520, 340);
            live->view->show();
            Live *l = live.get();
            QObject::connect(l->view.get(), &TerminalView::typed, l->view.get(), [s, l](const QByteArray &bytes) { s->sendInput(l->session, bytes); });
            QObject::connect(l->view.get(), &TerminalView::sizeChanged, l->view.get(), [s, l](int cols, int rows) { s->resize(l->session, cols, rows); });
            QObject::connect(l->view.get(), &TerminalView::parsed, l->view.get(), [l] { ++l->parsedSignals; });
            // As a live terminal takes its stream's output.
            TermSink sink {
                .output = [l](const QByteArray &data, bool reset) {
                    if (!l->view)
                        return;
                    QByteArray bytes = data;
                    if (reset) {
                        l->view->resetTerminal();
                        l->view->redrawAll();
                        if (bytes.startsWith("\x1b" "c"))
                            bytes.remove(0, 2);
                    }
                    l->received += bytes.size();
                    l->view->feed(bytes);
                },
                .closed = [l](const QString &) { l->endedByService = true; },
                // As a live terminal is fed on the connection's reader: told once a batch.
                .parser = l->view->parsedTerminal(),
                .fed = [l](bool reset) {
                    if (!l->view)
                        return;
                    if (reset)
                        l->view->terminalWasReset();
                    ++l->fedBatches;
                },
            };
            l->token = s->registerStream(session, std::move(sink), l->view->columns(), l->view->rowCount());
            lives.emplace(session, std::move(live));
        }
        c->setOutputRoute(s->routes());
        QObject::connect(c, &DaemonConnection::outputRouted, c, [s](const QString &sessionId, const QUuid &token, bool reset, int) {
            s->deliverFed(sessionId, token, reset);
        });
        QObject::connect(c, &DaemonConnection::frameReceived, c, [s](const DaemonFrame &frame) {
            if (frame.is<DaemonFrame::Welcome>())
                s->reopen(true);
            else if (const auto *out = frame.as<DaemonFrame::TermOutput>())
                s->deliverOutput(out->sessionId, out->data, out->reset);
            else if (const auto *closed = frame.as<DaemonFrame::TermClosed>())
                s->deliverClosed(closed->sessionId, closed->reason);
        });
        QObject::connect(c, &DaemonConnection::stateChanged, c, [s](const DaemonConnection::State &state) {
            if (state.kind != DaemonConnection::State::Kind::connected)
                s->clearQueue();
        });
        QObject::connect(c, &DaemonConnection::finished, c, [this] { finished = true; });
    }

    void reportHeld()
    {
        qint64 bytes = 0;
        for (const auto &[session, live] : lives)
            if (live->view)
                bytes += live->view->unparsedBytes();
        connection->setHeldByOwner(bytes);
    }

    void closeTerminal(Live &l)
    {
        if (!l.view)
            return;
        streams->close(l.session, l.token);
        l.view.reset();
    }
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    QApplication app(argc, argv);

    Seen seen;
    Service service(seen, seconds);
    const Endpoint endpoint {QStringLiteral("127.0.0.1"), service.port()};
    std::vector<std::unique_ptr<Link>> links;
    links.push_back(std::make_unique<Link>(ConnectionRoute::lan(endpoint, std::nullopt), kPlainSessions));
    links.push_back(std::make_unique<Link>(ConnectionRoute::lan(endpoint, service.publicKey()), kSealedSessions));

    QTimer held;
    QObject::connect(&held, &QTimer::timeout, &held, [&] {
        for (auto &link : links)
            link->reportHeld();
    });
    held.start(5);
    for (auto &link : links)
        link->connection->start();

    // The person: keys into the terminals, now and then a new size, a look at a row or back
    // into the scrollback, as the window's own events would.
    std::mt19937 rng(5);
    QTimer person;
    qint64 keys = 0, resizes = 0;
    QObject::connect(&person, &QTimer::timeout, &person, [&] {
        for (auto &link : links) {
            for (const auto &[session, live] : link->lives) {
                if (!live->view)
                    continue;
                TerminalView *view = live->view.get();
                const char c = char('a' + rng() % 26);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QLatin1Char(c)));
                QCoreApplication::sendEvent(view, &press);
                ++keys;
                if (rng() % 8 == 0) {
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                    QCoreApplication::sendEvent(view, &enter);
                }
                switch (rng() % 24) {
                case 0:
                    view->resize(400 + int(rng() % 400), 240 + int(rng() % 300));
                    ++resizes;
                    break;
                case 1:
                    view->scrollBy(int(rng() % 20));
                    break;
                case 2:
                    view->scrollToBottom();
                    break;
                case 3:
                    (void)view->rowText(int(rng() % 10));
                    (void)view->cursorPosition();
                    break;
                default:
                    break;
                }
            }
        }
    });
    person.start(10);

    const int sessions = int(kPlainSessions.size() + kSealedSessions.size());
    const bool welcomed = waitFor([&] { return seen.opens.load() >= sessions; }, 20000);
    QElapsedTimer running;
    running.start();
    bool closedSome = false;
    waitFor([&] {
        if (!closedSome && running.elapsed() > qint64(seconds * 500)) {
            // The window closes a terminal of each link while its output still comes and is parsed.
            for (auto &link : links)
                for (auto &[session, live] : link->lives)
                    if (kClosedByWindow.contains(session))
                        link->closeTerminal(*live);
            closedSome = true;
        }
        return running.elapsed() > qint64(seconds * 1000);
    }, int(seconds * 1000) + 1000);
    person.stop();
    held.stop();

    // The rest goes: the streams, the views (while their output is parsed), the connections.
    std::map<QString, const Live *> all;
    for (auto &link : links) {
        for (auto &[session, live] : link->lives) {
            link->closeTerminal(*live);
            all[session] = live.get();
        }
        link->connection->close();
    }
    const bool finished = waitFor([&] { return std::all_of(links.begin(), links.end(), [](const auto &l) { return l->finished; }); }, 10000);

    std::printf("frames sent %lld; received", (long long)seen.outputFrames.load());
    for (const auto &[session, live] : all)
        std::printf(" %s %lld batches fed on the reader, %lld bytes on the window's thread (%lld parsed signals)", qPrintable(session),
                    (long long)live->fedBatches, (long long)live->received, (long long)live->parsedSignals);
    std::printf("; keys %lld (%lld bytes reached the service), resizes %lld (%d reached it), closes %d, hellos %d (%d sealed)\n",
                (long long)keys, (long long)seen.inputBytes.load(), (long long)resizes, seen.resizes.load(), seen.closes.load(),
                seen.hellos.load(), seen.sealedHellos.load());

    bool ok = welcomed && finished && seen.hellos.load() == 2 && seen.sealedHellos.load() == 1 && seen.inputBytes.load() > 0
        && seen.closes.load() >= int(kClosedByWindow.size());
    for (const auto &[session, live] : all)
        ok = ok && live->fedBatches > 0 && live->parsedSignals > 0 && live->endedByService == (session == kEndedByService);
    if (!ok) {
        std::fprintf(stderr, "the path did not run as driven (welcomed %d, finished %d)\n", int(welcomed), int(finished));
        return 1;
    }
    return 0;
}
