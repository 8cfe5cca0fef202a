#pragma once

// The top 44 points of both columns of the main window: the sidebar's row, the sessions row
// with the title of what the sessions area shows, and their shared pieces (glass clusters of
// small icon buttons, empty stretches that move the window).
// Of the application it uses: `commandCenter()`, `keymap()`, `links()`, `presentation()`,
// `runtime()`, `selection()`, `terminals()`, `toolActions()`, `toolbox()`.

#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "UI/Controls/ElidedLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace quorvel {

class Application;
class CommandCenterController;
class KeepAwake;
class KeymapSettings;
class Links;
class Presentation;
class Runtime;
class Selection;
class SidebarContext;
class ToolboxController;

namespace toprow {
inline constexpr int height = 44;
inline constexpr int sidebarDragRoom = 78;
inline constexpr int leadDragRoom = 70;
inline constexpr int leadWidth = 182;
inline constexpr int leadWidthTogglesOnly = 122;
inline constexpr int trailingPadding = 10;
inline constexpr int spacing = 8;
inline constexpr int clusterHeight = 30;
inline constexpr int clusterSpacing = 2;
inline constexpr int buttonMinWidth = 28;
inline constexpr int buttonMinHeight = 24;
inline constexpr int titleInset = 14;
// The least room the title block keeps: the inset and a few words of the name.
inline constexpr int titleLeast = 96;
} // namespace toprow

// An empty stretch of the row: dragging it moves the window, a double click zooms it.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);
    // The double-click rule for a window: "Minimize" minimises, "None" does nothing, anything
    // else (and no value) zooms.
    static void applyDoubleClick(QWidget *window, const std::optional<QString> &action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The look of one small button in a cluster: a capsule filled while pressed or hovered,
// dimmed to 0.4 while disabled, icon only.
class TopRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TopRowButton(QWidget *parent = nullptr);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    bool m_hovering = false;
};

// A glass capsule holding a row of top-row buttons; it never stretches.
class TopRowCluster : public QWidget {
    Q_OBJECT
public:
    explicit TopRowCluster(bool padded, QWidget *parent = nullptr);
    void add(QWidget *item);
    bool isPadded() const { return m_padded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_padded;
    QHBoxLayout *m_layout;
};

// Where a later view drops its button into a cluster; until then it holds the button's room.
// Keeps the computer and its displays awake, or lets them sleep; gold while it keeps them.
class KeepAwakeButton : public TopRowButton {
    Q_OBJECT
public:
    KeepAwakeButton(KeepAwake *keepAwake, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<KeepAwake> m_keepAwake;
};

// The window's Add menu as the state fills it: the current group, its front tool, whether a
// terminal can be opened there.
AddMenu::Host addMenuHost(Application *app);

class ToolboxToggleButton : public TopRowButton {
    Q_OBJECT
public:
    explicit ToolboxToggleButton(Application *app, QWidget *parent = nullptr);
    void refresh();

private:
    ToolboxController &m_toolbox;
    KeymapSettings *m_keymap;
};

// The sidebar's toggle, search and new-group buttons read and act through the sidebar's
// context.
class SidebarTopRow : public QWidget {
    Q_OBJECT
public:
    explicit SidebarTopRow(SidebarContext *context, QWidget *parent = nullptr);
};

class WindowLeadButtons : public QWidget {
    Q_OBJECT
public:
    WindowLeadButtons(bool togglesOnly, SidebarContext *context, QWidget *parent = nullptr);
    bool togglesOnly() const { return m_togglesOnly; }

private:
    bool m_togglesOnly;
};

class SessionsTopRow : public QWidget {
    Q_OBJECT
public:
    explicit SessionsTopRow(Application *app, QWidget *parent = nullptr);
    void setTitle(const QString &title, const std::optional<QString> &subtitle);
    QString title() const;
    QString subtitle() const;
    // Brings the row up to the state: its pieces updated where they stand while the same ones
    // show, else made afresh.
    void refresh();

    bool hasLeadButtons() const { return m_lead != nullptr; }
    int titleInset() const;

private:
    void threadTabOrder();
    // Handed on to the row's talk button, Add menu and toolbox toggle, made afresh when the row's pieces change.
    Application *m_app;
    Runtime &m_runtime;
    Presentation &m_presentation;
    Selection &m_selection;
    Links &m_links;
    ToolboxController &m_toolbox;
    KeymapSettings *m_keymap;
    CommandCenterController *m_commandCenter;
    SidebarContext *m_sidebarContext;
    QHBoxLayout *m_layout;
    ui::ElidedLabel *m_title;
    ui::ElidedLabel *m_subtitle;
    QWidget *m_titleBlock;
    QPointer<WindowLeadButtons> m_lead;
    // Kept through the row's redraws, so that its spring between forms runs on.
    QPointer<TopRowCluster> m_talk;
    QList<QWidget *> m_trailing;
    // Which pieces the row holds; a refresh that keeps them updates those pieces in place, so
    // that the one with the keyboard is never taken from under it.
    struct Shape {
        bool lead = false;
        bool talk = false;
        bool awake = false;
        bool activity = false;
        bool tools = false;
        bool operator==(const Shape &) const = default;
    };
    std::optional<Shape> m_shape;
    QPointer<QWidget> m_add;
    QPointer<QWidget> m_toggle;
};

} // namespace quorvel
