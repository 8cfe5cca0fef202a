#pragma once

// The stand-in with a scripted plan for session qv-1, a link connected to it, the plan
// published, and reviewers' comments posted on its share port as a reviewer's page posts them.

#include "tests/publishing/SharePeers.h"

#include "Features/Comments/Model/MacComments.h"
#include "Features/Publishing/Model/MacPublishing.h"

namespace quorvel::test {

// Writes the plan "Login" as `planDir`/PLAN.md and gives the stand-in's extras that list session
// s1 of `group`, working in `planDir`, with that plan.
inline QJsonObject loginPlanSession(const QString &planDir, const QString &group)
{
    QDir().mkpath(planDir);
    QFile plan(planDir + QStringLiteral("/PLAN.md"));
    if (plan.open(QIODevice::WriteOnly))
        plan.write("# Plan: Login\n\n1. Build the form\n2. Ship on Friday\n");
    QJsonObject s1 = sessionJson(QStringLiteral("s1"));
    s1.insert(QStringLiteral("group"), group);
    s1.insert(QStringLiteral("cwd"), planDir);
    return {{QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), s1},
                                                                  {QStringLiteral("planFile"), planDir + QStringLiteral("/PLAN.md")}}}}};
}

inline QJsonObject planScript(const QString &projectPath)
{
    return {{QStringLiteral("plans"),
             QJsonObject {{QStringLiteral("qv-1"), QJsonObject {{QStringLiteral("title"), QStringLiteral("Login plan")},
                                                                {QStringLiteral("text"), QStringLiteral("1. Build the form\n2. Ship on Friday\n")},
                                                                {QStringLiteral("cwd"), projectPath},
                                                                {QStringLiteral("folder"), projectPath + QStringLiteral("/plans")},
                                                                {QStringLiteral("file"), QStringLiteral("login.md")}}}}}};
}

struct Posted {
    int status = 0; // 0: no answer
    QJsonObject body;
};

// One POST of a reviewer's comment to a share link (at most five seconds).
inline Posted postComment(const QUrl &shareUrl, const QJsonObject &comment)
{
    QNetworkAccessManager network;
    QUrl url = shareUrl;
    url.setPath(url.path() + QStringLiteral("/comments"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.post(request, QJsonDocument(comment).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Posted posted {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return posted;
}

inline QJsonObject reviewerComment(const QString &name, const QString &text, const QJsonObject &anchorOrThread)
{
    QJsonObject c {{QStringLiteral("author"), QJsonObject {{QStringLiteral("id"), QStringLiteral("r-") + name}, {QStringLiteral("name"), name}}},
                   {QStringLiteral("text"), text}};
    for (auto it = anchorOrThread.begin(); it != anchorOrThread.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

inline QJsonObject passageAnchor(const QString &quote, int line)
{
    return {{QStringLiteral("anchor"), QJsonObject {{QStringLiteral("kind"), QStringLiteral("passage")}, {QStringLiteral("quote"), quote},
                                                    {QStringLiteral("line"), line}}}};
}

inline QJsonObject inThread(const QString &thread) { return {{QStringLiteral("thread"), thread}}; }

// Publishes a session's plan and waits for it to be live; none when it did not get there.
inline std::optional<PublishedLink> publishPlan(MacPublishing *publishing, const QString &session = QStringLiteral("qv-1"))
{
    if (!QTest::qWaitFor([&] { return publishing->links().has_value(); }, 5000))
        return std::nullopt;
    auto planned = publishing->publishPlan(session, std::nullopt, false);
    const auto live = [&] {
        const auto l = publishing->linkForPlanSession(session);
        return l && l->state == PublishState::live;
    };
    if (!QTest::qWaitFor([&] { return planned.isFinished() && live(); }, 10000) || !planned.result().ok())
        return std::nullopt;
    return publishing->linkForPlanSession(session);
}

template <class T>
bool settled(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

} // namespace quorvel::test
