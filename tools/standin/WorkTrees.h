#pragma once

// Throw-away git work trees that a script asks for, so that sample sessions have real changes:
//
//   "workTrees": { "<name>": {
//       "commits": [ { "message": "...", "files": { "path": "text", ... } }, ... ],
//       "pushed":  1,                       the first commits are on "origin", the rest are not
//       "edits":   { "path": "text" },      changed after the last commit, not committed
//       "files":   { "path": "text" }       beneath ".quorvel/" (a canvas), kept out of git
//   } }
//
// Each is made anew when the stand-in starts, as <state folder>/work/<name> (in a temporary
// folder without a state folder), with a bare "origin" at <name>.git beside it. Every string
// of the script that begins with "$worktree/<name>" then names that folder.

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::standin {

struct WorkTreeFolder {
    std::unique_ptr<QTemporaryDir> temporary; // the folder, while there is no state folder
};

// Makes the script's work trees and puts their paths in place of "$worktree/<name>"; the error
// text when one could not be made.
QString makeWorkTrees(QJsonObject &script, const QString &stateDir, WorkTreeFolder &folder);

} // namespace quorvel::standin
