/*
 * Builds the transcript in one pass: rows() drops empty spoken entries, merges the rest with the
 * typed lines by time, and puts a divider before an item whose label differs from the one before.
 * labelOf() chooses the label for rows() and for both dividerLabel() overloads, so they agree. The
 * merge relies on each list already being in time order. Nothing is kept from one call to the
 * next.
 */
#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"

#include "Features/CommandCenter/Model/CommandCenterMemory.h"
#include "Features/Models/Model/LocaleDates.h"

#include <memory>
#include <optional>

namespace quorvel::VoiceTranscriptRows {

QString Row::rowId() const
{
    if (const Divider *d = divider())
        return d->id;
    if (const VoiceEntry *e = entry())
        return e->id;
    // The variant has three alternatives and two are ruled out above, so typed() is not null here.
    return QStringLiteral("typed-") + typed()->id;
}

namespace {

// The label; `dates` is asked for only when a weekday or a date is needed.
template<typename Dates>
QString labelOf(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, Dates &&dates)
{
    // Both moments are moved into the same zone before their dates are taken, so a day begins at
    // that zone's midnight.
    const QDateTime at = date.toTimeZone(zone);
    const QDate day = at.date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today) {
        // 11:59 is still morning, 12:00 is afternoon and 18:00 is evening; 01:00 counts as
        // morning.
        const int hour = at.time().hour();
        if (hour < 12)
            return QStringLiteral("This morning");
        if (hour < 18)
            return QStringLiteral("This afternoon");
        return QStringLiteral("This evening");
    }
    // An invalid date counts as 0 and a future day is negative, so both pass the next two tests
    // and end in the date form.
    const qint64 count = day.isValid() && today.isValid() ? day.daysTo(today) : 0;
    if (count == 1)
        return QStringLiteral("Yesterday");
    // The range stops at 6 because a day 7 days back has the same weekday name as today.
    if (count >= 2 && count <= 6)
        return dates().format(date, "EEEE");
    return dates().format(date, "MMMd");
}

// ICU's pattern generator is dear to make: only once a weekday or a date is needed.
struct LazyDates {
    // These are references, so the zone and the locale must outlive this object. Here it lives
    // only within a single call.
    const QTimeZone &zone;
    const QLocale &locale;
    std::unique_ptr<LocaleDates> dates;

    const LocaleDates &operator()()
    {
        if (!dates)
            dates = std::make_unique<LocaleDates>(zone, locale);
        return *dates;
    }
};

} // namespace

QString dividerLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const LocaleDates &dates)
{
    return labelOf(date, now, zone, [&]() -> const LocaleDates & { return dates; });
}

QString dividerLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    return labelOf(date, now, zone, LazyDates {zone, locale, nullptr});
}

namespace {

bool keeps(const VoiceEntry &entry, const QString &lastId)
{
    // Entries of other kinds stay even without text; only "you" and "it" are dropped for being
    // empty.
    if (entry.kind != VoiceEntry::Kind::you && entry.kind != VoiceEntry::Kind::it)
        return true;
    if (!entry.text.isEmpty())
        return true;
    // An empty "you" at the end is the person speaking now, before any words were heard.
    return entry.kind == VoiceEntry::Kind::you && entry.id == lastId;
}

QString dayKey(const QDateTime &at, const QTimeZone &zone)
{
    const QDate d = at.toTimeZone(zone).date();
    // The parts are padded with zeros, and an invalid date gives 0000-00-00.
    return QString::asprintf("%04d-%02d-%02d", d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0, d.isValid() ? d.day() : 0);
}

} // namespace

std::vector<Row> rows(const std::vector<VoiceEntry> &spoken, const std::vector<CommandCenterLine> &typed, const QDateTime &now,
    const QTimeZone &zone, const QLocale &locale)
{
    std::vector<VoiceEntry> kept;
    kept.reserve(spoken.size());
    // The id is taken from the full list before filtering, so an empty "you" survives only if it
    // is the very last spoken entry.
    const QString lastId = spoken.empty() ? QString() : spoken.back().id;
    for (const VoiceEntry &entry : spoken)
        if (keeps(entry, lastId))
            kept.push_back(entry);
    const std::vector<CommandCenterThreadItem> items = CommandCenterThreadItem::merge(kept, typed);

    std::vector<Row> out;
    out.reserve(items.size() + 8);
    LazyDates dates {zone, locale, nullptr};
    const QDate today = now.toTimeZone(zone).date();
    std::optional<QString> previous;
    QDate previousDay;
    QString previousDayLabel;
    for (const CommandCenterThreadItem &item : items) {
        const QDateTime at = item.at();
        const QDate day = at.toTimeZone(zone).date();
        QString label;
        // A past day has one label, so it is reused for the day's later items. Today is left out
        // because its label changes with the hour. The validity test matters at the start:
        // previousDay is invalid then, and an invalid day would equal it and take the empty label.
        if (day != today && day.isValid() && day == previousDay) {
            label = previousDayLabel;
        } else {
            label = labelOf(at, now, zone, dates);
            previousDay = day;
            previousDayLabel = label;
        }
        // Labels are compared, not days, so today can have several dividers. Two items from
        // yesterday and one from 9:00 today give Yesterday, item, item, This morning, item.
        if (!previous || *previous != label) {
            // The label is part of the id because the morning and afternoon dividers of one day
            // share the same day key.
            out.push_back(Row {Divider {QStringLiteral("divider-") + dayKey(at, zone) + QLatin1Char('-') + label, label}});
            previous = label;
        }
        if (const VoiceEntry *e = item.spoken())
            out.push_back(Row {*e});
        else
            out.push_back(Row {*item.typed()});
    }
    return out;
}

} // namespace quorvel::VoiceTranscriptRows
