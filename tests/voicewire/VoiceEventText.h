/*
 * Renders decoded events as text: eventsText calls eventText for each event in order and joins the
 * results with " | ". eventText asks the event for one payload type after another and formats the
 * first that matches. Optional fields go through two small helpers, and spoken text and failure
 * messages stand in square brackets so that leading, trailing or lone spaces stay visible in a
 * comparison.
 */
#pragma once

// A readable line per voice event, so that tables of expected events are written by hand and a
// failure shows what differed.

#include "Protocol/VoiceRecords.h"

#include <QStringList>

#include <vector>

namespace quorvel::test {

// An absent value prints as a dash, while a present but empty string prints as nothing, so the two
// stay distinct.
inline QString optionalText(const std::optional<QString> &s)
{
    return s ? *s : QStringLiteral("-");
}

inline QString optionalNumber(const std::optional<qint64> &n)
{
    return n ? QString::number(*n) : QStringLiteral("-");
}

inline QString eventText(const VoiceEvent &e)
{
    const auto fin = [](bool f) { return f ? QStringLiteral("final") : QStringLiteral("piece"); };
    if (const auto *s = e.as<VoiceEvent::SpeechStarted>())
        return QStringLiteral("speechStarted %1 %2").arg(optionalText(s->item), optionalNumber(s->atMs));
    if (const auto *s = e.as<VoiceEvent::SpeechStopped>())
        return QStringLiteral("speechStopped %1").arg(optionalNumber(s->atMs));
    if (const auto *h = e.as<VoiceEvent::Heard>())
        return QStringLiteral("heard %1 [%2] %3").arg(h->item, h->text, fin(h->isFinal));
    if (const auto *u = e.as<VoiceEvent::Unheard>())
        return QStringLiteral("unheard %1").arg(optionalText(u->item));
    if (const auto *a = e.as<VoiceEvent::Audio>())
        return QStringLiteral("audio %1 %2").arg(a->item, QString::fromLatin1(a->pcm.toHex()));
    if (const auto *s = e.as<VoiceEvent::Said>())
        return QStringLiteral("said %1 [%2] %3").arg(s->item, s->text, fin(s->isFinal));
    if (const auto *d = e.as<VoiceEvent::ResponseDone>()) {
        QString line = QStringLiteral("responseDone %1").arg(d->completed ? "completed" : "cut");
        if (d->usage) {
            const auto &u = *d->usage;
            line += QStringLiteral(" usage %1/%2/%3/%4/%5/%6")
                        .arg(u.textIn).arg(u.audioIn).arg(u.cachedTextIn).arg(u.cachedAudioIn).arg(u.textOut).arg(u.audioOut);
        }
        // Calls follow in list order, so a comparison covers their order too.
        for (const auto &c : d->calls)
            line += QStringLiteral(" call %1 %2 %3").arg(c.id, c.name, c.arguments);
        return line;
    }
    if (const auto *f = e.as<VoiceEvent::Failed>())
        return QStringLiteral("failed %1 [%2]").arg(optionalText(f->code), f->message);
    if (const auto *o = e.as<VoiceEvent::Other>())
        return QStringLiteral("other ") + o->name;
    if (e.as<VoiceEvent::Opened>())
        return QStringLiteral("opened");
    if (e.as<VoiceEvent::Ready>())
        return QStringLiteral("ready");
    // Reached by elimination: whatever none of the checks above matched prints as responseStarted,
    // so a new payload type needs its own check before this line.
    return QStringLiteral("responseStarted");
}

inline QString eventsText(const std::vector<VoiceEvent> &events)
{
    QStringList lines;
    for (const auto &e : events)
        lines << eventText(e);
    return lines.join(QStringLiteral(" | "));
}

} // namespace quorvel::test
