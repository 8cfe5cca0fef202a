#pragma once

// What the tests' child peers (the stand-in service, the voice providers' stand-in) share: the
// first line of ports they print once they listen, and one request to their control port.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

namespace quorvel::test {

// The JSON object on the process's first line of standard output, waited for while it runs
// (at most `ms`); empty when none came.
inline QJsonObject readPortsLine(QProcess &process, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < ms && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QJsonDocument::fromJson(process.readLine()).object();
}

struct ControlAnswer {
    int status = 0; // 0: no answer
    QJsonObject body;
};

// One request to a loopback control port with a body of JSON text, waited for (at most ten
// seconds).
inline ControlAnswer controlRequestText(quint16 port, const QByteArray &method, const QString &path, const QByteArray &json)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, json);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ControlAnswer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return answer;
}

inline ControlAnswer controlRequest(quint16 port, const QByteArray &method, const QString &path, const QJsonObject &body = {})
{
    return controlRequestText(port, method, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace quorvel::test
