#pragma once

// The spoken transcript by calendar day, and its store: one JSON file per day in
// Quorvel/Talk of the application's data folder. Files older than thirty days are deleted on
// loading, only the last seven days are read. A day file that cannot be read is set aside
// (renamed with ".unreadable") before that day is first written, never written over.

#include "Features/Voice/Model/VoiceEntry.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct VoiceTranscript {
    static constexpr size_t kRouteLimit = 200;

    // Ascending by day key.
    std::vector<VoiceDay> days;

    // "%04d-%02d-%02d" of the date in local time.
    static QString dayKey(const QDateTime &date);
    // The day's index; an empty day is inserted at its place when missing.
    size_t dayIndex(const QString &key);
    const VoiceDay *day(const QString &key) const;
    std::vector<VoiceEntry> entries(const QDateTime &date) const;
    double dollars(const QDateTime &date) const;
    std::vector<VoiceEntry> allEntries() const;
    // The newest entry with that id.
    const VoiceEntry *entry(const QString &id) const;
    // In place of the newest entry with its id (keeping that one's time and day), else
    // appended to the day of its time. The key of the day that holds it.
    QString record(const VoiceEntry &entry);
    std::optional<QString> removeEntry(const QString &id);
    // Appended to the day of its time; that day keeps its newest 200.
    QString addRoute(const VoiceRouteRecord &record);

    bool operator==(const VoiceTranscript &) const = default;
};

struct VoiceTranscriptStore {
    // .../Quorvel/Talk
    QString folder;
    // Names of day files that load found unreadable; each is set aside before its day is saved.
    QSet<QString> unreadable;

    // The store in the application's data folder; none when the system gives none.
    static std::optional<VoiceTranscriptStore> standard();

    static QString cutoffDay(const QDateTime &date, int days);
    VoiceTranscript load(const QDateTime &now);
    void save(const VoiceDay &day);
    void ensureFolder() const;
    QString filePath(const QString &dayKey) const;
};

} // namespace quorvel
