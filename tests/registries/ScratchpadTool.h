#pragma once

// A tool kind as a feature brings one, whole: the kind registered once (its stored name, title,
// icon and its places in the Toolbox menu and the Add menu) and its pane, which the application
// hands the toolbox with one line (`addScratchpad`). Nothing else names it.

#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Views/ToolMakers.h"

#include <QLabel>

namespace quorvel::test {

inline Tool scratchpadTool()
{
    static const Tool tool = *toolKinds::add(ToolKind {QStringLiteral("scratchpad"), QStringLiteral("Scratchpad"),
                                                       QStringLiteral("notes"), QStringLiteral("tool.scratchpad"), true});
    return tool;
}

class ScratchpadPane : public QLabel {
public:
    ScratchpadPane(const ToolTab &tab, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("ScratchpadPane"));
        setTextFormat(Qt::PlainText);
        setText(QStringLiteral("Scratchpad ") + tab.id.value_or(QString()));
        setAutoFillBackground(true);
    }
};

// The one line the application adds to its toolbox context for the kind.
inline void addScratchpad(ToolMakers &makers)
{
    makers.add(scratchpadTool(), [](const QString &, const ToolTab &tab, QWidget *parent) -> QWidget * { return new ScratchpadPane(tab, parent); });
}

} // namespace quorvel::test
