/*
 * Each event, note, tool result or tick updates the turn state and returns the effects to carry
 * out, in order. Wishes gather in heldNotes, wantsResponse and wantedOrigin, and flush() is the
 * gate that releases them once it is quiet. A request moves from wanted to asked there;
 * ResponseStarted ends it, while a long silence or a busy failure turns it back into a wish. The
 * clock is the time passed in, so tick() has to keep coming for held things to go out when no
 * event arrives.
 */
#include "Features/Voice/Model/VoiceConversation.h"

#include "Protocol/Characters.h"

#include <cmath>

namespace quorvel {

namespace {

using Origin = VoiceConversation::Origin;
using Effect = VoiceConversation::Effect;

// The owner wins over a note, so joining two wishes cannot take away the owner's right to act; two
// empty sides give note.
Origin merge(std::optional<Origin> a, std::optional<Origin> b)
{
    return (a == Origin::owner || b == Origin::owner) ? Origin::owner : Origin::note;
}

// The window after the owner stopped speaking: nothing is sent in it, and a response that
// starts in it is the owner's.
constexpr qint64 kOwnerWindowMs = 3000;
// How long a request may stay without a ResponseStarted before tick() makes it a wish again.
constexpr qint64 kReaskAfterMs = 10000;

// An unset time is never within the window, and the end is excluded: with 3000 ms, 2999 is inside
// and 3000 is not.
bool within(const std::optional<QDateTime> &since, const QDateTime &at, qint64 ms)
{
    return since && since->msecsTo(at) < ms;
}

void append(VoiceConversation::Effects &to, VoiceConversation::Effects more)
{
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

// Finds the open line of an item or starts one; kind and time count only for a new line. The
// reference points into the map, so callers copy the entry before they erase it.
VoiceEntry &VoiceConversation::lineFor(const QString &item, VoiceEntry::Kind kind, const QDateTime &at)
{
    auto it = lines.find(item);
    if (it == lines.end()) {
        VoiceEntry entry;
        entry.id = item;
        entry.kind = kind;
        entry.at = at;
        it = lines.emplace(item, std::move(entry)).first;
    }
    return it->second;
}

// Sends nothing while the owner speaks, a response runs, a request is unanswered or tools are
// still out. What is held stays held, so calling this at any time is harmless and later calls pick
// it up.
VoiceConversation::Effects VoiceConversation::flush(const QDateTime &at)
{
    Effects out;
    if (!isReady || isUserSpeaking || isResponding || asked || toolsRunning != 0)
        return out;
    if (within(ownerSpokeAt, at, kOwnerWindowMs))
        return out;
    for (const QString &text : heldNotes)
        out.push_back(Effect::Send {VoiceCommand::Note {text}});
    heldNotes.clear();
    // While paused the notes still go out, but the wish for a response is kept for a later flush.
    if (wantsResponse && !isPaused) {
        asked = wantedOrigin.value_or(Origin::note);
        lastAsked = asked;
        askedAt = at;
        wantsResponse = false;
        wantedOrigin.reset();
        out.push_back(Effect::Send {VoiceCommand::Respond {}});
    }
    return out;
}

VoiceConversation::Effects VoiceConversation::note(const QString &text, bool respond, const QDateTime &at)
{
    Effects out;
    if (style.notesWaitForQuiet)
        heldNotes.push_back(text);
    else
        out.push_back(Effect::Send {VoiceCommand::Note {text}});
    if (respond && !isPaused) {
        wantsResponse = true;
        // A note joining a wish that is already the owner's must not lower it to a note's.
        wantedOrigin = wantedOrigin == Origin::owner ? Origin::owner : Origin::note;
    }
    append(out, flush(at));
    return out;
}

VoiceConversation::Effects VoiceConversation::toolOutputs(const std::vector<VoiceToolOutput> &outputs, const QDateTime &at)
{
    Effects out;
    // Clamped at zero: a negative count would also differ from 0 and block flush() for good.
    toolsRunning = std::max<qint64>(0, toolsRunning - qint64(outputs.size()));
    if (!outputs.empty())
        out.push_back(Effect::Send {VoiceCommand::ToolOutputs {outputs}});
    // With this style no Respond is sent after the outputs. The coming response is recorded as
    // already asked for, which holds back flush() until it starts or tick() gives up on it.
    if (style.continuesAfterToolOutput) {
        asked = merge(asked, toolsOrigin);
        lastAsked = asked;
        askedAt = at;
    } else {
        wantsResponse = true;
        wantedOrigin = merge(wantedOrigin, toolsOrigin);
    }
    append(out, flush(at));
    return out;
}

VoiceConversation::Effects VoiceConversation::tick(const QDateTime &now)
{
    // Ends speech when nothing was heard for longer than the style allows. This opens no owner
    // window, and stopWasInferred keeps a SpeechStopped that arrives late from opening one.
    if (isUserSpeaking && style.speechEndsAfter && lastHeardAt
        && double(lastHeardAt->msecsTo(now)) / 1000.0 > *style.speechEndsAfter) {
        isUserSpeaking = false;
        speechStartedMs.reset();
        stopWasInferred = true;
    }
    // At 10000 ms the request still stands; at 10001 it becomes a wish again, keeping its origin,
    // and the flush below may ask anew in the same tick.
    if (askedAt && askedAt->msecsTo(now) > kReaskAfterMs) {
        wantsResponse = true;
        wantedOrigin = merge(asked, wantedOrigin);
        asked.reset();
        askedAt.reset();
    }
    return flush(now);
}

VoiceConversation::Effects VoiceConversation::handle(const VoiceEvent &event, const QDateTime &at)
{
    Effects out;
    using E = VoiceEvent;
    if (event.as<E::Opened>() || event.as<E::Other>())
        return out;
    if (event.as<E::Ready>()) {
        isReady = true;
        out.push_back(Effect::Ready {});
        append(out, flush(at));
        return out;
    }
    if (const auto *e = event.as<E::SpeechStarted>()) {
        isUserSpeaking = true;
        speechStartedMs = e->atMs;
        lastHeardAt = at;
        stopWasInferred = false;
        // Audio of the interrupted item can still arrive after this; the Audio branch drops it by
        // this set.
        if (isResponding && speakingItem)
            cutItems.insert(*speakingItem);
        out.push_back(Effect::BargeIn {});
        if (e->item)
            out.push_back(Effect::Line {lineFor(*e->item, VoiceEntry::Kind::you, at)});
        return out;
    }
    if (const auto *e = event.as<E::SpeechStopped>()) {
        isUserSpeaking = false;
        const auto started = speechStartedMs;
        speechStartedMs.reset();
        if (stopWasInferred)
            stopWasInferred = false;
        else
            ownerSpokeAt = at;
        // Needs both marks in the right order: speech from 1200 to 3700 gives Spoke 2500, and a
        // missing or reversed mark gives none.
        if (started && e->atMs && *started < *e->atMs)
            out.push_back(Effect::Spoke {*e->atMs - *started});
        return out;
    }
    if (const auto *e = event.as<E::Heard>()) {
        lastHeardAt = at;
        VoiceEntry &line = lineFor(e->item, VoiceEntry::Kind::you, at);
        if (!e->isFinal) {
            line.text += e->text;
            out.push_back(Effect::Line {line});
            return out;
        }
        // The final text replaces the collected pieces. If nothing is left after trimming, the
        // line is withdrawn instead of shown empty.
        line.text = e->text.trimmed();
        VoiceEntry done = line;
        lines.erase(e->item);
        if (done.text.isEmpty())
            out.push_back(Effect::DropLine {e->item});
        else
            out.push_back(Effect::Line {std::move(done)});
        return out;
    }
    if (const auto *e = event.as<E::Unheard>()) {
        if (e->item) {
            const auto it = lines.find(*e->item);
            if (it != lines.end()) {
                const bool empty = it->second.text.isEmpty();
                lines.erase(it);
                if (empty)
                    out.push_back(Effect::DropLine {*e->item});
            }
        }
        return out;
    }
    if (const auto *e = event.as<E::Audio>()) {
        if (cutItems.contains(e->item))
            return out;
        speakingItem = e->item;
        out.push_back(Effect::Play {e->pcm, e->item});
        return out;
    }
    if (const auto *e = event.as<E::Said>()) {
        VoiceEntry &line = lineFor(e->item, VoiceEntry::Kind::it, at);
        if (!e->isFinal) {
            line.text += e->text;
            out.push_back(Effect::Line {line});
            return out;
        }
        // The final text is taken only if it is at least as long as the pieces collected so far,
        // so a shorter one cannot cut what was already shown.
        if (characterCount(e->text) >= characterCount(line.text))
            line.text = e->text;
        VoiceEntry done = line;
        lines.erase(e->item);
        out.push_back(Effect::Line {std::move(done)});
        return out;
    }
    if (event.as<E::ResponseStarted>()) {
        isResponding = true;
        // Decides whether the response's tools may act. The window is cleared right after, so one
        // stretch of speech marks one response as the owner's, and any open wish counts as met.
        origin = within(ownerSpokeAt, at, kOwnerWindowMs) ? Origin::owner : asked.value_or(Origin::note);
        ownerSpokeAt.reset();
        asked.reset();
        askedAt.reset();
        wantsResponse = false;
        wantedOrigin.reset();
        return out;
    }
    if (const auto *e = event.as<E::ResponseDone>()) {
        isResponding = false;
        speakingItem.reset();
        if (e->usage)
            out.push_back(Effect::Used {*e->usage});
        // toolsOrigin keeps this response's origin, since another response may start and overwrite
        // origin before the outputs return. Calls of a response that did not complete are not run.
        if (e->completed && !e->calls.empty()) {
            toolsRunning += qint64(e->calls.size());
            toolsOrigin = origin;
            out.push_back(Effect::Run {e->calls, origin == Origin::owner});
            return out;
        }
        append(out, flush(at));
        return out;
    }
    if (const auto *e = event.as<E::Failed>()) {
        // asked may already be cleared here, so the origin is taken from lastAsked. Clearing asked
        // lets flush() ask again once it is quiet.
        if (e->code == QLatin1String("busy")) {
            wantsResponse = true;
            wantedOrigin = merge(lastAsked, wantedOrigin);
            asked.reset();
            askedAt.reset();
            append(out, flush(at));
            return out;
        }
        out.push_back(Effect::Problem {e->code, e->message});
        return out;
    }
    return out;
}

QString VoiceConversation::costText(double dollars)
{
    return dollarText(dollars) + QStringLiteral(" this conversation");
}

QString VoiceConversation::dollarText(double dollars)
{
    const double shown = (std::isnan(dollars) || dollars < 0) ? 0.0 : dollars;
    return QString::asprintf("$%.2f", shown);
}

} // namespace quorvel
