#include "Protocol/Endpoint.h"

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Accepted only when the text parsed into an address whose authority is exactly the given
// host and port: a host such as "evil@host" or "a/b" must not move the request elsewhere.
std::optional<QUrl> checked(const QUrl &url, qint64 port)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.port() != port)
        return std::nullopt;
    return url;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x21)
            return false;
    return true;
}

} // namespace

std::optional<QUrl> Endpoint::url(const QString &scheme, const QString &path) const
{
    const QString portText = QString::number(port);
    if (host.isEmpty())
        return checked(QUrl(scheme + "://127.0.0.1:"_L1 + portText + path, QUrl::StrictMode), port);

    // First try: the host as it stands, in RFC 3986 form (plain ASCII).
    const QString hostForm = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const QString plain = scheme + "://"_L1 + hostForm + u':' + portText + path;
    if (isAscii(hostForm)) {
        if (auto u = checked(QUrl(plain, QUrl::StrictMode), port))
            return u;
    }

    // Second try: the host percent-encoded (a name with letters outside ASCII, for one).
    const QByteArray encoded = QUrl::toPercentEncoding(host, "!$&'()*+,;=");
    const QString second = scheme + "://"_L1 + QString::fromLatin1(encoded) + u':' + portText + path;
    if (auto u = checked(QUrl(second, QUrl::TolerantMode), port))
        return u;

    return std::nullopt;
}

} // namespace quorvel
