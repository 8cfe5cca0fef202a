#pragma once

// How much of a session's context window is used, and the models an agent offers.

#include "Protocol/WireCoding.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct SessionContext {
    qint64 used = 0;
    qint64 size = 0;

    // Share of the window left, 0...100; a window smaller than 1 has none left.
    int percentLeft() const;

    static SessionContext decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const SessionContext &) const = default;
};

size_t qHash(const SessionContext &c, size_t seed = 0);

struct ModelChoice {
    QString name;
    // Absent when the model takes no effort; an empty list is kept apart from none.
    std::optional<std::vector<QString>> efforts;

    const QString &id() const { return name; }

    // The text shown for an effort: "XHigh" for "xhigh", else its first character upper-cased.
    static QString effortTitle(const QString &effort);

    static ModelChoice decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ModelChoice &) const = default;

    struct Lenient;

    // The models of an agent entry under `key`: none when the key is missing, null or not a
    // list, and none rather than an empty list when no element reads.
    static std::optional<std::vector<ModelChoice>> decodeList(const wire::ObjectReader &r, QLatin1StringView key);
};

// One element of a list of choices: holds nothing, instead of failing, for an element that
// does not read. Decoding a wrapper never fails.
struct ModelChoice::Lenient {
    std::optional<ModelChoice> choice;
    bool operator==(const Lenient &) const = default;
};

size_t qHash(const ModelChoice &c, size_t seed = 0);

namespace wire {
template <>
struct Coding<ModelChoice::Lenient> {
    static ModelChoice::Lenient decode(const QJsonValue &v, const Path &p);
    static QJsonValue encode(const ModelChoice::Lenient &l);
};
} // namespace wire

} // namespace quorvel
