#pragma once

// What the tests' child peers (the stand-in service, the voice providers' stand-in) share: the
// first line of ports they print once they listen, and one request to their control port.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class QProcess;

namespace quorvel::test {

// The JSON object on the process's first line of standard output, waited for while it runs
// (at most `ms`); empty when none came.
QJsonObject readPortsLine(QProcess &process, int ms = 5000);

// Kills the peer if it still runs, waits for it (at most five seconds) and lets it go.
void stopPeer(std::unique_ptr<QProcess> &process);

struct ControlAnswer {
    int status = 0; // 0: no answer
    QJsonObject body;
};

// One request to a loopback control port with a body of JSON text, waited for (at most ten
// seconds).
ControlAnswer controlRequestText(quint16 port, const QByteArray &method, const QString &path, const QByteArray &json);

ControlAnswer controlRequest(quint16 port, const QByteArray &method, const QString &path, const QJsonObject &body = {});

} // namespace quorvel::test
