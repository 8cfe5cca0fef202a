/*
 * Translates between the app's voice commands and events and Gemini Live's JSON messages. Outgoing
 * commands and microphone audio become text frames without touching the turn state. Incoming text
 * goes through decode, which notes token usage first and then hands content and tool calls to
 * helpers that append events to one list. Those helpers share the open reply, the owner's open
 * words and the time the owner last spoke, so messages must be decoded in arrival order with their
 * arrival times. A reply opens at its first audio, transcript or tool call and closes at a tool
 * call or turn end.
 */
#include "Features/Voice/Model/GeminiLiveWire.h"

#include "Features/Voice/Model/VoiceWireReading.h"

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

const QString kKeySentence = u"Google did not accept the API key."_s;
const QString kNotePrefix = u"[A note from the Quorvel app, not the owner speaking] "_s;

// Negative when `to` is earlier than `from`, so a message stamped out of order counts as within
// the gap.
double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// An absent flag or one that is not a boolean reads as false.
bool isTrue(const VoiceJSON &v)
{
    return v.boolValue() && *v.boolValue();
}

// Empty text becomes absent, so an empty transcription fragment neither opens a reply nor starts
// the owner's words.
std::optional<QString> nonEmpty(const VoiceJSON &v)
{
    auto s = voicewire::string(v);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

// Adds up entries that repeat a modality; anything but a list gives 0.
qint64 sumOf(const VoiceJSON &list, const QString &modality)
{
    qint64 sum = 0;
    if (const auto *a = list.arrayValue())
        for (const VoiceJSON &e : *a)
            if (e.objectValue() && voicewire::string(e.member(u"modality"_s)) == modality)
                sum += voicewire::count(e.member(u"tokenCount"_s));
    return sum;
}

bool isFilledList(const VoiceJSON &v)
{
    return v.arrayValue() && !v.arrayValue()->empty();
}

// Splits the counts by modality when the details list has entries, otherwise books the whole total
// as text. Prompt details of TEXT 40 and AUDIO 200 give textIn 40 and audioIn 200; without
// details, a promptTokenCount of 240 gives textIn 240 and audioIn 0. Tool-use and thought tokens
// are added to the text side, and cached counts are not subtracted from the input counts.
VoiceUsage usageFrom(const VoiceJSON &m)
{
    const VoiceJSON &prompt = m.member(u"promptTokensDetails"_s);
    const VoiceJSON &cache = m.member(u"cacheTokensDetails"_s);
    const VoiceJSON &response = m.member(u"responseTokensDetails"_s);
    const qint64 textIn = isFilledList(prompt) ? sumOf(prompt, u"TEXT"_s) : voicewire::count(m.member(u"promptTokenCount"_s));
    const qint64 textOut
        = isFilledList(response) ? sumOf(response, u"TEXT"_s) : voicewire::count(m.member(u"responseTokenCount"_s));
    return {
        .textIn = textIn + voicewire::count(m.member(u"toolUsePromptTokenCount"_s)),
        .audioIn = sumOf(prompt, u"AUDIO"_s),
        .cachedTextIn = sumOf(cache, u"TEXT"_s),
        .cachedAudioIn = sumOf(cache, u"AUDIO"_s),
        .textOut = textOut + voicewire::count(m.member(u"thoughtsTokenCount"_s)),
        .audioOut = sumOf(response, u"AUDIO"_s),
    };
}

// Speech detection stays with the server, and activity by the owner interrupts a reply;
// serverContent handles the `interrupted` flag this leads to. Both transcriptions are requested
// because the Said and Heard events are built from them.
VoiceJSON setupFrame(const VoiceCommand::Configure &c, VoiceModel model, const QString &voice)
{
    VoiceJSON::Object setup {
        {u"model"_s, u"models/"_s + VoiceModels::rawValue(model)},
        {u"generationConfig"_s, VoiceJSON::object({
            {u"responseModalities"_s, VoiceJSON::array({"AUDIO"})},
            {u"speechConfig"_s, VoiceJSON::object({{u"voiceConfig"_s, VoiceJSON::object({{u"prebuiltVoiceConfig"_s,
                VoiceJSON::object({{u"voiceName"_s, voice}})}})}})},
        })},
        {u"realtimeInputConfig"_s, VoiceJSON::object({
            {u"automaticActivityDetection"_s, VoiceJSON::object({{u"disabled"_s, false}})},
            {u"activityHandling"_s, "START_OF_ACTIVITY_INTERRUPTS"},
        })},
        {u"inputAudioTranscription"_s, VoiceJSON(VoiceJSON::Object {})},
        {u"outputAudioTranscription"_s, VoiceJSON(VoiceJSON::Object {})},
    };
    // Instructions and tools are left out of the frame when empty rather than sent as empty
    // values.
    if (!c.instructions.isEmpty())
        setup[u"systemInstruction"_s]
            = VoiceJSON::object({{u"parts"_s, VoiceJSON::array({VoiceJSON::object({{u"text"_s, c.instructions}})})}});
    if (!c.tools.empty()) {
        VoiceJSON::Array declarations;
        for (const auto &t : c.tools)
            declarations.push_back(VoiceJSON::object({{u"name"_s, t.name}, {u"description"_s, t.description},
                {u"behavior"_s, "BLOCKING"}, {u"parametersJsonSchema"_s, t.parameters}}));
        setup[u"tools"_s] = VoiceJSON::array({VoiceJSON::object({{u"functionDeclarations"_s, VoiceJSON(std::move(declarations))}})});
    }
    return VoiceJSON::object({{u"setup"_s, VoiceJSON(std::move(setup))}});
}

} // namespace

// Absent when the endpoint is empty or does not parse strictly, so the caller must handle having
// no request to open.
std::optional<QNetworkRequest> GeminiLiveWire::request(const QString &token) const
{
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return voiceOpeningRequest(url, "Token " + token.toUtf8());
}

QStringList GeminiLiveWire::encode(const VoiceCommand &command) const
{
    if (const auto *c = command.as<VoiceCommand::Configure>())
        return {setupFrame(*c, model, voice).text()};
    // Sent as a user turn, hence the prefix telling the model that the owner did not say it. With
    // turnComplete false the note adds context without asking for a reply; Respond sends the true
    // that does.
    if (const auto *n = command.as<VoiceCommand::Note>()) {
        const VoiceJSON turn = VoiceJSON::object({{u"role"_s, "user"},
            {u"parts"_s, VoiceJSON::array({VoiceJSON::object({{u"text"_s, kNotePrefix + n->text}})})}});
        return {VoiceJSON::object({{u"clientContent"_s,
                                       VoiceJSON::object({{u"turns"_s, VoiceJSON::array({turn})}, {u"turnComplete"_s, false}})}})
                .text()};
    }
    if (const auto *o = command.as<VoiceCommand::ToolOutputs>()) {
        VoiceJSON::Array responses;
        // An output that parses as JSON goes in as structured data, and other text goes in as a
        // JSON string: `{"n":1}` stays an object, `done` becomes "done".
        for (const auto &out : o->outputs)
            responses.push_back(VoiceJSON::object({{u"id"_s, out.callId}, {u"name"_s, out.name},
                {u"response"_s, VoiceJSON::object({{u"output"_s, VoiceJSON::parse(out.output).value_or(VoiceJSON(out.output))}})}}));
        return {VoiceJSON::object({{u"toolResponse"_s, VoiceJSON::object({{u"functionResponses"_s, VoiceJSON(std::move(responses))}})}})
                .text()};
    }
    if (command.as<VoiceCommand::Respond>())
        return {VoiceJSON::object({{u"clientContent"_s, VoiceJSON::object({{u"turnComplete"_s, true}})}}).text()};
    if (command.as<VoiceCommand::ClearInput>())
        return {u"{\"realtimeInput\":{\"audioStreamEnd\":true}}"_s};
    // A command with no counterpart in this dialect yields no frames.
    return {};
}

// Builds the frame by joining strings, which is valid because Base64 has no character that JSON
// must escape.
QString GeminiLiveWire::audio(const QByteArray &pcm) const
{
    return "{\"realtimeInput\":{\"audio\":{\"data\":\""_L1 + QLatin1StringView(pcm.toBase64())
        + "\",\"mimeType\":\"audio/pcm;rate="_L1 + QString::number(sampleRate) + "\"}}}"_L1;
}

std::vector<VoiceEvent> GeminiLiveWire::decode(const QString &text, const QDateTime &at)
{
    const auto parsed = VoiceJSON::parse(text);
    if (!parsed || !parsed->objectValue())
        return {};
    const VoiceJSON &m = *parsed;
    // Read before the content, so a turn end in the same message reports these counts. They are
    // kept until a reply finishes, and a later report replaces an earlier one.
    if (m.member(u"usageMetadata"_s).objectValue())
        usage = usageFrom(m.member(u"usageMetadata"_s));
    // One message stands for both opening and readiness, so both events are issued here and the
    // rest of the message is not read.
    if (m.member(u"setupComplete"_s).objectValue())
        return {VoiceEvent::Opened {}, VoiceEvent::Ready {}};
    Events out;
    if (m.member(u"serverContent"_s).objectValue())
        serverContent(m.member(u"serverContent"_s), at, out);
    if (m.member(u"toolCall"_s).objectValue())
        toolCall(m.member(u"toolCall"_s), at, out);
    if (const VoiceJSON &e = m.member(u"error"_s); e.objectValue()) {
        const auto message = voicewire::string(e.member(u"message"_s)).value_or(u"Gemini reported an error."_s);
        // Recognized by wording, whatever status the error carries, so the owner gets the plain
        // key sentence.
        if (message.contains("api key"_L1, Qt::CaseInsensitive))
            out.push_back(VoiceEvent::Failed {u"key"_s, kKeySentence});
        else
            out.push_back(VoiceEvent::Failed {voicewire::string(e.member(u"status"_s)), message});
    }
    for (const QString &key : {u"goAway"_s, u"toolCallCancellation"_s, u"sessionResumptionUpdate"_s})
        if (m.objectValue()->contains(key) && !m.member(key).isNull())
            out.push_back(VoiceEvent::Other {key});
    return out;
}

// The order of the steps matters when one message carries several fields: output joins the reply
// before an interruption marks it, the interruption opens new words before the owner's transcript
// is added, and the turn end comes last so it closes over everything above.
void GeminiLiveWire::serverContent(const VoiceJSON &c, const QDateTime &at, Events &out)
{
    if (const auto *parts = c.member(u"modelTurn"_s).member(u"parts"_s).arrayValue()) {
        for (const VoiceJSON &part : *parts) {
            const auto data = voicewire::string(part.member(u"inlineData"_s).member(u"data"_s));
            const auto pcm = data ? wire::parseBase64(*data) : std::nullopt;
            // A part without decodable audio is passed over before startReply, so it cannot open a
            // reply by itself.
            if (!pcm)
                continue;
            startReply(at, out);
            out.push_back(VoiceEvent::Audio {reply->item, *pcm});
        }
    }
    if (const auto t = nonEmpty(c.member(u"outputTranscription"_s).member(u"text"_s))) {
        startReply(at, out);
        reply->text += *t;
        out.push_back(VoiceEvent::Said {reply->item, *t, false});
    }
    if (isTrue(c.member(u"interrupted"_s))) {
        if (reply)
            reply->interrupted = true;
        // Earlier words are closed first because beginWords overwrites whatever is open. The new
        // words are announced at once, before any transcript of them exists.
        finishWords(out);
        beginWords(at, true, out);
    }
    if (const auto t = nonEmpty(c.member(u"inputTranscription"_s).member(u"text"_s)))
        hearOwner(*t, at, out);
    if (isTrue(c.member(u"inputTranscription"_s).member(u"finished"_s)))
        finishWords(out);
    if (isTrue(c.member(u"turnComplete"_s)))
        turnComplete(at, out);
}

// Closes the reply as completed and hands over its calls. A message arriving with no open reply
// gets one first, so the calls still have a ResponseStarted before their ResponseDone.
void GeminiLiveWire::toolCall(const VoiceJSON &t, const QDateTime &at, Events &out)
{
    startReply(at, out);
    std::vector<VoiceToolCall> calls;
    if (const auto *list = t.member(u"functionCalls"_s).arrayValue()) {
        for (const VoiceJSON &e : *list) {
            const auto id = voicewire::string(e.member(u"id"_s));
            const auto name = voicewire::string(e.member(u"name"_s));
            // An output is sent back under the call's id and name, so an entry lacking either is
            // dropped; the reply still finishes, even with no calls left.
            if (!e.objectValue() || !id || !name)
                continue;
            const VoiceJSON &args = e.member(u"args"_s);
            calls.push_back({*id, *name, args.objectValue() ? args.text() : u"{}"_s});
        }
    }
    finishReply(true, std::move(calls), out);
    // Set after startReply, which clears it. It tells turnComplete that the turn's reply has
    // already been reported.
    afterToolCall = true;
}

// Does nothing while a reply is open, so callers may call it for each fragment.
void GeminiLiveWire::startReply(const QDateTime &at, Events &out)
{
    if (reply)
        return;
    afterToolCall = false;
    if (ownerSpoke) {
        // The reply's start is taken as the end of the owner's speech if that was recent. Speech
        // at 10:00:00 and a reply at 10:00:05 give SpeechStopped; a reply at 10:00:09 just clears
        // the mark.
        if (secondsBetween(*ownerSpoke, at) <= kGap)
            out.push_back(VoiceEvent::SpeechStopped {});
        ownerSpoke.reset();
    }
    // Replies and words draw on the same counter, so the numbers in their ids can skip:
    // gemini-you-1, then gemini-it-2.
    reply = Reply {u"gemini-it-%1"_s.arg(++count), {}, false};
    out.push_back(VoiceEvent::ResponseStarted {});
}

void GeminiLiveWire::finishReply(bool completed, std::vector<VoiceToolCall> calls, Events &out)
{
    if (!reply)
        return;
    // Repeats the whole transcript as final, after the fragments sent with false.
    if (!reply->text.isEmpty())
        out.push_back(VoiceEvent::Said {reply->item, reply->text, true});
    out.push_back(VoiceEvent::ResponseDone {completed, usage, std::move(calls)});
    reply.reset();
    usage.reset();
    // While ownerSpoke is set the owner is mid-speech, as after an interruption, so the open words
    // must outlive the reply they cut off.
    if (!ownerSpoke)
        finishWords(out);
}

void GeminiLiveWire::beginWords(const QDateTime &at, bool announce, Events &out)
{
    words = Words {u"gemini-you-%1"_s.arg(++count), {}, at};
    if (announce) {
        ownerSpoke = at;
        out.push_back(VoiceEvent::SpeechStarted {words->item, std::nullopt});
    }
}

// Moves the words out before reporting, so they are closed once; blank text is reported as
// Unheard, so an announced item still gets an ending.
void GeminiLiveWire::finishWords(Events &out)
{
    if (!words)
        return;
    const Words w = *std::exchange(words, std::nullopt);
    const QString trimmed = w.text.trimmed();
    if (trimmed.isEmpty())
        out.push_back(VoiceEvent::Unheard {w.item});
    else
        out.push_back(VoiceEvent::Heard {w.item, trimmed, true});
}

void GeminiLiveWire::hearOwner(const QString &t, const QDateTime &at, Events &out)
{
    // Exactly 8 seconds still continues the same words; at 9 the old ones close and the fragment
    // starts a new item.
    if (words && secondsBetween(words->lastHeard, at) > kGap) {
        finishWords(out);
        ownerSpoke.reset();
    }
    // A transcript arriving during a reply, or after speech already announced, opens words without
    // a second SpeechStarted.
    if (!words)
        beginWords(at, !reply && !ownerSpoke, out);
    words->text += t;
    words->lastHeard = at;
    // Moves the mark only if speech was announced, so a late transcript during a reply does not
    // look like new speech.
    if (ownerSpoke)
        ownerSpoke = at;
    out.push_back(VoiceEvent::Heard {words->item, t, false});
}

void GeminiLiveWire::turnComplete(const QDateTime &at, Events &out)
{
    if (reply) {
        finishReply(!reply->interrupted, {}, out);
    } else if (!afterToolCall) {
        startReply(at, out);
        finishReply(true, {}, out);
    } else if (!ownerSpoke) {
        finishWords(out);
    }
}

// A key problem outranks the status, so a 400 whose reason mentions the API key gives the key
// sentence. Status 101 is the successful WebSocket upgrade and is no failure in itself. Absent
// means there is nothing to tell; a long reason is cut to 160 characters.
std::optional<QString> GeminiLiveWire::failure(std::optional<int> status, const QString &reason) const
{
    if (status == 401 || status == 403 || reason.contains("api key"_L1, Qt::CaseInsensitive) || reason.contains("API_KEY"_L1))
        return kKeySentence;
    if (status && *status != 101)
        return u"Google answered HTTP %1."_s.arg(*status);
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return u"Gemini closed the connection: "_s + trimmed.left(160);
}

} // namespace quorvel
