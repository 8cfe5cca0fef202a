#pragma once

// Where a group's open tool tabs are: boxes of tabs in the main window and in tool windows of
// their own. A plain value: the store derives it from a group's stored state, edits a copy and
// writes it back. Edits either apply fully or change nothing.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// The main window (no window id) or the tool window with that id.
struct ToolPlace {
    std::optional<QString> window;
    static ToolPlace main() { return {}; }
    static ToolPlace inWindow(const QString &id) { return {id}; }
    bool isMain() const { return !window; }
    bool operator==(const ToolPlace &) const = default;
};

struct BoxRef {
    ToolPlace place;
    QString box;
    bool operator==(const BoxRef &) const = default;
};

struct ToolBox {
    QString id;
    std::vector<ToolTab> tabs;
    std::optional<ToolTab> front;
    std::optional<double> share;

    // The front when it is one of the tabs, else the first tab.
    std::optional<ToolTab> shownTab() const;
    bool operator==(const ToolBox &) const = default;

    QJsonObject toJson() const;
    // None when a required key is missing or a tab names no tool.
    static std::optional<ToolBox> fromJson(const QJsonObject &object);
};

struct ToolWindowState {
    QString id;
    std::vector<ToolBox> boxes;
    std::optional<QString> axis;
    std::optional<QString> active;
    std::optional<std::vector<double>> frame;
    bool operator==(const ToolWindowState &) const = default;

    QJsonObject toJson() const;
    static std::optional<ToolWindowState> fromJson(const QJsonObject &object);
};

struct ToolboxLayout {
    // Never empty; the first box is "main".
    std::vector<ToolBox> main {ToolBox {QStringLiteral("main"), {}, {}, {}}};
    std::optional<QString> mainAxis;
    std::optional<QString> mainActive;
    std::vector<ToolWindowState> windows;
    std::optional<QString> lastWindow;
    bool operator==(const ToolboxLayout &) const = default;

    // ---- queries -------------------------------------------------------------------------------
    const std::vector<ToolBox> &boxes(const ToolPlace &place) const;
    const ToolBox *box(const BoxRef &ref) const;
    // The first box holding the tab: main boxes first, then each window's.
    std::optional<BoxRef> ref(const ToolTab &tab) const;
    std::optional<BoxRef> activeRef(const std::optional<QString> &window = std::nullopt) const;
    std::optional<ToolTab> activeTab(const std::optional<QString> &window = std::nullopt) const;
    std::vector<ToolTab> allTabs() const;
    std::vector<ToolTab> mainTabs() const;

    // ---- edits ---------------------------------------------------------------------------------
    void remove(const ToolTab &tab, const BoxRef &from);
    void setFront(const ToolTab &tab, const BoxRef &in);
    void activate(const BoxRef &ref);
    // Moves (or adds) the tab into the box at the index (the end when none), makes it the
    // front, activates the box and normalizes. Nothing when the box does not exist.
    void place(const ToolTab &tab, const BoxRef &at, std::optional<qsizetype> index = std::nullopt);
    // Just before (or after) the other tab: within one box only its place changes; from another
    // box it is placed there.
    void move(const ToolTab &tab, const ToolTab &beside, bool after);
    // Drops empty boxes (main keeps one) and windows, and references that no longer fit.
    void normalize();

private:
    ToolBox *mutableBox(const BoxRef &ref);
};

} // namespace quorvel
