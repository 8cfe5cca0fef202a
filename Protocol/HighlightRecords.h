#pragma once

// The highlights of a finished piece of work (pictures, boards, pushed commits and the words
// along the way), and the picture bytes the service sends for one highlight.

#include "Protocol/Activity.h"
#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct HighlightTile {
    QString id;
    // "screen", "yours", "board", "shipped", or a kind from a newer service, kept as sent.
    QString kind;
    QDateTime at;
    QString caption;
    std::optional<QString> cwd;
    std::optional<QString> group;
    std::optional<QString> canvas;
    std::optional<QString> file;
    std::optional<QString> mime;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<QString> upstream;
    std::optional<std::vector<ActivityEntry::PushedCommit>> commits;

    // The kinds whose tiles are pictures, loaded by the tile's id.
    static const QSet<QString> &pictureKinds();
    bool isPicture() const { return pictureKinds().contains(kind); }

    static HighlightTile decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const HighlightTile &) const = default;
};

struct HighlightWord {
    // "asked", "said" or "chose"; others are kept and ignored where words are shown.
    QString kind;
    QDateTime at;
    QString text;

    static HighlightWord decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const HighlightWord &) const = default;
};

struct Highlights {
    std::vector<HighlightTile> tiles;
    std::vector<HighlightWord> words;

    // Holds the element when it reads and nothing when it does not; never fails.
    template <class T>
    struct Lenient {
        std::optional<T> value;
    };

    // At most 24 tiles: each id once, by time, the most recent other tiles, then the earliest
    // shipped ones.
    static std::vector<HighlightTile> reelTiles(const std::vector<HighlightTile> &tiles);
    // At most 12 words: each distinct word once, the earliest first.
    static std::vector<HighlightWord> reelWords(const std::vector<HighlightWord> &words);

    // Fails only when the value is not an object; entries that do not read are dropped.
    static Highlights decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Highlights &) const = default;
};

size_t qHash(const HighlightTile &t, size_t seed = 0);
size_t qHash(const HighlightWord &w, size_t seed = 0);
size_t qHash(const Highlights &h, size_t seed = 0);

// The answer to one picture request; only ever received.
struct HighlightImage {
    QString id;
    QString highlight;
    QString mime;
    qint64 width = 0;
    qint64 height = 0;
    QByteArray data;

    static HighlightImage decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const HighlightImage &) const = default;
};

namespace wire {
template <class T>
struct Coding<Highlights::Lenient<T>> {
    static Highlights::Lenient<T> decode(const QJsonValue &v, const Path &p)
    {
        try {
            return {ObjectReader::decodeValue<T>(v, p)};
        } catch (const DecodeError &) {
            return {};
        }
    }
};
} // namespace wire

} // namespace quorvel

namespace quorvel {

// A session offered when the agent asks which one is meant.
struct CommandCenterChoice {
    QString session;
    QString title;
    std::optional<QString> status;

    static CommandCenterChoice decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommandCenterChoice &) const = default;
};

size_t qHash(const CommandCenterChoice &c, size_t seed = 0);

// One line of a computer's typed thread as the views show it, made from an entry or from
// typed words still waiting (pending). `kind` is one of the entry kinds the application knows
// ("which" only with choices); highlights stay only on a "finished" line.
struct CommandCenterLine {
    QString id;
    QDateTime at;
    QString kind;
    QString text;
    std::optional<QString> session;
    std::optional<QString> title;
    std::optional<Highlights> highlights;
    // The sessions offered by a "which" line.
    std::vector<CommandCenterChoice> choices;
    bool isPending = false;
    // The computer whose thread the line comes from.
    QString macId;

    // The session the line is about, on its computer.
    std::optional<SessionRoute> route() const
    {
        if (!session)
            return std::nullopt;
        return SessionRoute {macId, *session};
    }

    // One line for the lines about one session, in thread order: the last one, carrying the
    // joined highlights of all of them through the reel rules. Nothing for no lines.
    static std::optional<CommandCenterLine> merged(const std::vector<CommandCenterLine> &lines);
    bool operator==(const CommandCenterLine &) const = default;
};

} // namespace quorvel
