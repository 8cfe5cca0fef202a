#pragma once

// Computers for the voice tools: stand-in services started by the test, real links to them on
// one ManualClock, and a way to run a tool while that clock moves only when the test allows.

#include "LinkClients/FeatureClients.h"
#include "Features/Voice/Views/VoiceToolRunner.h"
#include "tests/link/LinkPeers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace quorvel::test {

inline QJsonObject voiceSession(const char *id, const char *name, const char *agent, const char *status, const char *cwd,
                                QJsonObject extra = {})
{
    QJsonObject s {{"id", id}, {"name", name}, {"agent", agent}, {"cwd", cwd}, {"status", status}, {"statusSince", "now-90s"},
        {"lastLine", QStringLiteral("last of ") + QLatin1String(name)}, {"createdAt", "now-1h"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

struct ToolComputer {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<Standin> standin;
    std::unique_ptr<MacLink> link;

    bool start(const QString &id, const QString &name, const QJsonArray &sessions, LinkClock *clock, const QJsonArray &agents = {})
    {
        standin = std::make_unique<Standin>(dir->path());
        QJsonObject daemon {{"name", name}, {"id", id}};
        if (!agents.isEmpty())
            daemon.insert("agents", agents);
        Standin::Setup setup;
        setup.script = QJsonDocument(QJsonObject {{"daemon", daemon}, {"tokens", QJsonArray {"dev-token"}}, {"sessions", sessions}})
                           .toJson(QJsonDocument::Compact);
        // The screens these tests set reach the screen frames, not a live terminal's bytes.
        setup.extraArgs = {QStringLiteral("--without"), QStringLiteral("term")};
        if (!standin->start(setup))
            return false;
        link = std::unique_ptr<MacLink>(makeLink(standin->record(id, name), clock));
        link->setConnectionTimings(fastTimings());
        link->connect();
        return waitConnected(*link) && QTest::qWaitFor([&] { return link->hasListed(); }, 10000);
    }

    // The frames of one type the service received since the last forget.
    QJsonArray received(const QString &type) const
    {
        QJsonArray out;
        for (const QJsonValue &v : standin->control("GET", QStringLiteral("/test/received")).body.value("frames").toArray())
            if (type.isEmpty() || v.toObject().value("type").toString() == type)
                out.append(v);
        return out;
    }
    void forget() const { standin->control("POST", QStringLiteral("/test/forget")); }
};

// Runs a tool call to its end. The clock moves 100 ms at a time, but only while mayMove says
// so (for instance once the service has answered), so no wait ends by the machine's speed.
template <class T>
T drive(QCoro::Task<T> &&task, ManualClock &clock, const std::function<bool()> &mayMove = [] { return true; },
        std::chrono::milliseconds step = std::chrono::milliseconds(100))
{
    auto out = start(std::move(task));
    for (int i = 0; i < 20000 && !out.done(); ++i) {
        QTest::qWait(2);
        if (!out.done() && mayMove())
            clock.advance(step);
    }
    if (!out.done())
        qFatal("a tool call did not end");
    return *out;
}

inline VoiceJSON outputOf(const VoiceToolRunner::Outcome &o)
{
    return VoiceJSON::parse(o.output).value_or(VoiceJSON::null());
}

inline VoiceToolCall toolCall(const char *name, const QJsonObject &args)
{
    return VoiceToolCall {QStringLiteral("c-") + QLatin1String(name), QString::fromLatin1(name),
        QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))};
}

} // namespace quorvel::test
