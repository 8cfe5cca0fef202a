#pragma once

// The provider-independent turn keeper of one realtime conversation: it takes the provider's
// events, the notes, the tools' outputs and a periodic tick, and answers each with the effects
// its owner carries out in order. It decides which lines and audio exist, when notes and asks
// go out (only when quiet), and whether a response belongs to the owner (its tools may act).
// A plain value: no input or output, no locks.

#include "Features/Voice/Model/VoiceEntry.h"
#include "Features/Voice/Model/VoiceWire.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

struct VoiceConversation {
    enum class Origin { owner, note };

    struct Effect {
        struct Play {
            QByteArray pcm;
            QString item;
            bool operator==(const Play &) const = default;
        };
        struct Send {
            VoiceCommand command;
            bool operator==(const Send &) const = default;
        };
        struct Run {
            std::vector<VoiceToolCall> calls;
            bool mayAct = false;
            bool operator==(const Run &) const = default;
        };
        struct Line {
            VoiceEntry entry;
            bool operator==(const Line &) const = default;
        };
        struct DropLine {
            QString id;
            bool operator==(const DropLine &) const = default;
        };
        struct Used {
            VoiceUsage usage;
            bool operator==(const Used &) const = default;
        };
        struct Spoke {
            qint64 ms = 0;
            bool operator==(const Spoke &) const = default;
        };
        struct Problem {
            std::optional<QString> code;
            QString message;
            bool operator==(const Problem &) const = default;
        };
        struct Ready {
            bool operator==(const Ready &) const = default;
        };
        struct BargeIn {
            bool operator==(const BargeIn &) const = default;
        };
        using Value = std::variant<Play, Send, Run, Line, DropLine, Used, Spoke, Problem, Ready, BargeIn>;
        Value value;

        template <class T>
            requires(!std::is_same_v<std::decay_t<T>, Effect> && std::is_constructible_v<Value, T>)
        Effect(T v) : value(std::move(v))
        {
        }
        template <class T>
        const T *as() const
        {
            return std::get_if<T>(&value);
        }
        bool operator==(const Effect &) const = default;
    };
    using Effects = std::vector<Effect>;

    explicit VoiceConversation(VoiceTurnStyle style_) : style(style_) {}

    Effects handle(const VoiceEvent &event, const QDateTime &at);
    Effects note(const QString &text, bool respond, const QDateTime &at);
    Effects toolOutputs(const std::vector<VoiceToolOutput> &outputs, const QDateTime &at);
    Effects tick(const QDateTime &now);
    Effects flush(const QDateTime &at);

    // "$1.50 this conversation"; a negative amount or one that is not a number shows as 0.
    static QString costText(double dollars);
    // "$1.50": two decimals; a negative amount or one that is not a number shows as 0.
    static QString dollarText(double dollars);

    VoiceTurnStyle style;
    bool isReady = false;
    bool isUserSpeaking = false;
    bool isResponding = false;
    qint64 toolsRunning = 0;
    bool isPaused = false;
    std::map<QString, VoiceEntry> lines;
    std::vector<QString> heldNotes;
    std::optional<QDateTime> lastHeardAt;
    bool stopWasInferred = false;
    std::optional<qint64> speechStartedMs;
    std::optional<QString> speakingItem;
    QSet<QString> cutItems;
    bool wantsResponse = false;
    std::optional<Origin> wantedOrigin;
    std::optional<Origin> asked;
    std::optional<QDateTime> askedAt;
    std::optional<Origin> lastAsked;
    std::optional<QDateTime> ownerSpokeAt;
    Origin origin = Origin::owner;
    Origin toolsOrigin = Origin::owner;

    bool operator==(const VoiceConversation &) const = default;

private:
    VoiceEntry &lineFor(const QString &item, VoiceEntry::Kind kind, const QDateTime &at);
};

} // namespace quorvel
