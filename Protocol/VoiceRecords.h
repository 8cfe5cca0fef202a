#pragma once

// The provider-neutral vocabulary of the realtime voice conversation (events, commands, tools,
// providers and models), and the voice records a computer's service sends: the providers it
// offers and the short-lived tokens it mints.

#include "Protocol/WireCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

// ---- VoiceJSON -----------------------------------------------------------------------------

// A small JSON value for building and reading provider frames, tool schemas and arguments.
class VoiceJSON {
public:
    struct Null {
        bool operator==(const Null &) const = default;
    };
    using Array = std::vector<VoiceJSON>;
    using Object = std::map<QString, VoiceJSON>;
    enum class Kind { boolean, number, string, array, object, null };

    VoiceJSON() : m_value(Null {}) {}
    VoiceJSON(bool b) : m_value(b) {}
    VoiceJSON(int n) : m_value(double(n)) {}
    VoiceJSON(qint64 n) : m_value(double(n)) {}
    VoiceJSON(double d) : m_value(d) {}
    VoiceJSON(const char *s) : m_value(QString::fromUtf8(s)) {}
    VoiceJSON(QString s) : m_value(std::move(s)) {}
    VoiceJSON(Array a) : m_value(std::move(a)) {}
    VoiceJSON(Object o) : m_value(std::move(o)) {}
    static VoiceJSON null() { return {}; }
    // Keys are expected to be unique; a repeated key keeps its last value.
    static VoiceJSON object(std::initializer_list<std::pair<QString, VoiceJSON>> members);
    static VoiceJSON array(std::initializer_list<VoiceJSON> elements) { return VoiceJSON(Array(elements)); }

    // The value of a JSON text (a bare scalar allowed), or nothing when it is not JSON.
    static std::optional<VoiceJSON> parse(const QString &text);
    // Sorted keys, unescaped slashes; whole numbers below 10^15 as integers. Never fails.
    QString text() const;
    // The member under `key` of an object; null for anything else, so lookups chain.
    const VoiceJSON &member(const QString &key) const;

    static VoiceJSON fromJson(const QJsonValue &v);
    QJsonValue toJson() const;

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const bool *boolValue() const { return std::get_if<bool>(&m_value); }
    const double *numberValue() const { return std::get_if<double>(&m_value); }
    const QString *stringValue() const { return std::get_if<QString>(&m_value); }
    const Array *arrayValue() const { return std::get_if<Array>(&m_value); }
    const Object *objectValue() const { return std::get_if<Object>(&m_value); }

    bool operator==(const VoiceJSON &other) const;

private:
    std::variant<bool, double, QString, Array, Object, Null> m_value;
};

// ---- tools ---------------------------------------------------------------------------------

struct VoiceToolDefinition {
    QString name;
    QString description;
    // JSON schema of the argument object.
    VoiceJSON parameters;
    bool operator==(const VoiceToolDefinition &) const = default;
};

struct VoiceToolCall {
    QString id;
    QString name;
    // The argument object as JSON text; "{}" when the provider gave none.
    QString arguments = QStringLiteral("{}");
    bool operator==(const VoiceToolCall &) const = default;
};

struct VoiceToolOutput {
    QString callId;
    QString name;
    QString output;
    bool operator==(const VoiceToolOutput &) const = default;
};

// Token counts of one response; the cached counts are part of the input counts.
struct VoiceUsage {
    qint64 textIn = 0;
    qint64 audioIn = 0;
    qint64 cachedTextIn = 0;
    qint64 cachedAudioIn = 0;
    qint64 textOut = 0;
    qint64 audioOut = 0;
    bool operator==(const VoiceUsage &) const = default;
};

// ---- events and commands -------------------------------------------------------------------

// What a provider reported.
struct VoiceEvent {
    struct SpeechStarted {
        std::optional<QString> item;
        std::optional<qint64> atMs;
        bool operator==(const SpeechStarted &) const = default;
    };
    struct SpeechStopped {
        std::optional<qint64> atMs;
        bool operator==(const SpeechStopped &) const = default;
    };
    struct Heard {
        QString item;
        QString text;
        bool isFinal = false;
        bool operator==(const Heard &) const = default;
    };
    struct Unheard {
        std::optional<QString> item;
        bool operator==(const Unheard &) const = default;
    };
    struct Audio {
        QString item;
        QByteArray pcm;
        bool operator==(const Audio &) const = default;
    };
    struct Said {
        QString item;
        QString text;
        bool isFinal = false;
        bool operator==(const Said &) const = default;
    };
    struct ResponseDone {
        bool completed = false;
        std::optional<VoiceUsage> usage;
        std::vector<VoiceToolCall> calls;
        bool operator==(const ResponseDone &) const = default;
    };
    struct Failed {
        // "key": the key was not accepted; "busy": a response was already running.
        std::optional<QString> code;
        QString message;
        bool operator==(const Failed &) const = default;
    };
    struct Other {
        QString name;
        bool operator==(const Other &) const = default;
    };
    struct Opened {
        bool operator==(const Opened &) const = default;
    };
    struct Ready {
        bool operator==(const Ready &) const = default;
    };
    struct ResponseStarted {
        bool operator==(const ResponseStarted &) const = default;
    };

    using Value = std::variant<SpeechStarted, SpeechStopped, Heard, Unheard, Audio, Said, ResponseDone, Failed, Other,
        Opened, Ready, ResponseStarted>;
    Value value;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, VoiceEvent> && std::is_constructible_v<Value, T>)
    VoiceEvent(T v) : value(std::move(v))
    {
    }
    template <class T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const VoiceEvent &) const = default;
};

// What the system asks of a provider.
struct VoiceCommand {
    struct Configure {
        QString instructions;
        std::vector<VoiceToolDefinition> tools;
        bool operator==(const Configure &) const = default;
    };
    struct Note {
        QString text;
        bool operator==(const Note &) const = default;
    };
    struct ToolOutputs {
        std::vector<VoiceToolOutput> outputs;
        bool operator==(const ToolOutputs &) const = default;
    };
    struct Truncate {
        QString item;
        qint64 heardMs = 0;
        bool operator==(const Truncate &) const = default;
    };
    struct Respond {
        bool operator==(const Respond &) const = default;
    };
    struct ClearInput {
        bool operator==(const ClearInput &) const = default;
    };

    using Value = std::variant<Configure, Note, ToolOutputs, Truncate, Respond, ClearInput>;
    Value value;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, VoiceCommand> && std::is_constructible_v<Value, T>)
    VoiceCommand(T v) : value(std::move(v))
    {
    }
    template <class T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const VoiceCommand &) const = default;
};

// ---- providers and models ------------------------------------------------------------------

enum class VoiceModel;

enum class VoiceProvider { openAI, gemini };

namespace VoiceProviders {
const std::vector<VoiceProvider> &allCases();
QString rawValue(VoiceProvider p);
std::optional<VoiceProvider> fromRaw(const QString &raw);
QString label(VoiceProvider p);
// The models a provider offers, in the order the settings show them.
std::vector<VoiceModel> models(VoiceProvider p);
// Whether the voice socket may connect: wss to one of `hosts`, or ws/wss to this machine.
bool isAllowedEndpoint(const QUrl &url, const QSet<QString> &hosts);
} // namespace VoiceProviders

enum class VoiceModel { full, mini, geminiLive };

namespace VoiceModels {
const std::vector<VoiceModel> &allCases();
// The model id sent to the provider.
QString rawValue(VoiceModel m);
std::optional<VoiceModel> fromRaw(const QString &raw);
QString label(VoiceModel m);
VoiceProvider provider(VoiceModel m);
} // namespace VoiceModels

inline constexpr std::array<std::pair<VoiceProvider, const char *>, 2> kVoiceProviderNames {{
    {VoiceProvider::openAI, "openai"},
    {VoiceProvider::gemini, "gemini"},
}};
constexpr auto wireNames(VoiceProvider) { return std::span(kVoiceProviderNames); }

inline constexpr std::array<std::pair<VoiceModel, const char *>, 3> kVoiceModelNames {{
    {VoiceModel::full, "gpt-realtime-2.1"},
    {VoiceModel::mini, "gpt-realtime-2.1-mini"},
    {VoiceModel::geminiLive, "gemini-3.8-live"},
}};
constexpr auto wireNames(VoiceModel) { return std::span(kVoiceModelNames); }

// ---- records from the service --------------------------------------------------------------

// A voice provider a computer's service offers.
struct VoiceProviderInfo {
    // The provider's wire identifier: "openai" or "gemini".
    QString id;
    QString name;
    // What tokens can be minted for; the command center's use is "talk".
    std::vector<QString> uses;
    // A display hint of the key the service keeps; present exactly when it keeps one.
    std::optional<QString> key;

    static VoiceProviderInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const VoiceProviderInfo &) const = default;
};

// A short-lived provider token. The token is kept in memory only: never stored or shown.
struct VoiceToken {
    QString id;
    QString provider;
    QString use;
    QString token;
    QDateTime expiresAt;
    std::optional<bool> once;

    bool isOnce() const { return once.value_or(false); }

    static VoiceToken decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const VoiceToken &) const = default;
};

} // namespace quorvel
