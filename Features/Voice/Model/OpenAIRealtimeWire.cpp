/*
 * Translates between the app's voice commands and events and the JSON text frames of OpenAI's
 * realtime socket. On the way out, encode turns a command into zero or more frames and audio wraps
 * raw sound; on the way in, decode looks at a frame's type and builds at most one event, leaving
 * finished responses and errors to the helpers at the top. request prepares the opening handshake,
 * and failure words a connection that was refused. Nothing is remembered between calls, so a frame
 * decodes the same whatever came before it.
 */
#include "Features/Voice/Model/OpenAIRealtimeWire.h"

#include "Features/Voice/Model/VoiceWireReading.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Shared by failure, for a refused handshake, and failed, for an error event on an open socket, so
// the person reads the same sentence either way.
const QString kKeySentence = u"OpenAI did not accept the API key."_s;

VoiceJSON audioFormat(int rate)
{
    return VoiceJSON::object({{u"type"_s, "audio/pcm"}, {u"rate"_s, rate}});
}

// One rate is declared for both directions, so the bytes given to audio and the bytes played from
// Audio events must both be at the wire's sample rate.
VoiceJSON sessionUpdate(const VoiceCommand::Configure &c, const QString &voice, int rate)
{
    VoiceJSON::Array tools;
    for (const auto &t : c.tools)
        tools.push_back(VoiceJSON::object({{u"type"_s, "function"}, {u"name"_s, t.name},
            {u"description"_s, t.description}, {u"parameters"_s, t.parameters}}));
    // Without the transcription entry the server sends no text of what the person said, and decode
    // would have no Heard events to make. With both turn flags on, the server itself starts a
    // reply when it judges a turn finished and cuts a reply off when the person speaks, so
    // ordinary speech needs no Respond command.
    const VoiceJSON input = VoiceJSON::object({
        {u"format"_s, audioFormat(rate)},
        {u"transcription"_s, VoiceJSON::object({{u"model"_s, "gpt-4o-mini-transcribe"}})},
        {u"turn_detection"_s, VoiceJSON::object({{u"type"_s, "semantic_vad"}, {u"create_response"_s, true},
            {u"interrupt_response"_s, true}})},
    });
    const VoiceJSON output = VoiceJSON::object({{u"format"_s, audioFormat(rate)}, {u"voice"_s, voice}});
    return VoiceJSON::object({
        {u"type"_s, "session.update"},
        {u"session"_s, VoiceJSON::object({
            {u"type"_s, "realtime"},
            {u"output_modalities"_s, VoiceJSON::array({"audio"})},
            {u"instructions"_s, c.instructions},
            {u"audio"_s, VoiceJSON::object({{u"input"_s, input}, {u"output"_s, output}})},
            {u"tools"_s, VoiceJSON(std::move(tools))},
            {u"tool_choice"_s, "auto"},
        })},
    });
}

// Counts are copied as reported, with no subtraction: 100 text tokens in, 40 of them cached, give
// textIn 100 and cachedTextIn 40.
VoiceUsage usageFrom(const VoiceJSON &u)
{
    const VoiceJSON &in = u.member(u"input_token_details"_s);
    const VoiceJSON &cached = in.member(u"cached_tokens_details"_s);
    const VoiceJSON &out = u.member(u"output_token_details"_s);
    return {
        .textIn = voicewire::count(in.member(u"text_tokens"_s)),
        .audioIn = voicewire::count(in.member(u"audio_tokens"_s)),
        .cachedTextIn = voicewire::count(cached.member(u"text_tokens"_s)),
        .cachedAudioIn = voicewire::count(cached.member(u"audio_tokens"_s)),
        .textOut = voicewire::count(out.member(u"text_tokens"_s)),
        .audioOut = voicewire::count(out.member(u"audio_tokens"_s)),
    };
}

// Tool calls are read from the finished response, not from streamed argument pieces, which decode
// passes on as Other. A call therefore arrives with its arguments complete.
VoiceEvent responseDone(const VoiceJSON &r)
{
    VoiceEvent::ResponseDone done;
    // A missing status compares unequal to the word, so it counts as not completed. Calls and
    // usage are still collected in that case.
    done.completed = voicewire::string(r.member(u"status"_s)) == u"completed"_s;
    if (const auto *output = r.member(u"output"_s).arrayValue()) {
        for (const VoiceJSON &e : *output) {
            if (!e.objectValue() || voicewire::string(e.member(u"type"_s)) != u"function_call"_s)
                continue;
            const auto id = voicewire::string(e.member(u"call_id"_s));
            const auto name = voicewire::string(e.member(u"name"_s));
            // A tool's output is matched to its call by call_id, so a call without one could not
            // be answered and is skipped. Missing arguments do not drop the call; they become an
            // empty object.
            if (!id || !name)
                continue;
            done.calls.push_back({*id, *name, voicewire::string(e.member(u"arguments"_s)).value_or(u"{}"_s)});
        }
    }
    const VoiceJSON &usage = r.member(u"usage"_s);
    if (usage.objectValue())
        done.usage = usageFrom(usage);
    return done;
}

VoiceEvent failed(const VoiceJSON &e)
{
    const QString message = voicewire::string(e.member(u"message"_s)).value_or(u"OpenAI reported an error."_s);
    const auto code = voicewire::string(e.member(u"code"_s));
    if (code == u"invalid_api_key"_s)
        return VoiceEvent::Failed {u"key"_s, kKeySentence};
    // Asking for a reply while one is running gets its own code, so the caller can tell it from a
    // real failure. The server's message is kept.
    if (code == u"conversation_already_has_active_response"_s)
        return VoiceEvent::Failed {u"busy"_s, message};
    // Other errors keep the server's code, which may be absent. A message that mentions "API key",
    // in exactly that case, is replaced by the fixed sentence even though the code is not "key".
    return VoiceEvent::Failed {code, message.contains("API key"_L1) ? kKeySentence : message};
}

} // namespace

std::optional<QNetworkRequest> OpenAIRealtimeWire::request(const QString &token) const
{
    // Strict parsing refuses a malformed endpoint instead of repairing it, so a bad setting gives
    // no request at all.
    QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(u"model"_s, VoiceModels::rawValue(model));
    // This replaces the whole query: an endpoint ending in "?a=1" keeps its path but loses that
    // item, leaving only the model.
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return voiceOpeningRequest(url, "Bearer " + token.toUtf8());
}

// A command with no counterpart in this dialect gives an empty list, so there is nothing to send.
// Frames must go out in list order.
QStringList OpenAIRealtimeWire::encode(const VoiceCommand &command) const
{
    QStringList frames;
    if (const auto *c = command.as<VoiceCommand::Configure>()) {
        frames << sessionUpdate(*c, voice, sampleRate).text();
    } else if (const auto *n = command.as<VoiceCommand::Note>()) {
        // The text goes in as a system message, so the model does not take it for the person's
        // words. Adding an item does not start a reply; that takes a Respond command.
        const VoiceJSON content = VoiceJSON::object({{u"type"_s, "input_text"}, {u"text"_s, n->text}});
        frames << VoiceJSON::object({{u"type"_s, "conversation.item.create"},
                                      {u"item"_s, VoiceJSON::object({{u"type"_s, "message"}, {u"role"_s, "system"},
                                                      {u"content"_s, VoiceJSON::array({content})}})}})
                      .text();
    } else if (const auto *o = command.as<VoiceCommand::ToolOutputs>()) {
        // One frame for each output, and no request for a reply after them, so several results can
        // be added before a single Respond.
        for (const auto &out : o->outputs)
            frames << VoiceJSON::object({{u"type"_s, "conversation.item.create"},
                                          {u"item"_s, VoiceJSON::object({{u"type"_s, "function_call_output"},
                                                          {u"call_id"_s, out.callId}, {u"output"_s, out.output}})}})
                          .text();
    } else if (const auto *t = command.as<VoiceCommand::Truncate>()) {
        // Tells the server how much of the reply was actually heard, so the conversation does not
        // go on as if the rest had been. A negative time is raised to 0.
        frames << VoiceJSON::object({{u"type"_s, "conversation.item.truncate"}, {u"item_id"_s, t->item},
                                      {u"content_index"_s, 0}, {u"audio_end_ms"_s, std::max<qint64>(t->heardMs, 0)}})
                      .text();
    } else if (command.as<VoiceCommand::Respond>()) {
        frames << VoiceJSON::object({{u"type"_s, "response.create"}}).text();
    } else if (command.as<VoiceCommand::ClearInput>()) {
        frames << VoiceJSON::object({{u"type"_s, "input_audio_buffer.clear"}}).text();
    }
    return frames;
}

QString OpenAIRealtimeWire::audio(const QByteArray &pcm) const
{
    // The frame can be joined by hand because the Base64 alphabet has no character that JSON must
    // escape. Two zero bytes, one silent 16-bit sample, become "AAA=".
    return "{\"type\":\"input_audio_buffer.append\",\"audio\":\""_L1 + QLatin1StringView(pcm.toBase64()) + "\"}"_L1;
}

std::vector<VoiceEvent> OpenAIRealtimeWire::decode(const QString &text, const QDateTime &)
{
    const auto parsed = VoiceJSON::parse(text);
    // Text that is not a JSON object, an empty object and an object without a string type all give
    // no event, while a typed frame gives exactly one.
    if (!parsed || !parsed->objectValue() || parsed->objectValue()->empty())
        return {};
    const VoiceJSON &m = *parsed;
    const auto type = voicewire::string(m.member(u"type"_s));
    if (!type)
        return {};
    const auto str = [&m](const char *key) { return voicewire::string(m.member(QString::fromLatin1(key))); };
    const auto num = [&m](const char *key) { return voicewire::whole(m.member(QString::fromLatin1(key))); };
    // The fallback for types not handled below, and also for handled types whose needed fields are
    // missing or unreadable.
    const VoiceEvent other = VoiceEvent::Other {*type};
    // Transcript pieces and finals share one shape: an item and a text member.
    const auto textEvent = [&](const char *textKey, bool isFinal, bool said) -> VoiceEvent {
        const auto item = str("item_id");
        const auto t = str(textKey);
        if (!item || !t)
            return other;
        // Said is the model's speech and Heard the person's. A final event carries the full text,
        // not one more piece.
        if (said)
            return VoiceEvent::Said {*item, *t, isFinal};
        return VoiceEvent::Heard {*item, *t, isFinal};
    };

    if (*type == u"session.created"_s)
        return {VoiceEvent::Opened {}};
    if (*type == u"session.updated"_s)
        return {VoiceEvent::Ready {}};
    // A missing item id does not suppress this event, unlike the transcript and audio events,
    // which turn into Other without one.
    if (*type == u"input_audio_buffer.speech_started"_s)
        return {VoiceEvent::SpeechStarted {str("item_id"), num("audio_start_ms")}};
    if (*type == u"input_audio_buffer.speech_stopped"_s)
        return {VoiceEvent::SpeechStopped {num("audio_end_ms")}};
    if (*type == u"conversation.item.input_audio_transcription.delta"_s)
        return {textEvent("delta", false, false)};
    if (*type == u"conversation.item.input_audio_transcription.completed"_s)
        return {textEvent("transcript", true, false)};
    if (*type == u"conversation.item.input_audio_transcription.failed"_s)
        return {VoiceEvent::Unheard {str("item_id")}};
    if (*type == u"response.created"_s)
        return {VoiceEvent::ResponseStarted {}};
    if (*type == u"response.output_audio.delta"_s) {
        const auto item = str("item_id");
        const auto delta = str("delta");
        // Audio that is not valid Base64 becomes Other, so no damaged sound is passed on.
        const auto pcm = delta ? wire::parseBase64(*delta) : std::nullopt;
        if (!item || !pcm)
            return {other};
        return {VoiceEvent::Audio {*item, *pcm}};
    }
    if (*type == u"response.output_audio_transcript.delta"_s)
        return {textEvent("delta", false, true)};
    if (*type == u"response.output_audio_transcript.done"_s)
        return {textEvent("transcript", true, true)};
    if (*type == u"response.done"_s)
        return {responseDone(m.member(u"response"_s))};
    if (*type == u"error"_s)
        return {failed(m.member(u"error"_s))};
    return {other};
}

std::optional<QString> OpenAIRealtimeWire::failure(std::optional<int> status, const QString &reason) const
{
    // The key is checked first, so a reason naming invalid_api_key counts even when the status is
    // absent or 101.
    if (status == 401 || reason.contains("invalid_api_key"_L1))
        return kKeySentence;
    // 101 is the normal answer that switches a connection to WebSocket, so it is not an HTTP
    // failure. A status of 429 gives "OpenAI answered HTTP 429."
    if (!status || *status == 101)
        return std::nullopt;
    return u"OpenAI answered HTTP %1."_s.arg(*status);
}

} // namespace quorvel
