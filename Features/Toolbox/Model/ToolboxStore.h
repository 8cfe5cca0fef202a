#pragma once

// Each group's stored toolbox state, kept in the person's settings under
// quorvel.mac.groupBrowsers as one JSON object keyed by group. Read whole at start. Every field
// is typed; every other stored key of a group (and of a tab's view settings) is carried along
// unchanged. A group whose state cannot be read is kept on disk as it was stored (reading as
// the default) until the person changes that group's toolbox, so that one bad entry never
// empties the others. A stored value that is not such an object at all is set aside under a
// key of its own before it is first replaced.
//
// Every change is read, edit, compare, store: an edit that leaves a group's state as stored
// notifies nobody and writes nothing. Every stored change rewrites the whole map.

#include "Features/System/Model/Setting.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// A tool window's stored form: {"group","id"}.
QJsonObject toJson(const ToolWindowRef &ref);
std::optional<ToolWindowRef> windowRefFromJson(const QJsonValue &value);
size_t qHash(const ToolWindowRef &ref, size_t seed = 0) noexcept;

namespace settings {
// Every group's toolbox and tool tabs, one JSON object by group id.
inline const Setting<QVariant> groupBrowsers {"quorvel.mac.groupBrowsers", QVariant()};
// Where a stored value that could not be read at all is kept.
inline const Setting<QByteArray> groupBrowsersUnreadable {"quorvel.mac.groupBrowsers.unreadable", QByteArray()};
} // namespace settings

class ToolboxStore : public QObject {
    Q_OBJECT

public:

    // View settings of one browser tab with an id.
    struct Browser {
        std::optional<QUrl> url;
        std::optional<BrowserScheme> scheme;
        // The tab is an agent's (or one an agent's page opened): its page takes the agents'
        // profile. Stored as "agents": true; a missing key reads as the person's tab.
        bool agents = false;
        QJsonObject rest;
        bool operator==(const Browser &) const = default;
    };

    // View settings of one canvas tab with an id.
    struct CanvasView {
        std::optional<double> zoom;
        std::optional<BrowserScheme> scheme;
        QJsonObject rest;
        bool operator==(const CanvasView &) const = default;
    };

    struct State {
        bool isOpen = false;
        // The first main box: its tabs and front (its id is always "main").
        std::optional<std::vector<ToolTab>> tools;
        std::optional<ToolTab> front;
        // The first box's tabs of kinds this build does not know, and its front when it is one.
        std::vector<ToolBox::KeptTab> keptTools = {};
        std::optional<QString> keptFront = {};
        // The browser tab without an id.
        std::optional<QUrl> url;
        std::optional<double> width;
        std::optional<BrowserScheme> scheme;
        std::optional<std::map<QString, Browser>> moreBrowsers;
        std::optional<QString> canvasFolder;
        // The shared canvas (a canvas tab without an id).
        std::optional<double> canvasZoom;
        std::optional<BrowserScheme> canvasScheme;
        std::optional<std::map<QString, CanvasView>> moreCanvases;
        // The main boxes after the first.
        std::optional<std::vector<ToolBox>> boxes;
        std::optional<BoxAxis> axis;
        std::optional<QString> activeBox;
        std::optional<std::vector<ToolWindowState>> windows;
        std::optional<QString> lastWindow;
        // Kept only while the main place has two or more boxes.
        std::optional<double> firstShare;
        // Terminal tab id to the session ids of the panes split beside it, in pane order.
        std::optional<std::map<QString, QStringList>> terminalSplits;
        // The stored keys this build does not work with, written back as they were.
        QJsonObject rest;

        ToolboxLayout layout() const;
        void setLayout(const ToolboxLayout &layout);
        bool operator==(const State &) const = default;

        QJsonObject toJson() const;
        // None, with the reason, when a required key is missing or a value has the wrong form.
        static std::optional<State> fromJson(const QJsonValue &value, DecodeProblem *problem = nullptr);
    };

    // No defaults: the store works in memory only.
    explicit ToolboxStore(SettingsStore *defaults, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }
    const std::map<QString, State> &states() const { return m_states; }
    // The groups whose stored state could not be read, as stored.
    const std::map<QString, QJsonValue> &unreadable() const { return m_unreadable; }

    // The group's stored state, or the default.
    State state(const QString &group) const;

    // Applies the edit to a copy of the group's state; stores and saves only when it changed.
    void update(const QString &group, const std::function<void(State &)> &edit);
    void setLayout(const QString &group, const std::function<void(ToolboxLayout &)> &edit);

    // ---- view settings (no id: the group's own browser tab, or its shared canvas) ----------------
    std::optional<QUrl> url(const std::optional<QString> &tabId, const QString &group) const;
    BrowserScheme scheme(const std::optional<QString> &tabId, const QString &group) const;
    // Whether the browser tab with this id is marked as the agents'.
    bool isAgentsTab(const QString &tabId, const QString &group) const;
    std::optional<double> canvasZoom(const std::optional<QString> &tabId, const QString &group) const;
    BrowserScheme canvasScheme(const std::optional<QString> &tabId, const QString &group) const;

    void setOpen(bool open, const QString &group);
    void setWidth(double width, const QString &group);
    void setCanvasFolder(const QString &folder, const QString &group);
    void setURL(const std::optional<QUrl> &url, const std::optional<QString> &tabId, const QString &group);
    // Marks a browser tab the group holds as the agents'; the mark goes with the tab.
    void markAgentsTab(const QString &tabId, const QString &group);
    // Only for a browser tab the group holds; `system` is stored as absent.
    void setScheme(BrowserScheme scheme, const std::optional<QString> &tabId, const QString &group);
    // Any value, written as it is.
    void writeScheme(const std::optional<BrowserScheme> &scheme, const std::optional<QString> &tabId, const QString &group);
    void setCanvasZoom(const std::optional<double> &zoom, const std::optional<QString> &tabId, const QString &group);
    void setCanvasScheme(const std::optional<BrowserScheme> &scheme, const std::optional<QString> &tabId, const QString &group);
    void forgetCanvasView(const QString &tabId, const QString &group);

    // ---- tabs, drops and windows ---------------------------------------------------------------
    // To the front of its box, or added to the end of the main place's active box.
    void show(const ToolTab &tab, const QString &group);
    void close(const ToolTab &tab, const QString &group);
    // Within its box by the offset, clamped to the strip.
    void moveTab(const ToolTab &tab, int offset, const QString &group);
    void move(const ToolTab &tab, const ToolTab &beside, bool after, const QString &group);
    // `windowId` names the tool window a newWindow target makes; pass a fresh one each time.
    void drop(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId);
    // A drop that also closes the main toolbox when it is left without tabs.
    void dropMoved(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId);
    void activate(const BoxRef &ref, const QString &group);
    void cycle(const BoxRef &ref, int step, const QString &group);
    // The rectangle in bottom-left-origin screen coordinates.
    void setFrame(const QRectF &frame, const QString &window, const QString &group);
    void setShares(const std::vector<double> &shares, const std::optional<QString> &window, const QString &group);
    void closeWindow(const QString &window, const QString &group);
    void gatherWindows(const QString &group);
    // Every group's toolbox back into one closed box.
    void resetLayouts();
    // Every tool window of every group, groups in ascending order.
    std::vector<ToolWindowRef> allToolWindows() const;

    // ---- terminal splits and moving between groups ---------------------------------------------
    QStringList terminalSplits(const ToolTab &tab, const QString &group) const;
    // After the anchor (first for the tab's own id, at the end for none or an unknown one).
    void addSplit(const QString &session, const QString &tabId, const std::optional<QString> &after, const QString &group);
    // The tab that stands for the panes afterwards: a new terminal tab when the tab's own
    // session went and a split took over.
    ToolTab removeSplit(const QString &session, const ToolTab &tab, const QString &group);
    void clearSplits(const ToolTab &tab, const QString &group);
    // Out of one group's toolbox into another's, as `as`, with its view settings.
    void transfer(const ToolTab &tab, const QString &from, const QString &to, const ToolTab &as);

signals:
    void statesChanged();

private:
    void store(const QString &group, const State &state);
    void save();
    void carryOut(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId, bool moved);

    SettingsStore *m_defaults;
    std::map<QString, State> m_states;
    // Groups whose stored state could not be read, as they were stored.
    std::map<QString, QJsonValue> m_unreadable;
    // The whole stored value when it was not an object of group states.
    std::optional<QByteArray> m_unreadableValue;
};

} // namespace quorvel
