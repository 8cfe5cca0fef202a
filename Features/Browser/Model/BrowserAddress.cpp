/*
 * Sorts typed text into a local page, a web address or a search, and derives from an address the
 * texts that stand for it. browserURL tries its readings in a fixed order, from the narrowest to
 * the broadest, and the first that fits wins. displayString is also the base of historyKey, so a
 * change to the shown text changes which history entries count as the same page.
 */
#include "Features/Browser/Model/BrowserAddress.h"

#include "Protocol/Characters.h"

#include <QRegularExpression>

namespace quorvel::browserAddress {

namespace {

QUrl searchFor(const QString &text)
{
    // Everything but the unreserved characters is percent-encoded, so that "+", "&", "=" and
    // "#" stay part of the words.
    return QUrl(searchEndpoint + QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
}

std::optional<QUrl> parsed(const QString &text)
{
    QUrl url(text, QUrl::TolerantMode);
    // A host is required because the tolerant parser also accepts texts without one.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool isLocalHost(const QString &host)
{
    const QString lower = host.toLower();
    return localHostNames.contains(lower) || lower.endsWith(QLatin1String(".localhost")) || lower.endsWith(QLatin1String(".local"));
}

std::optional<QUrl> browserURL(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok && value >= 1 && value <= 65535)
            return QUrl(QStringLiteral("http://localhost:") + QString::number(value));
    }
    {
        // The scheme must be tested, not just validity: "localhost:3000" parses with "localhost"
        // as its scheme and has to reach the host rules below. Coming before the test for spaces,
        // this keeps a full address with a space in its path from turning into a search.
        const QUrl url(text, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
            return url;
    }
    if (text.contains(QLatin1Char(' ')))
        return searchFor(text);
    const QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString hostPiece = pieces.isEmpty() ? text : pieces.first();
    const QStringList hostParts = hostPiece.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString host = hostParts.isEmpty() ? hostPiece : hostParts.first().toLower();
    if (isLocalHost(host))
        return parsed(QStringLiteral("http://") + text);
    // A host needs a dot inside it, so "hello", ".env" and "end." are searched for.
    if (!host.contains(QLatin1Char('.')) || host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')))
        return searchFor(text);
    return parsed(QStringLiteral("https://") + text);
}

QString displayString(const std::optional<QUrl> &url)
{
    if (!url)
        return {};
    QString text = url->toString(QUrl::FullyEncoded);
    if (url->path(QUrl::FullyEncoded) == QLatin1String("/") && !url->hasQuery() && !url->hasFragment()
        && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString browserTabTitle(const std::optional<QString> &title, const std::optional<QUrl> &url)
{
    QString text = title.value_or(QString()).trimmed();
    if (text.isEmpty())
        text = url && !url->host().isEmpty() ? url->host(QUrl::FullyDecoded) : QStringLiteral("Browser");
    // Twenty characters pass unchanged; a longer title shrinks to at most 19 and the ellipsis, so
    // the result stays within 20.
    if (characterCount(text) < 21)
        return text;
    QString head = firstCharacters(text, 19);
    while (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char('\t')))
        head.chop(1);
    return head + QStringLiteral("\u2026");
}

std::optional<QString> localPortLabel(const std::optional<QUrl> &url)
{
    if (!url || url->host().isEmpty())
        return std::nullopt;
    if (!isLocalHost(url->host(QUrl::FullyDecoded)))
        return std::nullopt;
    if (url->port() < 0)
        return std::nullopt;
    return QStringLiteral(":") + QString::number(url->port());
}

QString historyKey(const QUrl &url)
{
    QUrl normal = url;
    normal.setScheme(url.scheme().toLower());
    normal.setHost(url.host(QUrl::FullyEncoded).toLower(), QUrl::StrictMode);
    return displayString(normal);
}

bool isSearchAddress(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded).startsWith(searchEndpoint + QLatin1Char('?'));
}

} // namespace quorvel::browserAddress
