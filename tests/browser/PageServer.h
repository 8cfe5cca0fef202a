/*
 * Pages are stored by path, and a request runs from newConnection through readyRead to answer(),
 * which gathers bytes per socket, replies once and hangs up. All of it is driven by Qt signals, so
 * requests are answered only while the server's thread runs its event loop.
 */
#pragma once

// A loopback HTTP server of the test's own: it answers GET of the paths it was given with
// their HTML, and 404 otherwise. Each page it serves is counted.

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvel::test {

class PageServer : public QObject {
public:
    PageServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    void page(const QString &path, const QByteArray &html, const QByteArray &type = "text/html; charset=utf-8")
    {
        // Setting a path again replaces its page but keeps its count.
        m_pages[path] = {html, type};
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }
    int served(const QString &path) const { return m_served.value(path); }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request can arrive in pieces, so they are kept until the blank line that ends the
        // headers.
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        // "GET /a?x=1 HTTP/1.1" gives "/a": the query affects neither lookup nor count.
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]).section(QLatin1Char('?'), 0, 0) : QString();
        QByteArray response;
        if (m_pages.contains(path)) {
            ++m_served[path];
            const auto &[body, type] = m_pages[path];
            response = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nCache-Control: no-store\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            // The length 9 is that of "Not found"; change both together.
            response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found";
        }
        socket->write(response);
        // Pending bytes are still written before the socket closes, and disconnected then deletes
        // it.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, std::pair<QByteArray, QByteArray>> m_pages;
    QMap<QString, int> m_served;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace quorvel::test
