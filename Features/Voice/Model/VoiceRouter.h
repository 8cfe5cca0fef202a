#pragma once

// Which session the owner means, by fixed rules: every candidate is scored by the request's
// words (8 for a title word, 4 for a word of its name, folder, summary or recent words), a
// status bonus and recency; the best is routed to when it is clear enough, else the owner is
// asked with one of five reasons. Pure functions.

#include "Features/Voice/Model/VoiceEntry.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

namespace VoiceRouter {

enum class Action { status, read, prompt };
std::optional<Action> actionFromName(const QString &name);
QString actionName(Action action);

struct Candidate {
    QString key;
    QString handle;
    QString title;
    QString name;
    QString folder;
    std::optional<QString> summary;
    SessionStatus status = SessionStatus::idle;
    QDateTime statusSince;
    std::optional<QString> recentWords;
    bool operator==(const Candidate &) const = default;
};

struct Scored {
    Candidate candidate;
    double score = 0;
    double words = 0;
    bool operator==(const Scored &) const = default;
};

struct Outcome {
    struct Route {
        Candidate candidate;
        bool operator==(const Route &) const = default;
    };
    struct Confirm {
        QString reason;
        bool operator==(const Confirm &) const = default;
    };
    std::variant<Route, Confirm> value;
    const Candidate *routed() const
    {
        const auto *r = std::get_if<Route>(&value);
        return r ? &r->candidate : nullptr;
    }
    bool operator==(const Outcome &) const = default;
};

struct Decision {
    Outcome outcome;
    double confidence = 0;
    std::vector<Scored> ranked;
    QStringList topTitles() const;
    bool operator==(const Decision &) const = default;
};

QStringList words(const QString &text);
QStringList requestWords(const QString &request);
Scored score(const Candidate &candidate, const QStringList &requestWords, const QDateTime &now);
Decision decide(const QString &request, const std::optional<QString> &explicitTitle, Action action,
                const std::vector<Candidate> &candidates, const QDateTime &now);

// Case and accents ignored, no locale: "Café" folds like "cafe".
QString folded(const QString &text);

} // namespace VoiceRouter

} // namespace quorvel
