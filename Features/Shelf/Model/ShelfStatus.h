#pragma once

// What became of the talk field's last request, read from the computer's typed thread: the
// entries after the one that carries the request's id decide it.

#include "Protocol/CommandCenterRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel::ShelfStatus {

struct Line {
    enum class Kind { sent, started, answered, which, failed, thinking };
    Kind kind = Kind::thinking;
    // sent, started: the session's title; which: the question; failed: the message.
    QString text;
    std::optional<QString> session;
    QDateTime at;
    std::vector<CommandCenterChoice> choices;

    static Line sent(QString title, std::optional<QString> session, QDateTime at) { return {Kind::sent, std::move(title), std::move(session), std::move(at), {}}; }
    static Line started(QString title, std::optional<QString> session, QDateTime at) { return {Kind::started, std::move(title), std::move(session), std::move(at), {}}; }
    static Line answered(QDateTime at) { return {Kind::answered, {}, {}, std::move(at), {}}; }
    static Line which(QString text, std::vector<CommandCenterChoice> choices, QDateTime at) { return {Kind::which, std::move(text), {}, std::move(at), std::move(choices)}; }
    static Line failed(QString message) { return {Kind::failed, std::move(message), {}, {}, {}}; }
    static Line thinking() { return {}; }
    bool operator==(const Line &) const = default;
};

std::optional<Line> line(const std::vector<CommandCenterEntry> &entries, const std::optional<QString> &sayId);

} // namespace quorvel::ShelfStatus
