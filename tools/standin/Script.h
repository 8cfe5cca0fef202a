#pragma once

// The scripted sessions the stand-in serves, read from a JSON file:
//
// {
//   "daemon":   { "name": "...", "id": "..." },      optional overrides of the self-description
//   "tokens":   [ "dev-token" ],                      tokens accepted in a hello without pairing
//   "groups":   [ "group-id", ... ],                  optional order of the groups
//   "models", "refuseModels", "limits"                 the agents' models and plan limits (Models.cpp)
//   "sessions": [ {
//       "session":  { a session record as the wire carries it },
//       "activity": [ activity entries, oldest first ],
//       "prompts":  [ open prompts; "sessionId" is filled in ],
//       "screen":   [ "line", ... ]                   optional text screen
//       "grow":     { "everyMs": 4000, "entries": [ entries appended in turn ] }
//       "terminal": { "file", "history", "epoch" }    the live terminal's bytes, numbered rows (Terminals.h)
//       "planFile": "/path/plan.md"                   optional plan file on disk (Plans.h)
//   } ],
//   "highlights": { "<highlight id>": "/path/picture.jpg" or {"file","mime","width","height"} },
//   "plans":      { "<session id>": {"title","text","cwd","folder","file"} }
//   "canvasFolders": { "<cwd>": "/folder/on/disk" }     canvases served for a project (Canvas.h)
//   "launcher": { ... }                               conversations and agents (Launcher.h)
//   "workTrees": { ... }                              throw-away git work trees (WorkTrees.h)
//   "published": [ { "cwd", "group", "canvas", "scope", canvases published at start, with reviewers'
//                    "threads": [ { "author", "text", "anchor",     threads as a reviewer's page
//                                   "replies": [ {"author","text"} ] } ] } ]   posts them (Comments.h),
//                                                     once: a link that has threads keeps them
// }
//
// Any string of the form "now", "now-90s", "now-5m", "now-2h" or "now-1d" is replaced by that
// moment as a wire date, so the sample sessions always look recent. A session entry that lacks
// a "session" object with an "id" is skipped with a warning; the others are kept.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::standin {

struct ScriptedSession {
    QJsonObject session;
    QJsonArray activity;
    QJsonArray prompts;
    QStringList screen;
    int growEveryMs = 0;
    QJsonArray growEntries;
    QJsonObject terminal; // live terminal bytes and numbered rows (Terminals.h)
    QString planFile; // the session's plan file on disk (Plans.h)
};

struct Script {
    QJsonObject daemon;
    QStringList tokens;
    QStringList groups;
    std::vector<ScriptedSession> sessions;
    QJsonObject models;
    QStringList refusedModels;
    QJsonArray limits;
    QJsonObject highlights;
    QJsonObject plans;
    QJsonObject canvasFolders; // cwd -> folder on disk (Canvas.h)
    QJsonObject launcher; // conversations, previews, refusals, agents (Launcher.h)
    QJsonArray published; // canvases published at start, with their threads
};

struct ScriptLoad {
    std::optional<Script> script;
    QString error;            // set when the file as a whole cannot be used
    QStringList warnings;     // entries that were skipped
};

ScriptLoad loadScript(const QString &path);
ScriptLoad parseScript(const QByteArray &json);

// Replaces "now…" strings by dates, recursively.
QJsonValue resolveRelativeDates(const QJsonValue &value);

} // namespace quorvel::standin
