#pragma once

// A tool kind that brings actions of its own, as a feature's controller would: the kind
// registered once, its pane, and its controller's row of the toolbox's tool actions. The
// group's one notebook tab is shown in place of a new tab each time, and the controller hears
// of a closing tab. The application adds it with two lines (`addNotebook`); nothing else
// names it.

#include "App/ToolActions.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Views/ToolMakers.h"

#include <QLabel>
#include <QStringList>

namespace quorvel::test {

inline Tool notebookTool()
{
    static const Tool tool = *toolKinds::add(ToolKind {QStringLiteral("notebook"), QStringLiteral("Notebook"),
                                                       QStringLiteral("notes"), QStringLiteral("tool.notebook"), false});
    return tool;
}

class NotebookPane : public QLabel {
public:
    NotebookPane(const ToolTab &tab, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("NotebookPane"));
        setTextFormat(Qt::PlainText);
        setText(QStringLiteral("Notebook ") + tab.id.value_or(QString()));
        setAutoFillBackground(true);
    }
};

// The kind's controller: what the toolbox does with its tabs.
class NotebookController {
public:
    NotebookController(ToolboxStore &browsers, ToolboxController &toolbox) : m_toolboxStore(browsers), m_toolbox(toolbox) {}

    ToolKindActions toolActions()
    {
        ToolKindActions actions;
        actions.show = [this](const QString &group) {
            const ToolTab tab {notebookTool(), QStringLiteral("shared")};
            m_toolboxStore.show(tab, group);
            m_toolbox.reveal(tab, group);
        };
        actions.close = [this](const ToolTab &tab, const QString &group) {
            closed << group + QLatin1Char('/') + tab.id.value_or(QString());
        };
        return actions;
    }

    // The tabs the toolbox closed, as group/id.
    QStringList closed;

private:
    ToolboxStore &m_toolboxStore;
    ToolboxController &m_toolbox;
};

// The two lines the application adds: the pane to its toolbox context, the controller's row
// to the tool actions.
inline void addNotebook(ToolMakers &makers, ToolActions &actions, NotebookController &controller)
{
    makers.add(notebookTool(), [](const QString &, const ToolTab &tab, QWidget *parent) -> QWidget * { return new NotebookPane(tab, parent); });
    actions.set(notebookTool(), controller.toolActions());
}

} // namespace quorvel::test
