#pragma once

// The sessions the front tool tabs show (a session's plan, changes or terminal tab at the front
// of the selected group's open toolbox, or of the tool window that has the keyboard), told to
// each session's link as shown, so that what such a tab shows is kept while the budget gives
// back what nothing shows.

#include <QObject>
#include <QPointer>

#include <vector>

namespace quorvel {

class Application;
class MacLink;
class Watcher;

class ShownTab : public QObject {
    Q_OBJECT
public:
    ShownTab(Application *app, QObject *parent);
    ~ShownTab() override;

    void refresh();

private:
    Application *m_app;
    Watcher *m_watcher;
    // The links told of a front tab's session, to be told when it shows none of theirs.
    std::vector<QPointer<MacLink>> m_told;
};

} // namespace quorvel
