/*
 * Rebuilds a mailto link from its recipients and an allowed list of query fields, so an unknown
 * field is dropped without having to be named here.
 */
#include "Features/System/Model/MailtoLink.h"

#include <QUrlQuery>

namespace quorvel {

QUrl plainMailto(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return url;
    QUrl out = url;
    out.setFragment(QString());
    if (!url.hasQuery())
        return out;
    const QUrlQuery query(url);
    QUrlQuery kept;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        // Decoded and lowered for the comparison only; the field is kept as written.
        // "Subject=Hi&attach=x&%62ody=Yo" becomes "Subject=Hi&%62ody=Yo".
        const QString name = QUrl::fromPercentEncoding(key.toUtf8()).toLower();
        if (name == QLatin1String("subject") || name == QLatin1String("body"))
            kept.addQueryItem(key, value);
    }
    // A null text takes the query away, "?" included.
    out.setQuery(kept.isEmpty() ? QString() : kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return out;
}

} // namespace quorvel
