#pragma once

// Which canvas a session drew on during the turn it just ended: plain functions of the session
// lists and of the canvas folders, keeping no state, safe on any thread.

#include "Protocol/Activity.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace quorvel::DesignedCanvas {

// What to look at for one session.
struct Check {
    QString session;
    QString group;     // the session's group, or its id without one
    QString base;      // the canvas root: the folder of the "shared" canvas
    QStringList knownIds; // the canvas ids the group's toolbox shows
    QDateTime since;   // when the turn began
    bool operator==(const Check &) const = default;
};

// The earliest date, standing for "no board".
QDateTime distantPast();

// The activity shows that the current turn is canvas work.
bool askedForCanvas(const std::vector<ActivityEntry> &entries);
// The sessions of `current` that just ended a turn, each as it was in `previous`.
std::vector<Session> stoppedWorking(const std::vector<Session> &previous, const std::vector<Session> &current);
// Session id to the id of the canvas holding the newest board written since its turn began.
std::map<QString, QString> designedCanvases(const std::vector<Check> &checks);
// The same, with the folders it looked in (each group's folder, for canvases made there, and
// each canvas folder it read the boards of): what to watch for the next change.
struct Scan {
    std::map<QString, QString> drawn;
    QStringList folders;
};
Scan scan(const std::vector<Check> &checks);
// When the newest board directly inside the folder was written; the distant past without one.
QDateTime newestBoardDate(const QString &folder);

} // namespace quorvel::DesignedCanvas
