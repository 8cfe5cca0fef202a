/*
 * Keeps voice entries, costs and routes by local calendar day, and stores each day as its own JSON
 * file. Changing a transcript touches memory only; the methods that do so return the key of the
 * day concerned, which tells the caller what to save. Day keys are zero-padded, so comparing them
 * as text compares dates, and the sorting and both cutoffs rely on that. load notes the files it
 * could not read and save acts on those notes, so both must run on the same store object.
 */
#include "Features/Voice/Model/VoiceTranscriptStore.h"

#include "Features/Storage/Model/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace quorvel {

namespace {

// Searches backwards, so the newest of several equal ids wins. The test comes before the
// decrement, which lets the unsigned index reach 0 without wrapping.
template <class Days>
auto findEntry(Days &days, const QString &id) -> std::optional<std::pair<size_t, size_t>>
{
    for (size_t d = days.size(); d-- > 0;)
        for (size_t e = days[d].entries.size(); e-- > 0;)
            if (days[d].entries[e].id == id)
                return std::pair(d, e);
    return std::nullopt;
}

} // namespace

// An invalid date gives "0000-00-00", which sorts before real days.
QString VoiceTranscript::dayKey(const QDateTime &date)
{
    const QDate d = date.toLocalTime().date();
    return QString::asprintf("%04d-%02d-%02d", d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0, d.isValid() ? d.day() : 0);
}

size_t VoiceTranscript::dayIndex(const QString &key)
{
    for (size_t i = 0; i < days.size(); ++i)
        if (days[i].day == key)
            return i;
    // The new day goes before the first later key, which keeps the list ascending. Inserting
    // shifts the days behind it, so indexes and pointers taken earlier no longer hold.
    size_t at = 0;
    while (at < days.size() && !(days[at].day > key))
        ++at;
    days.insert(days.begin() + qsizetype(at), VoiceDay {key, {}, 0, std::nullopt});
    return at;
}

const VoiceDay *VoiceTranscript::day(const QString &key) const
{
    for (const VoiceDay &d : days)
        if (d.day == key)
            return &d;
    return nullptr;
}

std::vector<VoiceEntry> VoiceTranscript::entries(const QDateTime &date) const
{
    const VoiceDay *d = day(dayKey(date));
    return d ? d->entries : std::vector<VoiceEntry> {};
}

double VoiceTranscript::dollars(const QDateTime &date) const
{
    const VoiceDay *d = day(dayKey(date));
    return d ? d->dollars : 0;
}

std::vector<VoiceEntry> VoiceTranscript::allEntries() const
{
    std::vector<VoiceEntry> out;
    for (const VoiceDay &d : days)
        out.insert(out.end(), d.entries.begin(), d.entries.end());
    return out;
}

const VoiceEntry *VoiceTranscript::entry(const QString &id) const
{
    const auto at = findEntry(days, id);
    return at ? &days[at->first].entries[at->second] : nullptr;
}

QString VoiceTranscript::record(const VoiceEntry &entry)
{
    if (const auto at = findEntry(days, entry.id)) {
        VoiceEntry &stored = days[at->first].entries[at->second];
        // The stored time decided the day, so it is kept; an update arriving after midnight stays
        // with the day the entry began.
        const QDateTime first = stored.at;
        stored = entry;
        stored.at = first;
        return days[at->first].day;
    }
    const QString key = dayKey(entry.at);
    days[dayIndex(key)].entries.push_back(entry);
    return key;
}

// The day remains even when its last entry goes, so it can still be passed to save, which then
// deletes its file.
std::optional<QString> VoiceTranscript::removeEntry(const QString &id)
{
    const auto at = findEntry(days, id);
    if (!at)
        return std::nullopt;
    auto &list = days[at->first].entries;
    list.erase(list.begin() + qsizetype(at->second));
    return days[at->first].day;
}

QString VoiceTranscript::addRoute(const VoiceRouteRecord &record)
{
    const QString key = dayKey(record.at);
    VoiceDay &d = days[dayIndex(key)];
    if (!d.routes)
        d.routes.emplace();
    d.routes->push_back(record);
    // Routes are appended, so the oldest stand in front: with 201 of them, the first one goes.
    if (d.routes->size() > kRouteLimit)
        d.routes->erase(d.routes->begin(), d.routes->begin() + qsizetype(d.routes->size() - kRouteLimit));
    return key;
}

// ---- the store -----------------------------------------------------------------------------

std::optional<VoiceTranscriptStore> VoiceTranscriptStore::standard()
{
    const QStringList places = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (places.isEmpty() || places.first().isEmpty())
        return std::nullopt;
    return VoiceTranscriptStore {places.first() + QStringLiteral("/Quorvel/Talk"), {}};
}

// Counts calendar days, not blocks of 24 hours, so a clock change does not move the cutoff. With
// 6, today and the six days before it remain.
QString VoiceTranscriptStore::cutoffDay(const QDateTime &date, int days)
{
    const QDateTime local = date.toLocalTime();
    const QDate back = local.date().addDays(-days);
    return VoiceTranscript::dayKey(back.isValid() ? QDateTime(back, local.time()) : local);
}

QString VoiceTranscriptStore::filePath(const QString &dayKey) const
{
    return folder + QLatin1Char('/') + dayKey + QStringLiteral(".json");
}

// Names before the keeping day are deleted, names from there up to the loading day are left alone
// on disk, and the rest are read. A missing folder lists nothing and gives an empty transcript.
VoiceTranscript VoiceTranscriptStore::load(const QDateTime &now)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    const QString loading = cutoffDay(now, 6);
    const QString keeping = cutoffDay(now, 30);
    VoiceTranscript transcript;
    for (const QString &file : names) {
        // The length test drops a file named just ".json", which has no day in front.
        if (!file.endsWith(QLatin1String(".json")) || file.size() <= 5)
            continue;
        const QString name = file.chopped(5);
        const QString path = folder + QLatin1Char('/') + file;
        if (name < keeping) {
            QFile::remove(path);
            continue;
        }
        if (name < loading)
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            unreadable.insert(file);
            continue;
        }
        auto day = VoiceDay::decoded(f.readAll());
        if (!day) {
            unreadable.insert(file);
            continue;
        }
        transcript.days.push_back(std::move(*day));
    }
    // The listing is unsorted, while dayIndex and findEntry depend on ascending days.
    std::stable_sort(transcript.days.begin(), transcript.days.end(), [](const VoiceDay &a, const VoiceDay &b) { return a.day < b.day; });
    return transcript;
}

void VoiceTranscriptStore::save(const VoiceDay &day)
{
    const QString path = filePath(day.day);
    const QString file = QFileInfo(path).fileName();
    if (unreadable.contains(file)) {
        // What could not be read is kept aside whole, under a name that is neither loaded nor
        // deleted, before the day is written or removed.
        QString aside = path + QStringLiteral(".unreadable");
        // Looks for a free name, so an earlier set-aside file is not replaced: ".unreadable", then
        // ".unreadable-2" and so on.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path + QStringLiteral(".unreadable-%1").arg(n);
        // If the file has vanished there is nothing left to keep. When the rename fails the name
        // stays in the set, and the next save tries again.
        if (!QFileInfo::exists(path) || QFile::rename(path, aside))
            unreadable.remove(file);
        else
            return; // never written over
    }
    // A day without entries, cost or routes has its file removed instead of an empty one written.
    // A day with only a cost is still kept.
    const bool empty = day.entries.empty() && !(day.dollars > 0) && (!day.routes || day.routes->empty());
    if (empty) {
        QFile::remove(path);
        return;
    }
    ensureFolder();
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the previous day file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // Set before the content is written, so the temporary file is already limited to the owner; it
    // is set again on the final path after the commit.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(day.encoded());
    if (out.commit())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void VoiceTranscriptStore::ensureFolder() const
{
    if (!folder.isEmpty())
        makePrivateFolder(folder);
}

} // namespace quorvel
