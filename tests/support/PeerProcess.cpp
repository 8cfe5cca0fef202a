/*
 * Drives a child peer from the test's thread: its ports are read from a line of JSON, requests go
 * to its loopback control port, and it is killed at the end. Waits are bounded, and failures come
 * back as empty or zero values.
 */
#include "PeerProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

namespace quorvel::test {

QJsonObject readPortsLine(QProcess &process, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of at most 100 ms, since a chunk of output may not yet hold a whole line;
    // text that is no JSON object gives an empty one.
    while (!process.canReadLine() && clock.elapsed() < ms && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QJsonDocument::fromJson(process.readLine()).object();
}

void stopPeer(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

ControlAnswer controlRequestText(quint16 port, const QByteArray &method, const QString &path, const QByteArray &json)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, json);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // After a timeout with no response headers the attribute is invalid, so toInt() gives 0; a
    // body cut short parses to an empty object.
    ControlAnswer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return answer;
}

ControlAnswer controlRequest(quint16 port, const QByteArray &method, const QString &path, const QJsonObject &body)
{
    return controlRequestText(port, method, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace quorvel::test
