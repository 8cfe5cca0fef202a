/*
 * Compares two snapshots of the sessions to find turns that just ended, and compares board dates
 * in canvas folders to tell which canvas each turn drew on. scan() does the folder work: for each
 * check it gathers candidate ids, dates their folders through newestBoardDate() and keeps the
 * newest; designedCanvases() is the same result without the folder list. distantPast() is the
 * floor of these date comparisons.
 */
#include "Features/Canvas/Model/DesignedCanvas.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Session/Model/TurnKind.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace quorvel::DesignedCanvas {

namespace {

bool hasBackground(const Session &s)
{
    return s.background && !s.background->empty();
}

} // namespace

QDateTime distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

bool askedForCanvas(const std::vector<ActivityEntry> &entries)
{
    return turnKind::askedForCanvas(entries);
}

std::vector<Session> stoppedWorking(const std::vector<Session> &previous, const std::vector<Session> &current)
{
    std::unordered_map<QString, const Session *> before;
    for (const Session &s : previous)
        before.emplace(s.id, &s); // the first occurrence stays
    std::vector<Session> out;
    for (const Session &now : current) {
        if (now.agent == AgentKind::shell())
            continue;
        const auto it = before.find(now.id);
        if (it == before.end())
            continue;
        const Session &was = *it->second;
        // Only a session that was working without background work can end a turn here. Going from
        // plain working to working with background work counts as an end; on the next comparison
        // that session is skipped by this test, so the same turn is not reported twice.
        if (was.status != SessionStatus::working || hasBackground(was))
            continue;
        if (now.status == SessionStatus::working && !hasBackground(now))
            continue;
        out.push_back(was);
    }
    return out;
}

QDateTime newestBoardDate(const QString &folder)
{
    QDateTime newest = distantPast();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString suffix = entry.suffix().toLower();
        if (suffix != u"html" && suffix != u"htm")
            continue;
        const QDateTime at = entry.fileTime(QFileDevice::FileModificationTime);
        if (at.isValid() && at > newest)
            newest = at;
    }
    return newest;
}

std::map<QString, QString> designedCanvases(const std::vector<Check> &checks)
{
    return scan(checks).drawn;
}

Scan scan(const std::vector<Check> &checks)
{
    std::map<QString, QDateTime> dates;
    Scan out;
    for (const Check &check : checks) {
        const QString groupFolder = check.base + QLatin1Char('/') + Canvas::groupFolderName(check.group);
        out.folders << groupFolder;
        QStringList candidates = check.knownIds;
        candidates << Canvas::canvasIds(groupFolder) << Canvas::sharedId;
        // std::unique drops only neighbouring duplicates, so the sort must come first. It also
        // settles ties: with equal dates the id that sorts first stays, because the comparison
        // below is strict.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::optional<QString> best;
        QDateTime bestDate = distantPast();
        for (const QString &id : candidates) {
            // An id that is no canvas id, or a folder outside the root, is never read.
            const auto folder = Canvas::canvasFolder(check.base, check.group, id);
            if (!folder)
                continue;
            // Checks with the same root share the "shared" canvas, so each folder is dated once
            // per scan.
            auto it = dates.find(*folder);
            if (it == dates.end()) {
                it = dates.emplace(*folder, newestBoardDate(*folder)).first;
                out.folders << *folder;
            }
            // A board written exactly at `since` counts. With `since` 10:00 and boards of 09:59,
            // 10:00 and 10:05, the last one wins; a folder without boards never beats the distant
            // past.
            if (it->second >= check.since && it->second > bestDate) {
                best = id;
                bestDate = it->second;
            }
        }
        if (best)
            out.drawn[check.session] = *best;
    }
    out.folders.removeDuplicates();
    return out;
}

} // namespace quorvel::DesignedCanvas
