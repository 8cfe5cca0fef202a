// The script's published canvases: published once the share port listens, and their
// reviewers' threads posted as a reviewer's page posts them, unless the link has threads
// already (kept in the state folder from an earlier run).

#include "Comments.h"
#include "HttpExchange.h"
#include "Publishing.h"
#include "StandinService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace quorvel::standin {

// The last step of listen(). An entry is published through the same handler a client's
// publish.canvas frame reaches, its token is then looked up in the list of links that came back,
// and its threads are posted under that token.
void StandinService::seedPublished()
{
    for (const QJsonValue &v : m_script.published) {
        const QJsonObject entry = v.toObject();
        QJsonObject frame {{QStringLiteral("id"), QStringLiteral("sample")}, {QStringLiteral("cwd"), entry.value(QLatin1String("cwd"))}};
        // Optional keys are copied only as strings, so a null or a number in the script leaves the
        // key out of the frame.
        for (const char *key : {"group", "canvas", "scope", "expiry"})
            if (entry.value(QLatin1String(key)).isString())
                frame.insert(QLatin1String(key), entry.value(QLatin1String(key)));
        // Both callbacks capture this loop's locals by reference, so they may run only during
        // handle(). After a refusal the object stays empty, no token is found below and the entry
        // is passed over.
        QJsonObject listed;
        m_publishing->handle(
            QStringLiteral("publish.canvas"), frame, [&](const QJsonObject &f) { listed = f; },
            [&](const char *, const QString &message, const QString &, const QString &) {
                std::fprintf(stderr, "quorvel-standin: the sample link was not published: %s\n", qPrintable(message));
            });
        QString token;
        const QString folder = Publishing::canvasFolder(entry.value(QLatin1String("cwd")).toString(), entry.value(QLatin1String("group")),
                                                        entry.value(QLatin1String("canvas")));
        for (const QJsonValue &l : listed.value(QLatin1String("links")).toArray())
            if (l.toObject().value(QLatin1String("folder")).toString() == folder)
                token = l.toObject().value(QLatin1String("token")).toString();
        // Existing threads are left alone, or each restart would post them again.
        if (token.isEmpty() || m_comments->counts(token))
            continue;
        for (const QJsonValue &t : entry.value(QLatin1String("threads")).toArray()) {
            const QJsonObject thread = t.toObject();
            // Gives back the thread id from the answer's body, or an empty string when there is no
            // answer or it names no thread.
            auto post = [&](const QJsonObject &body) {
                HttpRequest request;
                request.method = "POST";
                request.path = QStringLiteral("/c/%1/comments").arg(token);
                request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
                const auto answer = m_comments->post(request);
                return answer ? QJsonDocument::fromJson(answer->body).object().value(QLatin1String("thread")).toString() : QString();
            };
            // The opening post carries an anchor and no thread id; the replies carry the id it
            // returned instead.
            const QString id = post(QJsonObject {{QStringLiteral("author"), thread.value(QLatin1String("author"))},
                                                 {QStringLiteral("text"), thread.value(QLatin1String("text"))},
                                                 {QStringLiteral("anchor"), thread.value(QLatin1String("anchor"))}});
            // Without an id the replies could not say which thread they belong to.
            if (id.isEmpty())
                continue;
            for (const QJsonValue &r : thread.value(QLatin1String("replies")).toArray())
                post(QJsonObject {{QStringLiteral("author"), r.toObject().value(QLatin1String("author"))},
                                  {QStringLiteral("text"), r.toObject().value(QLatin1String("text"))},
                                  {QStringLiteral("thread"), id}});
        }
    }
}

} // namespace quorvel::standin
