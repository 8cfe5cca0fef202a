#pragma once

// Plays a written sequence of steps into a VoiceConversation and writes its effects as one
// line each, so that the tests' tables of event sequences are written by hand.
//
// Steps, one per line, each beginning with the time in milliseconds from the start:
//   "0 ready"  "100 speech u1 200" (started, item, audio ms; "-" for none)  "900 stop 1200"
//   "950 heard u1 piece text..." / "heard u1 final text..."  "unheard u1"
//   "said a1 piece text..." / "said a1 final text..."  "audio a1"  "response"
//   "done" / "done route_session,send_to_session" (completed, with those calls)  "cut" (not completed)
//   "busy"  "fail key Bad key"  "note respond text..." / "note quiet text..."  "outputs 2"  "tick"

#include "Features/Voice/Model/VoiceConversation.h"

#include <QStringList>

namespace quorvel::test {

inline QString effectText(const VoiceConversation::Effect &e)
{
    using E = VoiceConversation::Effect;
    if (const auto *p = e.as<E::Play>())
        return QStringLiteral("play ") + p->item;
    if (const auto *s = e.as<E::Send>()) {
        const VoiceCommand &c = s->command;
        if (const auto *n = c.as<VoiceCommand::Note>())
            return QStringLiteral("send note ") + n->text;
        if (c.as<VoiceCommand::Respond>())
            return QStringLiteral("send respond");
        if (const auto *o = c.as<VoiceCommand::ToolOutputs>())
            return QStringLiteral("send outputs %1").arg(o->outputs.size());
        return QStringLiteral("send other");
    }
    if (const auto *r = e.as<E::Run>())
        return QStringLiteral("run %1 %2").arg(r->calls.size()).arg(r->mayAct ? "mayAct" : "mayNotAct");
    if (const auto *l = e.as<E::Line>())
        return QStringLiteral("line %1 %2 [%3]").arg(l->entry.id, VoiceEntry::kindName(l->entry.kind), l->entry.text);
    if (const auto *d = e.as<E::DropLine>())
        return QStringLiteral("drop ") + d->id;
    if (e.as<E::Used>())
        return QStringLiteral("used");
    if (const auto *s = e.as<E::Spoke>())
        return QStringLiteral("spoke %1").arg(s->ms);
    if (const auto *p = e.as<E::Problem>())
        return QStringLiteral("problem %1 %2").arg(p->code.value_or(QStringLiteral("-")), p->message);
    if (e.as<E::Ready>())
        return QStringLiteral("ready");
    return QStringLiteral("bargeIn");
}

inline QDateTime scriptStart()
{
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
}

// Every effect of every step, one line each ("at 1200: play a1").
inline QStringList play(VoiceConversation &c, const QStringList &steps)
{
    QStringList out;
    for (const QString &step : steps) {
        QStringList w = step.split(QLatin1Char(' '));
        const qint64 ms = w.takeFirst().toLongLong();
        const QDateTime at = scriptStart().addMSecs(ms);
        const QString verb = w.takeFirst();
        auto rest = [&](int from) { return w.mid(from).join(QLatin1Char(' ')); };
        auto optional = [](const QString &s) { return s == QLatin1String("-") ? std::nullopt : std::optional<QString>(s); };
        VoiceConversation::Effects effects;
        if (verb == QLatin1String("ready"))
            effects = c.handle(VoiceEvent::Ready {}, at);
        else if (verb == QLatin1String("speech")) {
            const auto atMs = optional(w.value(1));
            effects = c.handle(VoiceEvent::SpeechStarted {optional(w.value(0)), atMs ? std::optional<qint64>(atMs->toLongLong()) : std::nullopt}, at);
        } else if (verb == QLatin1String("stop")) {
            const auto atMs = optional(w.value(0, QStringLiteral("-")));
            effects = c.handle(VoiceEvent::SpeechStopped {atMs ? std::optional<qint64>(atMs->toLongLong()) : std::nullopt}, at);
        } else if (verb == QLatin1String("heard"))
            effects = c.handle(VoiceEvent::Heard {w.value(0), rest(2), w.value(1) == QLatin1String("final")}, at);
        else if (verb == QLatin1String("said"))
            effects = c.handle(VoiceEvent::Said {w.value(0), rest(2), w.value(1) == QLatin1String("final")}, at);
        else if (verb == QLatin1String("unheard"))
            effects = c.handle(VoiceEvent::Unheard {optional(w.value(0))}, at);
        else if (verb == QLatin1String("audio"))
            effects = c.handle(VoiceEvent::Audio {w.value(0), QByteArray("\x01\x00", 2)}, at);
        else if (verb == QLatin1String("response"))
            effects = c.handle(VoiceEvent::ResponseStarted {}, at);
        else if (verb == QLatin1String("done") || verb == QLatin1String("cut")) {
            VoiceEvent::ResponseDone done {verb == QLatin1String("done"), VoiceUsage {10, 0, 0, 0, 5, 0}, {}};
            if (!w.isEmpty())
                for (const QString &name : w.value(0).split(QLatin1Char(',')))
                    done.calls.push_back(VoiceToolCall {QStringLiteral("call-") + name, name, QStringLiteral("{}")});
            effects = c.handle(done, at);
        } else if (verb == QLatin1String("busy"))
            effects = c.handle(VoiceEvent::Failed {QStringLiteral("busy"), QStringLiteral("A response is running.")}, at);
        else if (verb == QLatin1String("fail"))
            effects = c.handle(VoiceEvent::Failed {w.value(0), rest(1)}, at);
        else if (verb == QLatin1String("note"))
            effects = c.note(rest(1), w.value(0) == QLatin1String("respond"), at);
        else if (verb == QLatin1String("outputs")) {
            std::vector<VoiceToolOutput> outputs;
            for (int i = 0; i < w.value(0).toInt(); ++i)
                outputs.push_back(VoiceToolOutput {QStringLiteral("c%1").arg(i), QStringLiteral("list_sessions"), QStringLiteral("{}")});
            effects = c.toolOutputs(outputs, at);
        } else if (verb == QLatin1String("tick"))
            effects = c.tick(at);
        else
            out << QStringLiteral("unknown step ") + step;
        for (const auto &e : effects)
            out << QStringLiteral("at %1: %2").arg(ms).arg(effectText(e));
    }
    return out;
}

} // namespace quorvel::test
