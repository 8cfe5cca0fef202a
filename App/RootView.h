#pragma once

// The main window's content: the workspace under two overlays, the palettes (search or the
// keyboard shortcuts) and the covering start-up screens (recovery, onboarding, set-up), each
// fading in and out as the state changes.
// Of the application it uses: `presentation()`, `runtime()`, `toolbox()`.

#include "App/AppViews.h"

#include <QDialog>
#include <QPointer>

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace quorvel {

class Application;
struct AppHosts;
class Presentation;
class Runtime;
class ToolboxController;
class Watcher;
class WorkspaceView;

class RootView : public QWidget {
    Q_OBJECT
public:
    enum class Palette { none, search, shortcuts };
    enum class Cover { none, recovery, onboarding, setup };
    static Palette choosePalette(const Application &app);
    static Cover chooseCover(const Application &app);

    RootView(Application *app, const AppHosts &hosts, QWidget *parent = nullptr);

    WorkspaceView *workspace() const { return m_workspace; }
    Palette shownPalette() const { return m_palette; }
    Cover shownCover() const { return m_cover; }
    QWidget *coverWidget() const { return m_coverWidget; }
    // The report and reset sheets while the recovery's flags ask for them.
    QDialog *reportSheet() const { return m_reportSheet; }
    QDialog *resetSheet() const { return m_resetSheet; }
    // Layers that left and are still fading out.
    std::vector<QWidget *> leavingLayers() const;
    void refresh();
    // Fades a layer in over the window's cross-fade time; `shown` runs once it is in whole.
    static void fadeIn(QWidget *w, std::function<void()> shown = {});

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    // Fades the layer out, taking no input meanwhile, then deletes it.
    void fadeOut(QWidget *w);
    void refreshSheets();
    // Presents the sheet while `shown`.
    void presentSheet(QPointer<QDialog> &slot, bool shown, const MakeView &make,
                      const QString &name, std::function<void()> dismiss);

    // Handed on to the palettes, covers, sheets and tool windows it makes.
    Application *m_app;
    Runtime &m_runtime;
    Presentation &m_presentation;
    ToolboxController &m_toolbox;
    const AppHosts &m_hosts;
    WorkspaceView *m_workspace;
    QWidget *m_paletteWidget = nullptr;
    QWidget *m_coverWidget = nullptr;
    Palette m_palette = Palette::none;
    Cover m_cover = Cover::none;
    // The walk-through model the cover was made for: another model needs a cover of its own.
    QPointer<QObject> m_coverModel;
    Watcher *m_watcher;
    std::vector<QPointer<QWidget>> m_leaving;
    QPointer<QDialog> m_reportSheet;
    QPointer<QDialog> m_resetSheet;
};

} // namespace quorvel
