#pragma once

// A minimal HTTP/1.1 reader and writer for the stand-in's two ports. One request per
// connection: the answer is written with "Connection: close" and the socket is closed once
// it has been flushed. Enough for curl, QNetworkAccessManager and the tests; nothing more.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpSocket;

namespace quorvel::standin {

struct HttpRequest {
    QByteArray method;
    QString path;            // without the query
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const char *name) const { return headers.value(QByteArray(name)); }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

// Parses a request head (everything before the blank line). Returns nothing when the head
// is not a valid HTTP/1.x request line with headers.
std::optional<HttpRequest> parseRequestHead(const QByteArray &head);

// Writes the answer and closes the socket after it has been sent.
void writeResponse(QTcpSocket *socket, const HttpResponse &response);

// Largest head and body the stand-in accepts; anything larger is answered 413.
inline constexpr qsizetype kMaxHeadBytes = 16 * 1024;
inline constexpr qsizetype kMaxBodyBytes = 8 * 1024 * 1024;

// Reads one request from a freshly accepted socket and hands it to the handler, which
// answers it. The socket is owned by the caller (usually parented to the server).
void serveOneRequest(QTcpSocket *socket, std::function<HttpResponse(const HttpRequest &)> handler);

// Waits for a request head without consuming it and hands it to `decide` once: the parsed head
// (nothing when it does not parse) and its length with the blank line. A head longer than
// `maxHead` is answered 413 here; a socket that sends no head within 10 seconds is dropped.
void peekRequestHead(QTcpSocket *socket, QObject *context, qsizetype maxHead,
                     std::function<void(const std::optional<HttpRequest> &, qsizetype headLength)> decide);

} // namespace quorvel::standin
