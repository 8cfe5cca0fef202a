#pragma once

// A hostile service in front of the stand-in, in a process of its own: it passes both ways of
// every connection through (HTTP as it comes, a WebSocket's frames whole), and on a command read
// from its standard input it turns on the newest WebSocket it passes:
//
//   pings S    pings (125 bytes, numbered) as fast as the socket takes them for S seconds, and
//              reads nothing of what the application sends meanwhile
//   pongs S    unasked pongs as fast as the socket takes them for S seconds
//   refuse     once a text of 2 KiB to 64 KiB (the marked last word) has passed, a close frame,
//              and the end of the stream
//   status     "status <connections since the refusal> <last ping> <last pong> <closed>
//              <WebSockets passed>"
//
// A flood ends with "done <frames> <bytes> <ms the sender waited on a full socket>". The
// stand-in's own frames wait while a flood runs, and go on after it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace quorvel::test {

class HostilePeer : public QObject {
public:
    // What it lets wait to be written to the application before it waits itself.
    static constexpr qint64 kAheadBytes = 1024 * 1024;

    explicit HostilePeer(quint16 target) : m_target(target)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] { step(); });
        m_commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_commands, &QSocketNotifier::activated, this, [this] { readCommands(); });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Pair {
        QTcpSocket *app = nullptr;
        QTcpSocket *up = nullptr;
        QByteArray down;       // from the stand-in, not yet passed on
        bool downFrames = false;
        bool downRaw = false;  // not a WebSocket: passed on as it comes
        QByteArray upStream;   // from the application, to find its pongs in
        bool upFrames = false;
        bool reading = true;
        bool gone = false;
    };
    enum class Flood { none, pings, pongs };

    static QByteArray serverFrame(quint8 opcode, QByteArrayView payload)
    {
        QByteArray out;
        out.append(char(0x80 | opcode));
        out.append(char(payload.size()));
        return out + payload.toByteArray();
    }

    void accept()
    {
        while (QTcpSocket *app = m_server.nextPendingConnection()) {
            auto pair = std::make_unique<Pair>();
            Pair *p = pair.get();
            p->app = app;
            p->up = new QTcpSocket(this);
            // What the stand-in sends waits in the kernel while the application is behind.
            p->up->setReadBufferSize(kAheadBytes);
            connect(app, &QTcpSocket::readyRead, this, [this, p] { pumpUp(*p); });
            connect(app, &QTcpSocket::bytesWritten, this, [this, p] { pumpDown(*p); step(); });
            connect(app, &QTcpSocket::disconnected, this, [this, p] { end(*p); });
            connect(p->up, &QTcpSocket::readyRead, this, [this, p] { pumpDown(*p); });
            connect(p->up, &QTcpSocket::connected, this, [this, p] { pumpUp(*p); });
            connect(p->up, &QTcpSocket::disconnected, this, [this, p] { end(*p); });
            p->up->connectToHost(QHostAddress::LocalHost, m_target);
            if (m_refused)
                ++m_afterRefusal;
            m_pairs.push_back(std::move(pair));
        }
    }

    void end(Pair &p)
    {
        if (p.gone)
            return;
        p.gone = true;
        if (&p == m_flooded)
            m_flooded = nullptr;
        p.app->disconnectFromHost();
        p.up->disconnectFromHost();
    }

    void pumpUp(Pair &p)
    {
        if (!p.reading || p.gone || p.up->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray bytes = p.app->readAll();
        if (bytes.isEmpty())
            return;
        p.up->write(bytes);
        p.upStream += bytes;
        if (!p.upFrames) {
            const qsizetype end = p.upStream.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            p.upStream.remove(0, end + 4);
            p.upFrames = true;
        }
        // The application's frames are masked: its pongs' payloads are read through the mask.
        qsizetype at = 0;
        while (at + 2 <= p.upStream.size()) {
            const int opcode = uchar(p.upStream[at]) & 0x0F;
            qint64 length = uchar(p.upStream[at + 1]) & 0x7F;
            qsizetype head = 2;
            if (length == 126) {
                if (at + 4 > p.upStream.size())
                    break;
                length = qFromBigEndian<quint16>(p.upStream.constData() + at + 2);
                head += 2;
            } else if (length == 127) {
                if (at + 10 > p.upStream.size())
                    break;
                length = qint64(qFromBigEndian<quint64>(p.upStream.constData() + at + 2));
                head += 8;
            }
            if (at + head + 4 + length > p.upStream.size())
                break;
            if (opcode == 0xA) {
                const QByteArray key = p.upStream.mid(at + head, 4);
                QByteArray payload = p.upStream.mid(at + head + 4, qsizetype(length));
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = char(payload[i] ^ key[i & 3]);
                m_lastPong = payload;
            }
            at += head + 4 + qsizetype(length);
        }
        p.upStream.remove(0, at);
    }

    void pumpDown(Pair &p)
    {
        if (p.gone || (m_flood != Flood::none && &p == m_flooded))
            return;
        while (p.app->bytesToWrite() < kAheadBytes && !p.gone) {
            const QByteArray bytes = p.up->read(256 * 1024);
            if (bytes.isEmpty() && p.down.isEmpty())
                return;
            p.down += bytes;
            if (p.downRaw) {
                p.app->write(std::exchange(p.down, {}));
                continue;
            }
            if (!p.downFrames) {
                if (p.down.size() < 12)
                    return;
                if (!p.down.startsWith("HTTP/1.1 101")) {
                    p.downRaw = true;
                    continue;
                }
                const qsizetype end = p.down.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                p.app->write(p.down.left(end + 4));
                p.down.remove(0, end + 4);
                p.downFrames = true;
                m_newest = &p;
                ++m_webSockets;
            }
            // Whole frames only, so that what is put between them lands between frames.
            qsizetype at = 0;
            while (at + 2 <= p.down.size()) {
                const int opcode = uchar(p.down[at]) & 0x0F;
                qint64 length = uchar(p.down[at + 1]) & 0x7F;
                qsizetype head = 2;
                if (length == 126) {
                    if (at + 4 > p.down.size())
                        break;
                    length = qFromBigEndian<quint16>(p.down.constData() + at + 2);
                    head += 2;
                } else if (length == 127) {
                    if (at + 10 > p.down.size())
                        break;
                    length = qint64(qFromBigEndian<quint64>(p.down.constData() + at + 2));
                    head += 8;
                }
                if (at + head + length > p.down.size())
                    break;
                p.app->write(p.down.constData() + at, head + qsizetype(length));
                at += head + qsizetype(length);
                if (m_refuse && &p == m_newest && opcode == 0x1 && length >= 2048 && length <= 65536) {
                    // The last word has gone: a close, and the end of the stream behind it.
                    QByteArray reason(2, Qt::Uninitialized);
                    qToBigEndian(quint16(1008), reason.data());
                    p.app->write(serverFrame(0x8, reason + "refused"));
                    p.app->disconnectFromHost();
                    p.up->abort();
                    p.gone = true;
                    m_refuse = false;
                    m_refused = true;
                    return;
                }
            }
            p.down.remove(0, at);
            if (bytes.isEmpty())
                return;
        }
    }

    void step()
    {
        if (m_flood == Flood::none)
            return;
        Pair *p = m_flooded;
        if (!p || p->gone || m_clock.elapsed() >= m_deadlineMs) {
            finishFlood();
            return;
        }
        QTcpSocket *s = p->app;
        while (s->bytesToWrite() < kAheadBytes && m_clock.elapsed() < m_deadlineMs) {
            QByteArray batch;
            for (int i = 0; i < 256; ++i) {
                QByteArray payload;
                if (m_flood == Flood::pings) {
                    payload = QByteArray::number(m_frames).rightJustified(16, '0') + QByteArray(109, 'p');
                    m_lastPing = payload;
                } else {
                    payload = QByteArray(125, 'q');
                }
                batch += serverFrame(m_flood == Flood::pings ? 0x9 : 0xA, payload);
                ++m_frames;
            }
            s->write(batch);
            m_bytes += batch.size();
        }
        const bool full = s->bytesToWrite() >= kAheadBytes;
        if (full && !m_fullSince.isValid())
            m_fullSince.start();
        else if (!full && m_fullSince.isValid()) {
            m_waitedMs += m_fullSince.elapsed();
            m_fullSince.invalidate();
        }
    }

    void finishFlood()
    {
        if (m_fullSince.isValid()) {
            m_waitedMs += m_fullSince.elapsed();
            m_fullSince.invalidate();
        }
        m_flood = Flood::none;
        m_tick.stop();
        std::printf("done %lld %lld %lld\n", m_frames, m_bytes, m_waitedMs);
        std::fflush(stdout);
        if (Pair *p = std::exchange(m_flooded, nullptr)) {
            p->reading = true;
            p->app->setReadBufferSize(0);
            pumpUp(*p);
            pumpDown(*p);
        }
    }

    void readCommands()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test has gone: so does its peer.
            m_commands->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_input += QByteArray(buffer, qsizetype(n));
        qsizetype end;
        while ((end = m_input.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = m_input.left(end).trimmed().split(' ');
            m_input.remove(0, end + 1);
            command(words);
        }
    }

    void command(const QList<QByteArray> &words)
    {
        const QByteArray &verb = words.value(0);
        if ((verb == "pings" || verb == "pongs") && m_newest && !m_newest->gone) {
            m_flood = verb == "pings" ? Flood::pings : Flood::pongs;
            m_flooded = m_newest;
            m_frames = m_bytes = m_waitedMs = 0;
            m_deadlineMs = qint64(words.value(1).toDouble() * 1000);
            if (m_flood == Flood::pings) {
                // Nothing of what the application sends is read: a small buffer, then TCP.
                m_flooded->reading = false;
                m_flooded->app->setReadBufferSize(16 * 1024);
            }
            m_clock.start();
            m_tick.start();
            step();
        } else if (verb == "refuse") {
            m_refuse = true;
            std::printf("armed\n");
        } else if (verb == "status") {
            std::printf("status %d %s %s %d %d\n", m_afterRefusal, m_lastPing.isEmpty() ? "-" : m_lastPing.left(16).constData(),
                        m_lastPong.isEmpty() ? "-" : m_lastPong.left(16).constData(), m_refused ? 1 : 0, m_webSockets);
        } else {
            std::printf("unknown\n");
        }
        std::fflush(stdout);
    }

    quint16 m_target;
    QTcpServer m_server;
    QTimer m_tick;
    QSocketNotifier *m_commands = nullptr;
    QByteArray m_input;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    Pair *m_newest = nullptr;   // the newest WebSocket passed through
    Pair *m_flooded = nullptr;  // the one a flood runs on
    Flood m_flood = Flood::none;
    QElapsedTimer m_clock;
    QElapsedTimer m_fullSince;
    qint64 m_deadlineMs = 0;
    qint64 m_frames = 0;
    qint64 m_bytes = 0;
    qint64 m_waitedMs = 0;
    QByteArray m_lastPing;
    QByteArray m_lastPong;
    bool m_refuse = false;
    bool m_refused = false;
    int m_afterRefusal = 0;
    int m_webSockets = 0;
};

} // namespace quorvel::test
