#pragma once

// What floats over a canvas page: the annotate toolbar (tools, inks, undo), the zoom bar
// (zoom out, percent, zoom in, fit) and the designing shimmer, a band of light that sweeps
// over the canvas while an agent draws on it. The bars read and write the application state
// only; the pane's watch brings a stored zoom to the page.
// Of the application it uses: `browsers()`, `canvases()`, `selection()`.

#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Features/Canvas/Model/CanvasAnnotate.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace quorvel {

class Application;
class ToolboxStore;
class CanvasController;

// A rounded, shadowed bar of the canvas's floating controls.
class CanvasFloatingBar : public QWidget {
    Q_OBJECT
public:
    explicit CanvasFloatingBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class AnnotateToolbar : public CanvasFloatingBar {
    Q_OBJECT
public:
    AnnotateToolbar(Application *app, QString group, QWidget *parent = nullptr);
    QToolButton *toolButton(CanvasAnnotate::Tool tool) const { return m_tools[int(tool)]; }
    QToolButton *inkButton(CanvasAnnotate::Ink ink) const { return m_inks[int(ink)]; }
    QToolButton *undoButton() const { return m_undo; }
    void refresh();

private:
    // Only the guard against the root going first.
    QPointer<Application> m_app;
    CanvasController &m_canvases;
    QString m_group;
    QToolButton *m_tools[4] {};
    QToolButton *m_inks[4] {};
    QToolButton *m_undo = nullptr;
};

class CanvasZoomBar : public CanvasFloatingBar {
    Q_OBJECT
public:
    CanvasZoomBar(Application *app, QString group, ToolTab tab, QWidget *parent = nullptr);
    QToolButton *zoomOutButton() const { return m_out; }
    QToolButton *zoomInButton() const { return m_in; }
    QToolButton *fitButton() const { return m_fit; }
    QLabel *percentLabel() const { return m_percent; }
    // The zoom the page reported, 0.5 before it reported one.
    double shownZoom() const;
    void zoomOut();
    void zoomIn();
    void fit();
    void refresh();

private:
    // Only the guard against the root going first.
    QPointer<Application> m_app;
    CanvasController &m_canvases;
    ToolboxStore &m_toolboxStore;
    QString m_group;
    ToolTab m_tab;
    QToolButton *m_out;
    QLabel *m_percent;
    QToolButton *m_in;
    QToolButton *m_fit;
};

class DesigningShimmer : public QWidget {
    Q_OBJECT
public:
    // `clock`: the time the band follows.
    explicit DesigningShimmer(QWidget *parent = nullptr, std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc);
    static constexpr int fadeMs = 600;

    void setOn(bool on);
    bool isOn() const { return m_on; }
    // Drawn on and motion allowed.
    bool isActive() const;
    // 1 while active, 0 otherwise, eased between them.
    double shownOpacity() const { return m_opacity; }
    bool isTicking() const { return m_ticks.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void update_();
    std::function<QDateTime()> m_clock;
    bool m_on = false;
    double m_opacity = 0;
    QTimer m_ticks;
    QVariantAnimation m_fade;
};

} // namespace quorvel
