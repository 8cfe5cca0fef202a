#pragma once

// A tool kind of its own, as a feature brings one: the kind registered once (its stored name,
// title and icon) and its pane, which the application hands the toolbox with one line.

#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Views/ToolMakers.h"

#include <QLabel>

namespace quorvel::test {

inline Tool sketchpadTool()
{
    static const Tool tool = *toolKinds::add(ToolKind {QStringLiteral("sketchpad"), QStringLiteral("Sketchpad"), QStringLiteral("notes")});
    return tool;
}

class SketchpadPane : public QLabel {
public:
    SketchpadPane(const ToolTab &tab, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("SketchpadPane"));
        setTextFormat(Qt::PlainText);
        setText(QStringLiteral("Sketchpad ") + tab.id.value_or(QString()));
        setAutoFillBackground(true);
    }
};

// The one line the application adds to its toolbox context for the kind.
inline void addSketchpad(ToolMakers &makers)
{
    makers.add(sketchpadTool(), [](const QString &, const ToolTab &tab, QWidget *parent) -> QWidget * { return new SketchpadPane(tab, parent); });
}

} // namespace quorvel::test
