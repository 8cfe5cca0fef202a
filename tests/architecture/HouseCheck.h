#pragma once

// Two rules of where things live. A tool tab's live page (a browser tab's, a canvas's, an agent's
// tab) has one home, App/LivePages.h, found one way: no other product file keeps a map of pages
// (guarded QObjects or pages by key). And the toolbox leaves each kind's show, new tab, close
// and move to the tool table (App/ToolActions.h): its own functions for them name no kind.

#include <QString>
#include <QStringList>

namespace quorvel::architecture {

// Each map of pages outside App/LivePages.h, with its file, line and name.
QStringList checkLivePages(const QString &root);

// Each kind the toolbox's show, toggle, new tab, close and move functions name, with the file,
// line and function.
QStringList checkToolTable(const QString &root);

} // namespace quorvel::architecture
