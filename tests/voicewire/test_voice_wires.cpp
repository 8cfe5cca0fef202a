/*
 * Checks two realtime voice protocols against hand-written tables: commands are encoded to JSON
 * frames, and server messages are decoded to events that are compared as text. The OpenAI rows
 * each decode one message on a fresh wire. The Gemini rows feed a sequence of timed messages to
 * one wire, because its events depend on what came before and on how long ago. Further tests cover
 * the opening request, the sentences for failed connections, token usage, and the independence of
 * a cloned wire.
 */
#include "Features/Voice/Model/GeminiLiveWire.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
#include "VoiceEventText.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The endpoint is a parameter so that openingRequests can pass one with a query of its own or one
// that is no valid URL.
OpenAIRealtimeWire openAI(QString endpoint = QStringLiteral("wss://api.openai.com/v1/realtime"))
{
    return OpenAIRealtimeWire(VoiceModel::mini, QStringLiteral("marin"), std::move(endpoint));
}

GeminiLiveWire gemini()
{
    return GeminiLiveWire(VoiceModel::geminiLive, QStringLiteral("Kore"),
        QStringLiteral("wss://generativelanguage.googleapis.com/ws/"
                       "google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained"));
}

// The parse result is dereferenced while statics are initialised, so this text has to stay valid
// JSON. The keys are given as type, properties but appear in the golden frames as properties,
// type.
const VoiceToolDefinition kTool {QStringLiteral("list_sessions"), QStringLiteral("Lists"),
    *VoiceJSON::parse(QString::fromUtf8(jq("{'type':'object','properties':{}}")))};

// A fixed instant, so that decoding never depends on the clock of the machine running the tests.
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Seconds after kStart, cut to whole milliseconds: at(8.5) is kStart plus 8500 ms.
QDateTime at(double seconds)
{
    return kStart.addMSecs(qint64(seconds * 1000));
}

} // namespace

// Qt runs each private slot as a test. A slot named like another plus _data runs first and fills
// the table, and the test then runs once per row.
class TestVoiceWires : public QObject {
    Q_OBJECT
private slots:
    // ---- frames ------------------------------------------------------------------------

    void openAIFrames_data()
    {
        // Both columns are lists because one command can give no frame, one or several. The values
        // streamed into a row must follow the order and types of these columns.
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("golden");
        const auto wire = openAI();
        // Taking the command by value lets each row pass a different command type, which converts
        // to VoiceCommand. Encoding happens here, while the table is built, so the test itself
        // only compares.
        const auto frames = [&](VoiceCommand c) { return wire.encode(c); };
        QTest::newRow("configure") << frames(VoiceCommand::Configure {QStringLiteral("Be brief."), {kTool}})
                                   << QStringList {QString::fromUtf8(jq(
                                          "{'session':{'audio':{'input':{'format':{'rate':24000,'type':'audio/pcm'},"
                                          "'transcription':{'model':'gpt-4o-mini-transcribe'},"
                                          "'turn_detection':{'create_response':true,'interrupt_response':true,'type':'semantic_vad'}},"
                                          "'output':{'format':{'rate':24000,'type':'audio/pcm'},'voice':'marin'}},"
                                          "'instructions':'Be brief.','output_modalities':['audio'],'tool_choice':'auto',"
                                          "'tools':[{'description':'Lists','name':'list_sessions',"
                                          "'parameters':{'properties':{},'type':'object'},'type':'function'}],"
                                          "'type':'realtime'},'type':'session.update'}"))};
        // With nothing set, the instructions and tools are still sent, as an empty string and an
        // empty list. The Gemini setup leaves both out instead.
        QTest::newRow("configure, bare") << frames(VoiceCommand::Configure {})
                                         << QStringList {QString::fromUtf8(jq(
                                                "{'session':{'audio':{'input':{'format':{'rate':24000,'type':'audio/pcm'},"
                                                "'transcription':{'model':'gpt-4o-mini-transcribe'},"
                                                "'turn_detection':{'create_response':true,'interrupt_response':true,'type':'semantic_vad'}},"
                                                "'output':{'format':{'rate':24000,'type':'audio/pcm'},'voice':'marin'}},"
                                                "'instructions':'','output_modalities':['audio'],'tool_choice':'auto',"
                                                "'tools':[],'type':'realtime'},'type':'session.update'}"))};
        // The text contains a double quote and a line break, which must arrive escaped inside the
        // JSON string. The note becomes a system message and no response.create follows it.
        QTest::newRow("note") << frames(VoiceCommand::Note {QStringLiteral("Say \"hi\"\nnow")})
                              << QStringList {QStringLiteral("{\"item\":{\"content\":[{\"text\":\"Say \\\"hi\\\"\\nnow\","
                                                             "\"type\":\"input_text\"}],\"role\":\"system\",\"type\":\"message\"},"
                                                             "\"type\":\"conversation.item.create\"}")};
        // One frame per output, in the order given. The output is sent as a string even when it
        // holds JSON, so {"ok":true} arrives with its quotes escaped, and the tool's name is not
        // sent.
        QTest::newRow("two outputs")
            << frames(VoiceCommand::ToolOutputs {{{QStringLiteral("c1"), QStringLiteral("list_sessions"), QStringLiteral("{\"ok\":true}")},
                   {QStringLiteral("c2"), QStringLiteral("send_to_session"), QStringLiteral("sent")}}})
            << QStringList {QStringLiteral("{\"item\":{\"call_id\":\"c1\",\"output\":\"{\\\"ok\\\":true}\","
                                           "\"type\":\"function_call_output\"},\"type\":\"conversation.item.create\"}"),
                   QString::fromUtf8(jq("{'item':{'call_id':'c2','output':'sent','type':'function_call_output'},"
                                        "'type':'conversation.item.create'}"))};
        // An empty list gives no frame at all, unlike Gemini, where it gives a response with an
        // empty list.
        QTest::newRow("no outputs") << frames(VoiceCommand::ToolOutputs {}) << QStringList {};
        QTest::newRow("truncate") << frames(VoiceCommand::Truncate {QStringLiteral("it_1"), 1234})
                                  << QStringList {QString::fromUtf8(jq("{'audio_end_ms':1234,'content_index':0,'item_id':'it_1',"
                                                                       "'type':'conversation.item.truncate'}"))};
        // A negative position is raised to 0 rather than sent or dropped.
        QTest::newRow("truncate, negative") << frames(VoiceCommand::Truncate {QStringLiteral("it_1"), -5})
                                            << QStringList {QString::fromUtf8(jq("{'audio_end_ms':0,'content_index':0,'item_id':'it_1',"
                                                                                 "'type':'conversation.item.truncate'}"))};
        QTest::newRow("respond") << frames(VoiceCommand::Respond {}) << QStringList {QString::fromUtf8(jq("{'type':'response.create'}"))};
        QTest::newRow("clear") << frames(VoiceCommand::ClearInput {})
                               << QStringList {QString::fromUtf8(jq("{'type':'input_audio_buffer.clear'}"))};
        // audio() returns a single frame, wrapped in a list to fit the column. The bytes 01 02 03
        // are AQID in base64. Here type comes before audio, whereas the frames from encode have
        // their keys in alphabetical order.
        QTest::newRow("audio") << QStringList {wire.audio(QByteArray("\x01\x02\x03", 3))}
                               << QStringList {QString::fromUtf8(jq("{'type':'input_audio_buffer.append','audio':'AQID'}"))};
        // Empty input still gives a frame, with an empty audio string.
        QTest::newRow("audio, empty") << QStringList {wire.audio({})}
                                      << QStringList {QString::fromUtf8(jq("{'type':'input_audio_buffer.append','audio':''}"))};
    }
    void openAIFrames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, golden);
        // The comparison is of text, not of parsed JSON, so a change in key order or white space
        // fails as well.
        QCOMPARE(frames, golden);
    }

    void geminiFrames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("golden");
        const auto wire = gemini();
        const auto frames = [&](VoiceCommand c) { return wire.encode(c); };
        QTest::newRow("configure")
            << frames(VoiceCommand::Configure {QStringLiteral("Be brief."), {kTool}})
            << QStringList {QString::fromUtf8(jq(
                   "{'setup':{'generationConfig':{'responseModalities':['AUDIO'],"
                   "'speechConfig':{'voiceConfig':{'prebuiltVoiceConfig':{'voiceName':'Kore'}}}},"
                   "'inputAudioTranscription':{},'model':'models/gemini-3.8-live','outputAudioTranscription':{},"
                   "'realtimeInputConfig':{'activityHandling':'START_OF_ACTIVITY_INTERRUPTS','automaticActivityDetection':{'disabled':false}},"
                   "'systemInstruction':{'parts':[{'text':'Be brief.'}]},"
                   "'tools':[{'functionDeclarations':[{'behavior':'BLOCKING','description':'Lists','name':'list_sessions',"
                   "'parametersJsonSchema':{'properties':{},'type':'object'}}]}]}}"))};
        // Without instructions and tools, systemInstruction and tools are absent from the setup;
        // the remaining keys are the same as in the row above.
        QTest::newRow("configure, bare")
            << frames(VoiceCommand::Configure {})
            << QStringList {QString::fromUtf8(jq(
                   "{'setup':{'generationConfig':{'responseModalities':['AUDIO'],"
                   "'speechConfig':{'voiceConfig':{'prebuiltVoiceConfig':{'voiceName':'Kore'}}}},"
                   "'inputAudioTranscription':{},'model':'models/gemini-3.8-live','outputAudioTranscription':{},"
                   "'realtimeInputConfig':{'activityHandling':'START_OF_ACTIVITY_INTERRUPTS','automaticActivityDetection':{'disabled':false}}}}"))};
        // The note goes out in the user role, so a fixed prefix marks it as not spoken by the
        // owner. With turnComplete false it adds context without ending the turn; Respond sends
        // the true.
        QTest::newRow("note") << frames(VoiceCommand::Note {QStringLiteral("Ana joined")})
                              << QStringList {QString::fromUtf8(jq(
                                     "{'clientContent':{'turnComplete':false,'turns':[{'parts':[{'text':"
                                     "'[A note from the Quorvel app, not the owner speaking] Ana joined'}],'role':'user'}]}}"))};
        // Both outputs share one frame, and each carries the tool's name. An output that parses as
        // JSON is embedded as a value, so c1 gives an object, while "not json" stays a string.
        QTest::newRow("outputs")
            << frames(VoiceCommand::ToolOutputs {{{QStringLiteral("c1"), QStringLiteral("list_sessions"), QStringLiteral("{\"ok\":true}")},
                   {QStringLiteral("c2"), QStringLiteral("send_to_session"), QStringLiteral("not json")}}})
            << QStringList {QString::fromUtf8(jq("{'toolResponse':{'functionResponses':["
                                                 "{'id':'c1','name':'list_sessions','response':{'output':{'ok':true}}},"
                                                 "{'id':'c2','name':'send_to_session','response':{'output':'not json'}}]}}"))};
        QTest::newRow("no outputs") << frames(VoiceCommand::ToolOutputs {})
                                    << QStringList {QString::fromUtf8(jq("{'toolResponse':{'functionResponses':[]}}"))};
        // Truncation has no counterpart among these frames, so the command is accepted and gives
        // an empty list.
        QTest::newRow("truncate") << frames(VoiceCommand::Truncate {QStringLiteral("gemini-it-2"), 900}) << QStringList {};
        QTest::newRow("respond") << frames(VoiceCommand::Respond {})
                                 << QStringList {QString::fromUtf8(jq("{'clientContent':{'turnComplete':true}}"))};
        // Clearing the input is expressed as the end of the audio stream.
        QTest::newRow("clear") << frames(VoiceCommand::ClearInput {})
                               << QStringList {QString::fromUtf8(jq("{'realtimeInput':{'audioStreamEnd':true}}"))};
        QTest::newRow("audio") << QStringList {wire.audio(QByteArray("\x01\x02\x03", 3))}
                               << QStringList {QString::fromUtf8(jq("{'realtimeInput':{'audio':{'data':'AQID','mimeType':'audio/pcm;rate=24000'}}}"))};
    }
    void geminiFrames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, golden);
        QCOMPARE(frames, golden);
    }

    void openingRequests()
    {
        // The endpoint already has a query, including another model. The expected URL shows that
        // the whole query is replaced: x=1 disappears and only the wire's own model remains.
        const auto request = openAI(QStringLiteral("wss://api.openai.com/v1/realtime?x=1&model=old")).request(QStringLiteral("tok"));
        QVERIFY(request);
        QCOMPARE(request->url().toString(), QStringLiteral("wss://api.openai.com/v1/realtime?model=gpt-realtime-2.1-mini"));
        QCOMPARE(request->rawHeader("Authorization"), QByteArray("Bearer tok"));
        // Compares the complete list, so any header added to the request fails here.
        QCOMPARE(request->rawHeaderList(), QList<QByteArray> {"Authorization"});
        QCOMPARE(request->transferTimeout(), 60000);

        const auto g = gemini().request(QStringLiteral("tok"));
        QVERIFY(g);
        // The endpoint is used unchanged. The model is not in the URL but in the setup frame, as
        // the configure rows show.
        QCOMPARE(g->url().toString(), gemini().endpoint);
        // The scheme is Token here, where the OpenAI request uses Bearer.
        QCOMPARE(g->rawHeader("Authorization"), QByteArray("Token tok"));

        QVERIFY(!openAI(QString()).request(QStringLiteral("tok")));
        // The bracket opens an IPv6 host that is never closed, so the URL is invalid and no
        // request comes back.
        QVERIFY(!openAI(QStringLiteral("wss://[broken")).request(QStringLiteral("tok")));
    }

    // ---- decoding ----------------------------------------------------------------------

    void openAIDecodes_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("events");
        // The message is converted here, but the expected events stay in single quotes until
        // openAIDecodes converts them for the comparison.
        const auto row = [](const char *name, const char *message, const char *events) {
            QTest::newRow(name) << jq(message) << QString::fromUtf8(events);
        };
        // Input without a usable type, from broken JSON to a type that is a number, gives no
        // events. A known type that lacks a required field is reported as "other" with its name,
        // as further rows show.
        row("not json", "{", "");
        row("not an object", "[1]", "");
        row("empty object", "{}", "");
        row("no type", "{'item_id':'a'}", "");
        row("type not a string", "{'type':3}", "");
        row("created", "{'type':'session.created'}", "opened");
        row("updated", "{'type':'session.updated'}", "ready");
        // Fractions are cut, not rounded: 1500.7 becomes 1500.
        row("speech started", "{'type':'input_audio_buffer.speech_started','item_id':'u1','audio_start_ms':1500.7}",
            "speechStarted u1 1500");
        row("speech started, bare", "{'type':'input_audio_buffer.speech_started'}", "speechStarted - -");
        // A field of the wrong type counts as absent. The string '9' is not read as a number, so
        // both values print as a dash.
        row("speech started, item not a string", "{'type':'input_audio_buffer.speech_started','item_id':4,'audio_start_ms':'9'}",
            "speechStarted - -");
        row("speech stopped", "{'type':'input_audio_buffer.speech_stopped','audio_end_ms':2200}", "speechStopped 2200");
        row("heard piece", "{'type':'conversation.item.input_audio_transcription.delta','item_id':'u1','delta':'Hel'}",
            "heard u1 [Hel] piece");
        // A piece needs its text as well as its item. Without the delta the message is passed on
        // as "other" instead of as an empty piece.
        row("heard piece, no delta", "{'type':'conversation.item.input_audio_transcription.delta','item_id':'u1'}",
            "other conversation.item.input_audio_transcription.delta");
        row("heard final", "{'type':'conversation.item.input_audio_transcription.completed','item_id':'u1','transcript':'Hello'}",
            "heard u1 [Hello] final");
        row("heard final, no item", "{'type':'conversation.item.input_audio_transcription.completed','transcript':'Hello'}",
            "other conversation.item.input_audio_transcription.completed");
        row("unheard", "{'type':'conversation.item.input_audio_transcription.failed','item_id':'u1'}", "unheard u1");
        // Unlike a final transcript, a failed one is still reported when the item is missing.
        row("unheard, bare", "{'type':'conversation.item.input_audio_transcription.failed'}", "unheard -");
        row("response created", "{'type':'response.created'}", "responseStarted");
        row("audio", "{'type':'response.output_audio.delta','item_id':'r1','delta':'AQID'}", "audio r1 010203");
        // Invalid base64 makes the whole message "other"; no partly decoded audio is handed out.
        row("audio, bad base64", "{'type':'response.output_audio.delta','item_id':'r1','delta':'A*Q'}",
            "other response.output_audio.delta");
        row("audio, no item", "{'type':'response.output_audio.delta','delta':'AQID'}", "other response.output_audio.delta");
        row("said piece", "{'type':'response.output_audio_transcript.delta','item_id':'r1','delta':'Su'}", "said r1 [Su] piece");
        row("said final", "{'type':'response.output_audio_transcript.done','item_id':'r1','transcript':'Sure.'}",
            "said r1 [Sure.] final");
        row("said final, transcript not a string", "{'type':'response.output_audio_transcript.done','item_id':'r1','transcript':1}",
            "other response.output_audio_transcript.done");
        // Of the five outputs two become calls: the message, the call without an id and the stray
        // string are skipped, and c2 without arguments gets {}. The usage prints as text in, audio
        // in, cached text, cached audio, text out, audio out. 20.9 is cut to 20, and the string
        // '6' is no number and counts as 0.
        row("done, completed with usage and calls",
            "{'type':'response.done','response':{'status':'completed','output':["
            "{'type':'message'},"
            "{'type':'function_call','call_id':'c1','name':'list_sessions','arguments':'{\\'a\\':1}'},"
            "{'type':'function_call','call_id':'c2','name':'read_session'},"
            "{'type':'function_call','name':'no_id'},"
            "'stray'],"
            "'usage':{'input_token_details':{'text_tokens':10,'audio_tokens':20.9,"
            "'cached_tokens_details':{'text_tokens':3,'audio_tokens':4}},"
            "'output_token_details':{'text_tokens':5,'audio_tokens':'6'}}}}",
            "responseDone completed usage 10/20/3/4/5/0 call c1 list_sessions {\\'a\\':1} call c2 read_session {}");
        row("done, cancelled", "{'type':'response.done','response':{'status':'cancelled'}}", "responseDone cut");
        // A response is completed only when its status says so; a missing one counts as cut, like
        // a cancelled one.
        row("done, no response", "{'type':'response.done'}", "responseDone cut");
        // Unusable usage is left out, not reported as zeros, and the response still completes.
        row("done, usage not an object", "{'type':'response.done','response':{'status':'completed','usage':[]}}",
            "responseDone completed");
        // The provider's code becomes the short code "key" and its message is replaced by a fixed
        // sentence.
        row("error, key", "{'type':'error','error':{'code':'invalid_api_key','message':'Whatever'}}",
            "failed key [OpenAI did not accept the API key.]");
        // The code becomes "busy", but here the provider's message is kept.
        row("error, busy", "{'type':'error','error':{'code':'conversation_already_has_active_response','message':'Busy now'}}",
            "failed busy [Busy now]");
        row("error, bare", "{'type':'error','error':{}}", "failed - [OpenAI reported an error.]");
        row("error, missing", "{'type':'error'}", "failed - [OpenAI reported an error.]");
        // The words "API key" in the message are enough for the fixed sentence, but the code stays
        // as sent: auth, not key.
        row("error, message names the key", "{'type':'error','error':{'code':'auth','message':'Your API key expired'}}",
            "failed auth [OpenAI did not accept the API key.]");
        // The match is case-sensitive for OpenAI: "api key" in lower case passes through
        // unchanged.
        row("error, lower-case key", "{'type':'error','error':{'code':'auth','message':'your api key expired'}}",
            "failed auth [your api key expired]");
        row("error, code not a string", "{'type':'error','error':{'code':7,'message':'Odd'}}", "failed - [Odd]");
        row("unknown", "{'type':'rate_limits.updated'}", "other rate_limits.updated");
    }
    void openAIDecodes()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, events);
        auto wire = openAI();
        // The wire is new for each row, so no row can depend on what another one decoded.
        QCOMPARE(eventsText(wire.decode(QString::fromUtf8(message), kStart)), QString::fromUtf8(jq(events.toUtf8())));
    }

    void failureSentences_data()
    {
        // The provider travels through the table as an int and is cast back in failureSentences.
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("status"); // -1: none
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("sentence"); // empty: none
        const int o = int(VoiceProvider::openAI);
        const int g = int(VoiceProvider::gemini);
        const QString oKey = QStringLiteral("OpenAI did not accept the API key.");
        const QString gKey = QStringLiteral("Google did not accept the API key.");
        QTest::newRow("openai 401") << o << 401 << QString() << oKey;
        // For OpenAI a 403 is an ordinary HTTP failure, while Gemini's 403 below is reported as a
        // refused key.
        QTest::newRow("openai 403") << o << 403 << QString() << QStringLiteral("OpenAI answered HTTP 403.");
        QTest::newRow("openai 500") << o << 500 << QString() << QStringLiteral("OpenAI answered HTTP 500.");
        QTest::newRow("openai reason") << o << -1 << QStringLiteral("error: invalid_api_key") << oKey;
        // 101 is the answer to a successful WebSocket upgrade, so by itself it is no failure and
        // gives no sentence.
        QTest::newRow("openai 101") << o << 101 << QString() << QString();
        // An unrecognised reason is dropped for OpenAI. Gemini puts such a reason into its
        // sentence, as the row "gemini reason" shows.
        QTest::newRow("openai none") << o << -1 << QStringLiteral("bye") << QString();
        QTest::newRow("gemini 401") << g << 401 << QString() << gKey;
        QTest::newRow("gemini 403") << g << 403 << QString() << gKey;
        QTest::newRow("gemini 500") << g << 500 << QString() << QStringLiteral("Google answered HTTP 500.");
        // The reason is examined even though the status 101 is no failure. Both the spelling with
        // a space and the one with an underscore are recognised.
        QTest::newRow("gemini reason api key") << g << 101 << QStringLiteral("Invalid API Key given") << gKey;
        QTest::newRow("gemini reason API_KEY") << g << -1 << QStringLiteral("API_KEY_INVALID") << gKey;
        // A reason of white space alone counts as no reason, so there is no sentence.
        QTest::newRow("gemini spaces") << g << -1 << QStringLiteral("  \n ") << QString();
        QTest::newRow("gemini reason") << g << 101 << QStringLiteral(" Quota used up. ")
                                       << QStringLiteral("Gemini closed the connection: Quota used up.");
        // The reason is cut to 160 characters, so 40 of these 200 are lost; the words before it do
        // not count towards the limit.
        QTest::newRow("gemini long reason") << g << 101 << QString(200, QLatin1Char('x'))
                                            << QStringLiteral("Gemini closed the connection: ") + QString(160, QLatin1Char('x'));
    }
    void failureSentences()
    {
        QFETCH(int, provider);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, sentence);
        // Turns the table's -1 back into "no status".
        const std::optional<int> s = status < 0 ? std::nullopt : std::optional<int>(status);
        const auto got = VoiceProvider(provider) == VoiceProvider::openAI ? openAI().failure(s, reason) : gemini().failure(s, reason);
        QCOMPARE(got.value_or(QString()), sentence);
        // value_or above makes an absent sentence and an empty one look alike. This line tells
        // them apart: an empty expectation means that no value was returned.
        QCOMPARE(got.has_value(), !sentence.isEmpty());
    }

    // Gemini's messages in order, each with its arrival in seconds after the start, and the
    // events each gives.
    void geminiTurns_data()
    {
        // The three lists run in parallel: message i arrives at times[i] and must give events[i].
        // They need the same length, since the test indexes all of them by the number of messages.
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QStringList>("events");
        // The text goes into the JSON as it is, so it must not contain quotes.
        const auto piece = [](const char *t) { return jq(QByteArray("{'serverContent':{'inputTranscription':{'text':'") + t + "'}}}"); };
        const QByteArray audio = jq("{'serverContent':{'modelTurn':{'parts':[{'inlineData':{'data':'AQID'}}]}}}");
        const QByteArray done = jq("{'serverContent':{'turnComplete':true}}");

        // You and the model share one counter, hence you-1 and then it-2. The usage report gives
        // no event and waits for the turn's end. Text in is 2, the tool-use count, as the prompt's
        // 7 is not used once details exist; audio in is 30; text out is 4 + 1 thought = 5. The
        // pieces "A " and " B " keep their spaces, and their final joins and trims them to "A  B".
        QTest::newRow("worked example")
            << QList<double> {0, 1, 2, 2.1, 2.5, 3}
            << QList<QByteArray> {piece("A "), piece(" B "), audio, jq("{'serverContent':{'outputTranscription':{'text':'C'}}}"),
                   jq("{'usageMetadata':{'promptTokenCount':7,'promptTokensDetails':[{'modality':'AUDIO','tokenCount':30}],"
                      "'responseTokenCount':4,'toolUsePromptTokenCount':2,'thoughtsTokenCount':1}}"),
                   done}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [A ] piece",
                   "heard gemini-you-1 [ B ] piece",
                   "speechStopped - | responseStarted | audio gemini-it-2 010203",
                   "said gemini-it-2 [C] piece",
                   "",
                   "said gemini-it-2 [C] final | responseDone completed usage 2/30/0/0/5/0 | heard gemini-you-1 [A  B] final"};
        // At exactly 8 s the reply still ends the speech with speechStopped, so the limit is
        // inclusive. Your final words come after responseDone.
        QTest::newRow("reply 8 s after the words")
            << QList<double> {0, 8, 9} << QList<QByteArray> {piece("Hi"), audio, done}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [Hi] piece",
                   "speechStopped - | responseStarted | audio gemini-it-2 010203",
                   "responseDone completed | heard gemini-you-1 [Hi] final"};
        // Half a second past the limit the reply starts without a speechStopped.
        QTest::newRow("reply 8.5 s after the words")
            << QList<double> {0, 8.5} << QList<QByteArray> {piece("Hi"), audio}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [Hi] piece",
                   "responseStarted | audio gemini-it-2 010203"};
        QTest::newRow("pieces 8 s apart")
            << QList<double> {0, 8} << QList<QByteArray> {piece("one"), piece("two")}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [one] piece", "heard gemini-you-1 [two] piece"};
        // After more than 8 s a new piece belongs to a new utterance: the old one is closed with
        // its final text first, then number 2 starts. At exactly 8 s, in the row above, the pieces
        // still share one item.
        QTest::newRow("pieces 8.5 s apart")
            << QList<double> {0, 8.5} << QList<QByteArray> {piece("one"), piece("two")}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [one] piece",
                   "heard gemini-you-1 [one] final | speechStarted gemini-you-2 - | heard gemini-you-2 [two] piece"};
        // An utterance of spaces alone ends as unheard instead of as an empty final, yet it has
        // used up number 1.
        QTest::newRow("white space only, then a gap")
            << QList<double> {0, 9} << QList<QByteArray> {piece("  "), piece("two")}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [  ] piece",
                   "unheard gemini-you-1 | speechStarted gemini-you-2 - | heard gemini-you-2 [two] piece"};
        // The reply took number 1, so the words get number 2. They are heard without a
        // speechStarted, and become final when the reply's turn ends.
        QTest::newRow("words during a reply are not announced")
            << QList<double> {0, 1, 2} << QList<QByteArray> {audio, piece("wait"), done}
            << QStringList {"responseStarted | audio gemini-it-1 010203", "heard gemini-you-2 [wait] piece",
                   "responseDone completed | heard gemini-you-2 [wait] final"};
        // The interruption itself announces speech and reserves you-2. The turn's end then reports
        // the response as cut, and the words that arrive later use the reserved item without a
        // second speechStarted.
        QTest::newRow("interrupted reply")
            << QList<double> {0, 1, 2, 3}
            << QList<QByteArray> {audio, jq("{'serverContent':{'interrupted':true}}"), done, piece("stop")}
            << QStringList {"responseStarted | audio gemini-it-1 010203", "speechStarted gemini-you-2 -", "responseDone cut",
                   "heard gemini-you-2 [stop] piece"};
        // The text part gives no event and the part with bad base64 is skipped without losing the
        // good one. Audio is handled before the turn's end, so it lands inside its response.
        QTest::newRow("content and turn end in one message")
            << QList<double> {0}
            << QList<QByteArray> {jq("{'serverContent':{'modelTurn':{'parts':[{'text':'x'},{'inlineData':{'data':'AQID'}},"
                                     "{'inlineData':{'data':'*'}}]},'turnComplete':true}}")}
            << QStringList {"responseStarted | audio gemini-it-1 010203 | responseDone completed"};
        // A response is opened first, so that responseDone has a responseStarted before it.
        QTest::newRow("turn end alone") << QList<double> {0} << QList<QByteArray> {done}
                                        << QStringList {"responseStarted | responseDone completed"};
        // The finished flag closes the words at once, without waiting for the turn's end. The tool
        // call then opens and completes a response itself, so the turnComplete that follows gives
        // nothing. The call without an id is skipped, and missing args become {}.
        QTest::newRow("tool calls, then the turn ends")
            << QList<double> {0, 1, 2, 3}
            << QList<QByteArray> {piece("list them"), jq("{'serverContent':{'inputTranscription':{'finished':true}}}"),
                   jq("{'toolCall':{'functionCalls':[{'id':'f1','name':'list_sessions','args':{'all':true}},"
                      "{'id':'f2','name':'read_session'},{'name':'no_id'}]}}"),
                   done}
            << QStringList {"speechStarted gemini-you-1 - | heard gemini-you-1 [list them] piece",
                   "heard gemini-you-1 [list them] final",
                   "speechStopped - | responseStarted | responseDone completed call f1 list_sessions {'all':true} call f2 read_session {}",
                   ""};
        // One message gives both opened and ready, and the goAway in it adds no event. Its usage
        // is kept all the same and comes out with the next finished turn; without details, the
        // prompt's 3 tokens count as text.
        QTest::newRow("setup with usage")
            << QList<double> {0, 1}
            << QList<QByteArray> {jq("{'setupComplete':{},'usageMetadata':{'promptTokenCount':3},'goAway':{}}"), done}
            << QStringList {"opened | ready", "responseStarted | responseDone completed usage 3/0/0/0/0/0"};
        // The status serves as the code unless the message speaks of the API key, which gives
        // "key". In the last message two fields each give an "other", while the null one gives
        // nothing.
        QTest::newRow("errors and others")
            << QList<double> {0, 1, 2, 3}
            << QList<QByteArray> {jq("{'error':{'message':'Bad API KEY','status':'UNAUTHENTICATED'}}"),
                   jq("{'error':{}}"), jq("{'error':{'message':'Slow down','status':'RESOURCE_EXHAUSTED'}}"),
                   jq("{'goAway':{'timeLeft':'5s'},'toolCallCancellation':{'ids':['f1']},'sessionResumptionUpdate':null}")}
            << QStringList {"failed key [Google did not accept the API key.]", "failed - [Gemini reported an error.]",
                   "failed RESOURCE_EXHAUSTED [Slow down]", "other goAway | other toolCallCancellation"};
        // The array changes no state: the piece after it still gets number 1.
        QTest::newRow("not an object") << QList<double> {0, 1} << QList<QByteArray> {"[]", piece("x")}
                                       << QStringList {"", "speechStarted gemini-you-1 - | heard gemini-you-1 [x] piece"};
    }
    void geminiTurns()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QStringList, events);
        // One wire serves the whole row, since numbering, open utterances and held usage carry
        // over from message to message.
        auto wire = gemini();
        // QCOMPARE returns from the test on a mismatch, so the first wrong message ends the row.
        for (qsizetype i = 0; i < messages.size(); ++i)
            QCOMPARE(eventsText(wire.decode(QString::fromUtf8(messages[i]), at(times[i]))), QString::fromUtf8(jq(events[i].toUtf8())));
    }

    void geminiUsageDetails()
    {
        // Entries of the same modality are added up: TEXT 4 and 1.9 give 5 with the fraction
        // dropped, and 'junk' is skipped. Where details exist, the totals 99 and 50 are not used,
        // so audio out is 40 and text out is 0.
        auto wire = gemini();
        wire.decode(QString::fromUtf8(jq("{'usageMetadata':{'promptTokenCount':99,'promptTokensDetails':["
                                         "{'modality':'TEXT','tokenCount':4},{'modality':'TEXT','tokenCount':1.9},"
                                         "{'modality':'AUDIO','tokenCount':8},'junk'],"
                                         "'cacheTokensDetails':[{'modality':'TEXT','tokenCount':2},{'modality':'AUDIO','tokenCount':3}],"
                                         "'responseTokenCount':50,'responseTokensDetails':[{'modality':'AUDIO','tokenCount':40}]}}")),
            at(0));
        // Replaced by the later report.
        QCOMPARE(eventsText(wire.decode(QString::fromUtf8(jq("{'serverContent':{'turnComplete':true}}")), at(1))),
            QStringLiteral("responseStarted | responseDone completed usage 5/8/2/3/0/40"));
        // Handed out once.
        QCOMPARE(eventsText(wire.decode(QString::fromUtf8(jq("{'serverContent':{'turnComplete':true}}")), at(2))),
            QStringLiteral("responseStarted | responseDone completed"));
    }

    void wiresKeepTheirStyles()
    {
        QCOMPARE(openAI().style(), (VoiceTurnStyle {false, false, std::nullopt}));
        // The 8.0 is the same limit in seconds that the rows of geminiTurns probe at 8 and 8.5.
        QCOMPARE(gemini().style(), (VoiceTurnStyle {true, true, 8.0}));
        QCOMPARE(openAI().renewAfter(), 3300.0);
        QCOMPARE(gemini().renewAfter(), 480.0);
        // A copy decodes on its own state.
        auto wire = gemini();
        // Cloned before anything is decoded, so both wires start from the same state.
        std::unique_ptr<VoiceWire> copy = wire.clone();
        wire.decode(QString::fromUtf8(jq("{'serverContent':{'turnComplete':true}}")), at(0));
        QCOMPARE(eventsText(copy->decode(QString::fromUtf8(jq("{'serverContent':{'turnComplete':true}}")), at(0))),
            QStringLiteral("responseStarted | responseDone completed"));
        // The cast holds because the clone was made from a GeminiLiveWire. Each wire numbered one
        // response; had they shared the counter, it would stand at 2.
        QCOMPARE(static_cast<GeminiLiveWire &>(*copy).count, 1);
        QCOMPARE(wire.count, 1);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVoiceWires)
#include "test_voice_wires.moc"
