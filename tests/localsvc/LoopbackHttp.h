/*
 * Gathers the bytes of each connection until one whole request is there, records it, then writes
 * the answer registered for its method and path and closes. A test listens first, registers
 * answers, points the code under test at port() and reads requests() afterwards. All of it runs on
 * Qt signals, so the test's event loop must turn while it waits.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that gives fixed answers per method and path, for the
// answers the stand-in service does not produce (odd statuses, bodies that do not decode,
// silence). It records every request it reads.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvel::test {

class LoopbackHttp : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Read the request and never answer.
        bool silent = false;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    LoopbackHttp()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // By default the listening server owns its connections. Reparented, a socket lives
                // until it disconnects or this object goes.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    // Frees the port, after which port() gives 0, so a test that wants a refusing port reads the
    // number first.
    void close() { m_server.close(); }

    void answer(const QByteArray &method, const QByteArray &path, Answer a) { m_answers[method + ' ' + path] = std::move(a); }
    void answer(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body = {})
    {
        answer(method, path, Answer {status, body, false});
    }

    const QList<Request> &requests() const { return m_requests; }

private:
    void read(QTcpSocket *s)
    {
        // A request may arrive in pieces, so bytes are kept per socket between signals.
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's length: with headers ending at 80 and a length of 13, 97 bytes
        // must be there.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        // `buffer` refers into this hash, so the body is copied out before the entry goes.
        m_buffers.remove(s);
        m_requests.append(r);

        const auto it = m_answers.constFind(r.method + ' ' + r.path);
        // An unregistered request is still recorded, and gets a 404.
        const Answer a = it != m_answers.constEnd() ? *it : Answer {404, "{}", false};
        if (a.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Answer\r\n";
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += a.body;
        s->write(out);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace quorvel::test
