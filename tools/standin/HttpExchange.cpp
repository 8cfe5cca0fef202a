/*
 * Reads one HTTP request from a socket and answers it, driven by readyRead instead of blocking.
 * serveOneRequest gathers bytes until head and body are whole, parses the head, runs the handler
 * and sends its result, which closes the connection. peekRequestHead looks at the head without
 * taking it, so whoever gets the socket next still reads the request from its first byte. Flags
 * and buffer sit behind shared pointers because the callbacks outlive the call that makes them.
 */
#include "HttpExchange.h"

#include <QTcpSocket>
#include <QTimer>

namespace quorvel::standin {

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

// Trimming a line also takes off the '\r' that splitting at '\n' leaves. The request line must
// split into exactly three parts at its spaces: "GET /agents?x=1 HTTP/1.1" gives the path
// "/agents".
std::optional<HttpRequest> parseRequestHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() != 3 || !first.at(2).startsWith("HTTP/1."))
        return std::nullopt;
    HttpRequest request;
    request.method = first.at(0);
    QByteArray target = first.at(1);
    if (!target.startsWith('/'))
        return std::nullopt;
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    request.path = QString::fromUtf8(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with nothing before it.
        if (colon <= 0)
            return std::nullopt;
        // A repeated header keeps its last value.
        request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

void writeResponse(QTcpSocket *socket, const HttpResponse &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.body.isEmpty() || response.status != 204)
        out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    // write() only queues the bytes; disconnectFromHost() closes once they are sent, where abort()
    // would drop them.
    socket->write(out);
    socket->disconnectFromHost();
}

void serveOneRequest(QTcpSocket *socket, std::function<HttpResponse(const HttpRequest &)> handler)
{
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    // A client that never finishes its request is dropped.
    QTimer::singleShot(10000, socket, [socket, done] {
        if (!*done)
            socket->abort();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [socket, buffer, done, handler] {
        // Bytes that come after the answer stay unread, so a second request on the connection gets
        // no answer.
        if (*done)
            return;
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > kMaxHeadBytes) {
                *done = true;
                writeResponse(socket, {413, "{\"error\":\"too_large\"}"});
            }
            return;
        }
        auto request = parseRequestHead(buffer->left(end));
        if (!request) {
            *done = true;
            writeResponse(socket, {400, "{\"error\":\"bad_request\"}"});
            return;
        }
        // Stays true without a Content-Length, which then counts as 0; text that is no number
        // turns it false.
        bool ok = true;
        const qsizetype length = request->headers.contains("content-length")
            ? request->header("content-length").toLongLong(&ok) : 0;
        if (!ok || length < 0 || length > kMaxBodyBytes) {
            *done = true;
            writeResponse(socket, {413, "{\"error\":\"too_large\"}"});
            return;
        }
        // The 4 is the blank line's length: with it at offset 100 and a body of 20, 124 bytes must
        // be there.
        if (buffer->size() - (end + 4) < length)
            return; // wait for the rest of the body
        request->body = buffer->mid(end + 4, length);
        *done = true;
        writeResponse(socket, handler(*request));
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
    // Bytes that came before the connect may raise no further signal, so they are read here.
    if (socket->bytesAvailable() > 0)
        read();
}

void peekRequestHead(QTcpSocket *socket, QObject *context, qsizetype maxHead,
                     std::function<void(const std::optional<HttpRequest> &, qsizetype headLength)> decide)
{
    auto decided = std::make_shared<bool>(false);
    QTimer::singleShot(10000, socket, [socket, decided] {
        if (!*decided)
            socket->abort();
    });
    // Deletes the socket only while nothing is decided; afterwards that is up to whoever took it
    // over in decide.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, decided] {
        if (!*decided)
            socket->deleteLater();
    });
    auto look = [socket, context, maxHead, decided, decide = std::move(decide)] {
        if (*decided)
            return;
        const QByteArray peeked = socket->peek(maxHead + 4);
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() > maxHead) {
                *decided = true;
                // The flag is already set, so the handler above no longer deletes the socket.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                writeResponse(socket, {413, "{\"error\":\"too_large\"}"});
            }
            return;
        }
        *decided = true;
        // Must come before decide, which may connect context to readyRead itself: this call
        // removes every such connection.
        QObject::disconnect(socket, &QTcpSocket::readyRead, context, nullptr);
        decide(parseRequestHead(peeked.left(end)), end + 4);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, context, look);
    if (socket->bytesAvailable() > 0)
        look();
}

} // namespace quorvel::standin
