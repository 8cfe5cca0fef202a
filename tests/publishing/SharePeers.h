#pragma once

// The stand-in service with pictures per highlight id and plans in its script, a link
// connected to it, and plain GETs of its share-link pages.

#include "LinkClients/FeatureClients.h"
#include "tests/link/LinkPeers.h"

namespace quorvel::test {

// The link tests' stand-in, with the publishing hooks and a link connected to it.
class ShareService : public LinkService {
public:
    bool start(const QJsonObject &extraScript = {}) { return LinkService::start({}, {}, extraScript); }
    void stop() { standin().stop(); }

    QJsonObject publishHook(const QJsonObject &body = {})
    {
        return control(body.isEmpty() ? QByteArray("GET") : QByteArray("POST"), QStringLiteral("/test/publish"), body);
    }

    std::unique_ptr<MacLink> connectedLink(LinkClock *clock)
    {
        auto link = std::unique_ptr<MacLink>(makeLink(record(), clock));
        link->setConnectionTimings(fastTimings());
        link->connect();
        if (!waitConnected(*link))
            return nullptr;
        return link;
    }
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
