/*
 * Asks a service's /health address for its self-description, compares dotted version texts, and
 * tells whether the build carries a commit stamp. The probe turns its failures into an empty
 * result, so a caller sees either a decoded DaemonInfo or nothing. The three stamp functions build
 * on isUnstampedCommit(), which holds the rule for what counts as blank.
 */
#include "Connection/HealthCheck.h"

#include "Connection/LocalListener.h"

#include "Protocol/Endpoint.h"
#include "Protocol/WireCoding.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

#ifndef QUORVEL_COMMIT
#define QUORVEL_COMMIT ""
#endif

namespace quorvel {

namespace {

std::optional<DaemonInfo> decodeInfo(const QByteArray &body)
{
    try {
        return wire::wireDecoder.decode<DaemonInfo>(body);
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

} // namespace

// The host is taken by value because the coroutine outlives the call. The session is only a
// pointer and owns the reply, so it must live until the probe ends.
QCoro::Task<std::optional<DaemonInfo>> probeHealth(QString host, qint64 port, QNetworkAccessManager *session)
{
    if (!session)
        co_return std::nullopt;
    // On this computer only a listener of this user's is its service.
    if (locallistener::isLoopbackHost(host) && !locallistener::isOwnListener(quint16(port)))
        co_return std::nullopt;
    const std::optional<QUrl> url = Endpoint {host, port}.url(QStringLiteral("http"), QStringLiteral("/health"));
    if (!url)
        co_return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(5000);
    std::unique_ptr<QNetworkReply> reply(session->get(request));
    co_await qCoro(reply.get()).waitForFinished();

    // The attribute is invalid when no HTTP answer came, for example after the time-out.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != 200)
        co_return std::nullopt;
    co_return decodeInfo(reply->readAll());
}

namespace {

// The leading run of numeric characters and dots, split at dots; pieces that are not
// plain decimal numbers within 64 bits are skipped.
QList<qint64> versionNumbers(QStringView text)
{
    // isNumber() also accepts digits outside ASCII; they extend the run, but the piece holding
    // them is dropped below. "1.10.0-beta" gives 1, 10, 0.
    qsizetype end = 0;
    while (end < text.size() && (text[end].isNumber() || text[end] == u'.'))
        ++end;
    QList<qint64> out;
    for (QStringView piece : text.first(end).split(u'.', Qt::SkipEmptyParts)) {
        bool ascii = true;
        for (QChar c : piece)
            ascii = ascii && c >= u'0' && c <= u'9';
        if (!ascii)
            continue;
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok, 10);
        if (ok)
            out.append(n);
    }
    return out;
}

} // namespace

bool versionAtLeast(QStringView version, QStringView minimum)
{
    const QList<qint64> have = versionNumbers(version);
    const QList<qint64> need = versionNumbers(minimum);
    if (have.isEmpty() || need.isEmpty())
        return false;
    const qsizetype n = std::max(have.size(), need.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Numbers are compared, not text: "1.10" against "1.9" is decided at the second position
        // by 10 > 9. "1.2" against "1.2.0" pads with 0 and ends equal, which counts as true.
        const qint64 a = i < have.size() ? have[i] : 0;
        const qint64 b = i < need.size() ? need[i] : 0;
        if (a != b)
            return a > b;
    }
    return true;
}

QVariant buildCommit()
{
    return QString::fromUtf8(QUORVEL_COMMIT);
}

bool isUnstampedCommit(const QVariant &commit)
{
    if (!commit.isValid() || commit.typeId() != QMetaType::QString)
        return true;
    const QString value = commit.toString();
    QStringView text(value);
    // Only spaces and tabs are trimmed, so a lone line break still counts as a stamp.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text.isEmpty();
}

bool isUnstampedBuild()
{
    return isUnstampedCommit(buildCommit());
}

bool hasBuildStamp()
{
    static const bool stamped = !isUnstampedBuild();
    return stamped;
}

} // namespace quorvel
