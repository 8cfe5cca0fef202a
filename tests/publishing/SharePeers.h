#pragma once

// The stand-in service with a script of its own (pictures per highlight id, plans), a link
// connected to it, and plain GETs of its share-link pages.

#include "tests/link/LinkPeers.h"

namespace quorvel::test {

class ShareService {
public:
    ShareService() : m_standin(m_dir.path()) {}

    bool start(const QJsonObject &extraScript = {})
    {
        QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("name"), QStringLiteral("Studio")}, {QStringLiteral("id"), QStringLiteral("studio")}}},
                            {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}}};
        for (auto it = extraScript.begin(); it != extraScript.end(); ++it)
            script.insert(it.key(), it.value());
        Standin::Setup setup;
        setup.script = QJsonDocument(script).toJson(QJsonDocument::Compact);
        return m_standin.start(setup);
    }
    void stop() { m_standin.stop(); }

    PairedDaemon record() const
    {
        PairedDaemon d;
        d.id = QStringLiteral("studio");
        d.name = QStringLiteral("Studio");
        d.host = QStringLiteral("127.0.0.1");
        d.port = m_standin.wsPort();
        d.token = QStringLiteral("dev-token");
        d.key = m_standin.publicKeyBase64();
        d.e2e = true;
        return d;
    }

    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        return m_standin.control(method, path, body).body;
    }
    QJsonArray received(const QString &type)
    {
        QJsonArray out;
        for (const QJsonValue &v : control("GET", QStringLiteral("/test/received")).value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")).toString() == type)
                out.append(v);
        return out;
    }
    void forget() { control("POST", QStringLiteral("/test/forget")); }
    QJsonObject publishHook(const QJsonObject &body = {})
    {
        return control(body.isEmpty() ? QByteArray("GET") : QByteArray("POST"), QStringLiteral("/test/publish"), body);
    }

    std::unique_ptr<MacLink> connectedLink(LinkClock *clock)
    {
        auto link = std::make_unique<MacLink>(record(), clock);
        link->setConnectionTimings(fastTimings());
        link->connect();
        if (!waitConnected(*link))
            return nullptr;
        return link;
    }

private:
    QTemporaryDir m_dir;
    Standin m_standin;
};

struct Page {
    int status = 0; // 0: no answer
    QByteArray body;
};

// One GET of a share page, waited for (at most five seconds).
inline Page fetchPage(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Page page {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return page;
}

} // namespace quorvel::test
