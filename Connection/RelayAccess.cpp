#include "Connection/RelayAccess.h"

#include "Connection/Crypto.h"
#include "Protocol/WireCoding.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace quorvel {

QString relayAccessToken(const QString &secret)
{
    const QByteArray mac = crypto::hmacSha256(secret.toUtf8(), QByteArrayView(kRelayAccessLabel, qsizetype(sizeof kRelayAccessLabel - 1)));
    // QByteArray::toHex writes lower-case digits, two per byte, high nibble first.
    return QString::fromLatin1(mac.toHex());
}

QByteArray relayAuthorization(const QString &accessToken)
{
    return QByteArrayLiteral("Bearer ") + accessToken.toUtf8();
}

namespace {

std::optional<QString> mappedScheme(const QString &scheme, RelaySchemes schemes)
{
    const bool secure = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    const bool plain = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
    if (!secure && !plain)
        return std::nullopt;
    if (schemes == RelaySchemes::connect)
        return secure ? QStringLiteral("wss") : QStringLiteral("ws");
    return secure ? QStringLiteral("https") : QStringLiteral("http");
}

} // namespace

std::optional<QUrl> normalizedRelayURL(const QString &address, const QString &pathPrefix, const QString &id,
                                       RelaySchemes schemes)
{
    const QString text = address.trimmed();
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    if (url.scheme().isEmpty())
        return std::nullopt;
    const auto scheme = mappedScheme(url.scheme().toLower(), schemes);
    if (!scheme)
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;

    url.setScheme(*scheme);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += pathPrefix;
    path += id;
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<RelayPresenceClient::Result> RelayPresenceClient::presence(RelayInfo relay, QString accessToken) const
{
    // Read everything needed from this client before the first suspension: the client is a
    // small value and may be gone by the time the answer arrives.
    QPointer<QNetworkAccessManager> session = m_session;

    const auto url = normalizedRelayURL(relay.url, QString::fromLatin1(kRelayPresencePath), relay.id, RelaySchemes::presence);
    if (!url)
        co_return Failure::badRelayURL();
    if (!session)
        co_return Failure::network(QStringLiteral("No network session"));

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", relayAuthorization(accessToken));
    // The bearer token is for the relay alone: a redirect is answered as a bad response rather
    // than followed with the token to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(session->get(request), [](QNetworkReply *r) { r->deleteLater(); });
    // The whole answer within the time limit, however slowly its bytes come (a transfer
    // time-out starts again with every byte), and never more of it than a presence needs.
    auto ended = std::make_shared<std::optional<Failure>>();
    QNetworkReply *r = reply.get();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, r, [r, ended] {
        if (!*ended)
            *ended = Failure::network(QStringLiteral("The relay did not answer within %1 seconds.").arg(kTimeoutMs / 1000));
        r->abort();
    });
    const auto tooLarge = [r, ended] {
        const QVariant announced = r->header(QNetworkRequest::ContentLengthHeader);
        if (r->bytesAvailable() <= kMaxAnswerBytes && (!announced.isValid() || announced.toLongLong() <= kMaxAnswerBytes))
            return;
        if (!*ended)
            *ended = Failure::badResponse();
        r->abort();
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, tooLarge);
    QObject::connect(r, &QIODevice::readyRead, r, tooLarge);
    deadline.start(kTimeoutMs);
    co_await r;
    deadline.stop();
    if (*ended)
        co_return **ended;

    // Qt reports HTTP error statuses as reply errors too; only the network and proxy range
    // (below the content errors) is a failure of the transport itself, time-outs included.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        co_return Failure::network(reply->errorString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Failure::badResponse();
    switch (status.toInt()) {
    case 200: {
        const QByteArray body = reply->readAll();
        try {
            co_return wire::wireDecoder.decode<Presence>(QByteArrayView(body));
        } catch (const wire::DecodeError &) {
            co_return Failure::badResponse();
        }
    }
    case 401:
        co_return Failure::unauthorized();
    case 404:
        co_return Failure::unknown();
    default:
        co_return Failure::badResponse();
    }
}

} // namespace quorvel
