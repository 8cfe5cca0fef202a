#pragma once

// The command center's transcript as display rows: the kept spoken entries and the typed lines
// in time order, with a divider wherever the part of the day they were said in changes
// ("This morning", "Yesterday", a weekday, "Mar 5"). Pure: it keeps and changes nothing.

#include "Features/Voice/Model/VoiceEntry.h"
#include "Protocol/HighlightRecords.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <variant>
#include <vector>

namespace quorvel {

class LocaleDates;

namespace VoiceTranscriptRows {

struct Divider {
    QString id;
    QString label;
    bool operator==(const Divider &) const = default;
};

struct Row {
    std::variant<Divider, VoiceEntry, CommandCenterLine> value;

    const Divider *divider() const { return std::get_if<Divider>(&value); }
    const VoiceEntry *entry() const { return std::get_if<VoiceEntry>(&value); }
    const CommandCenterLine *typed() const { return std::get_if<CommandCenterLine>(&value); }
    // The divider's id, the entry's id, or "typed-" and the line's id (so the two never collide).
    QString rowId() const;
    bool operator==(const Row &) const = default;
};

// Both lists already in time order. `zone` and `locale` stand for the person's calendar.
std::vector<Row> rows(const std::vector<VoiceEntry> &spoken, const std::vector<CommandCenterLine> &typed, const QDateTime &now,
    const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());

QString dividerLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone(),
    const QLocale &locale = QLocale());
// The same, reusing the locale's date patterns.
QString dividerLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const LocaleDates &dates);

} // namespace VoiceTranscriptRows

} // namespace quorvel
