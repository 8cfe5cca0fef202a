#pragma once

// Tool tabs and boxes written as their stored texts ("browser:x1", "plan:p"), for the toolbox
// tests' tables and their comparisons.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel::test {

inline ToolTab tab(const char *text)
{
    return *ToolTab::fromText(QString::fromLatin1(text));
}

inline QStringList texts(const std::vector<ToolTab> &tabs)
{
    QStringList out;
    for (const ToolTab &t : tabs)
        out << t.text();
    return out;
}

inline ToolBox box(const QString &id, const std::vector<const char *> &tabs)
{
    ToolBox b;
    b.id = id;
    for (const char *t : tabs)
        b.tabs.push_back(tab(t));
    return b;
}

} // namespace quorvel::test
