// A terminal's output from the socket to the view's picture under the thread sanitizer: a
// loopback service on a thread of its own floods three terminals with term.output frames
// while the window's thread types into them, resizes them and paints them as a window does.
// The connection reads and decodes on its reader, the link's term streams hand the output to
// real terminal views, which parse it on the parser pool and take their pictures on their
// frame ticks. Midway the service ends one terminal and the window closes another; at the end
// the window closes the rest and the connection.
//
//   tsan_terminal_path [SECONDS]

#include "Connection/DaemonConnection.h"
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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;

// Reports inside Qt alone, which is not instrumented: no frame of these is ever our code's.
extern "C" const char *__tsan_default_suppressions()
{
    // A thread pool's wait condition, destroyed after its thread left the wait: the order is
    // Qt's own (its mutexes are futexes the sanitizer does not see), both sides in libQt6Core.
    return "race:QWaitCondition::\n";
}

namespace {

const QStringList kSessions = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
// Ended by the service midway, and closed by the window midway.
const QString kEndedByService = QStringLiteral("s2");
const QString kClosedByWindow = QStringLiteral("s3");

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
    std::atomic<int> opens {0};
    std::atomic<qint64> inputBytes {0};
    std::atomic<int> resizes {0};
    std::atomic<int> closes {0};
    std::atomic<qint64> outputFrames {0};
};

// The service: a WebSocket server on its own thread and event loop, which welcomes the hello,
// answers pings and floods each opened terminal with term.output frames while the socket takes
// them (what it has not written yet stays under a bound, so the client's holding back holds the
// service back too). Midway it ends one terminal with term.closed.
class Service {
public:
    Service(Seen &seen, double seconds) : m_seen(seen), m_seconds(seconds), m_thread([this] { run(); })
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

private:
    struct Peer {
        QWebSocket *socket;
        std::map<QString, bool> open; // the terminals it streams, and whether they still do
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
            QObject::connect(p->socket, &QWebSocket::textMessageReceived, p->socket, [this, p](const QString &text) {
                hear(*p, QJsonDocument::fromJson(text.toUtf8()).object());
            });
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
                        peer->socket->sendTextMessage(QStringLiteral("{\"type\":\"term.closed\",\"sessionId\":\"%1\",\"reason\":\"exited\"}").arg(session));
                        open = false;
                        continue;
                    }
                    // Only while the socket takes them: the rest waits for the client to read.
                    for (int i = 0; i < 4 && peer->socket->bytesToWrite() < 512 * 1024; ++i) {
                        const QByteArray b64 = chunk(rng).toBase64();
                        // Now and then a frame the decoder's quick path leaves to the full one.
                        const QString frame = ++seq % 7 == 0
                            ? QStringLiteral("{\"type\":\"term.output\",\"sessionId\":\"%1\",\"data\":\"%2\",\"seq\":%3}").arg(session, QString::fromLatin1(b64)).arg(seq)
                            : QStringLiteral("{\"type\":\"term.output\",\"sessionId\":\"%1\",\"data\":\"%2\",\"reset\":%3}")
                                  .arg(session, QString::fromLatin1(b64), seq % 97 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
                        peer->socket->sendTextMessage(frame);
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

    void hear(Peer &peer, const QJsonObject &o)
    {
        const QString type = o.value(QLatin1String("type")).toString();
        const QString session = o.value(QLatin1String("sessionId")).toString();
        if (type == QLatin1String("hello")) {
            m_seen.hellos.fetch_add(1);
            peer.socket->sendTextMessage(QStringLiteral(
                "{\"type\":\"welcome\",\"protocol\":1,\"daemon\":{\"id\":\"tsan\",\"name\":\"Loopback\",\"version\":\"0.1.10\"}}"));
        } else if (type == QLatin1String("ping")) {
            peer.socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\",\"t\":%1}").arg(o.value(QLatin1String("t")).toDouble()));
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
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_port {0};
    std::thread m_thread; // last: it starts once the rest is made
};

// One live terminal: its view, its registration with the streams, and what reached it.
struct Live {
    QString session;
    std::unique_ptr<TerminalView> view;
    QUuid token;
    qint64 received = 0;
    qint64 parsedSignals = 0;
    bool endedByService = false;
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

    DaemonConnection connection({ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), service.port()}, std::nullopt)},
                                QStringLiteral("tsan-token"),
                                ClientInfo {QStringLiteral("Quorvel for Linux"), QStringLiteral("linux"), QStringLiteral("0.0.0-test")});
    TermStreams streams({
        .send = [&connection](const ClientFrame &frame) { connection.send(frame); },
        .isConnected = [&connection] { return connection.state().kind == DaemonConnection::State::Kind::connected; },
        .hasConnection = [] { return true; },
    });

    std::map<QString, std::unique_ptr<Live>> lives;
    for (const QString &session : kSessions) {
        auto live = std::make_unique<Live>();
        live->session = session;
        live->view = std::make_unique<TerminalView>();
        live->view->setParsesAway(true);
        live->view->resize(560, 360);
        live->view->show();
        Live *l = live.get();
        QObject::connect(l->view.get(), &TerminalView::typed, l->view.get(), [&streams, l](const QByteArray &bytes) {
            streams.sendInput(l->session, bytes);
        });
        QObject::connect(l->view.get(), &TerminalView::sizeChanged, l->view.get(), [&streams, l](int cols, int rows) {
            streams.resize(l->session, cols, rows);
        });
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
        };
        l->token = streams.registerStream(session, std::move(sink), l->view->columns(), l->view->rowCount());
        lives.emplace(session, std::move(live));
    }

    // The link's part: the welcome opens the registered streams, output and ends go to them,
    // and what the views hold unparsed holds the connection's reading back.
    QObject::connect(&connection, &DaemonConnection::frameReceived, &connection, [&streams](const DaemonFrame &frame) {
        if (frame.is<DaemonFrame::Welcome>())
            streams.reopen(true);
        else if (const auto *out = frame.as<DaemonFrame::TermOutput>())
            streams.deliverOutput(out->sessionId, out->data, out->reset);
        else if (const auto *closed = frame.as<DaemonFrame::TermClosed>())
            streams.deliverClosed(closed->sessionId, closed->reason);
    });
    QObject::connect(&connection, &DaemonConnection::stateChanged, &connection, [&streams](const DaemonConnection::State &state) {
        if (state.kind != DaemonConnection::State::Kind::connected)
            streams.clearQueue();
    });
    QTimer held;
    QObject::connect(&held, &QTimer::timeout, &connection, [&] {
        qint64 bytes = 0;
        for (const auto &[session, live] : lives)
            if (live->view)
                bytes += live->view->unparsedBytes();
        connection.setHeldByOwner(bytes);
    });
    held.start(5);
    connection.start();

    // The person: keys into the terminals, now and then a new size, a look at a row or back
    // into the scrollback, as the window's own events would.
    std::mt19937 rng(5);
    QTimer person;
    qint64 keys = 0, resizes = 0;
    QObject::connect(&person, &QTimer::timeout, &connection, [&] {
        for (const auto &[session, live] : lives) {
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
    });
    person.start(10);

    const bool welcomed = waitFor([&] { return seen.opens.load() >= int(kSessions.size()); }, 20000);
    QElapsedTimer running;
    running.start();
    bool closedOne = false;
    waitFor([&] {
        if (!closedOne && running.elapsed() > qint64(seconds * 500)) {
            // The window closes one terminal while its output still comes and is parsed.
            Live &l = *lives.at(kClosedByWindow);
            streams.close(l.session, l.token);
            l.view.reset();
            closedOne = true;
        }
        return running.elapsed() > qint64(seconds * 1000);
    }, int(seconds * 1000) + 1000);
    person.stop();
    held.stop();

    // The rest goes: the streams, the views (while their output is parsed), the connection.
    std::map<QString, qint64> received, parsedSignals;
    std::map<QString, bool> ended;
    for (auto &[session, live] : lives) {
        received[session] = live->received;
        parsedSignals[session] = live->parsedSignals;
        ended[session] = live->endedByService;
        if (live->view) {
            streams.close(session, live->token);
            live->view.reset();
        }
    }
    bool finished = false;
    QObject::connect(&connection, &DaemonConnection::finished, &connection, [&finished] { finished = true; });
    connection.close();
    waitFor([&] { return finished; }, 10000);

    std::printf("frames sent %lld; received", (long long)seen.outputFrames.load());
    for (const auto &[session, bytes] : received)
        std::printf(" %s %lld bytes (%lld parsed signals)", qPrintable(session), (long long)bytes, (long long)parsedSignals[session]);
    std::printf("; keys %lld (%lld bytes reached the service), resizes %lld (%d reached it), closes %d, backlog peak %lld\n",
                (long long)keys, (long long)seen.inputBytes.load(), (long long)resizes, seen.resizes.load(), seen.closes.load(),
                (long long)connection.backlogPeak());

    bool ok = welcomed && finished;
    for (const QString &session : kSessions)
        ok = ok && received[session] > 0 && parsedSignals[session] > 0;
    ok = ok && ended[kEndedByService] && !ended[kClosedByWindow] && seen.inputBytes.load() > 0 && seen.closes.load() >= 1;
    if (!ok) {
        std::fprintf(stderr, "the path did not run as driven (welcomed %d, finished %d)\n", int(welcomed), int(finished));
        return 1;
    }
    return 0;
}
