#pragma once

// The Build split button on a canvas tab's header: builds the canvas's newest revision with the
// group's design session, or in a new session beside it, or carries the design on there.
// Of the application it uses: `canvases()`, `links()`, `selection()`.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QPointer>
#include <QWidget>

class QMenu;

namespace quorvel {

class Application;
class CanvasController;
class Links;
class ToolComboButton;

class CanvasBuildButton : public QWidget {
    Q_OBJECT
public:
    CanvasBuildButton(Application *app, QString group, ToolTab tab, QWidget *parent = nullptr);

    ToolComboButton *button() const { return m_button; }
    QString help() const { return m_help; }
    // Fills a menu with the button's choices, as its menu part does.
    void fillMenu(QMenu *menu);

    void refresh();

private:
    // Only the guard against the root going first.
    QPointer<Application> m_app;
    CanvasController &m_canvases;
    Links &m_links;
    QString m_group;
    ToolTab m_tab;
    ToolComboButton *m_button;
    QString m_help;
    bool m_idle = false;
};

} // namespace quorvel
