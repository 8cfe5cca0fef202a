#pragma once

// Each group's stored toolbox state, kept in the person's settings under
// quorvel.mac.groupBrowsers as one JSON object keyed by group. Read whole at start. The fields
// the application works with are typed; every other stored key of a group is carried along
// unchanged, and a group whose state cannot be read is kept as it was stored (reading as the
// default) until the person changes that group's toolbox. A stored value that is not such an
// object at all is set aside under a key of its own before it is first replaced.

#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class BrowserStore : public QObject {
    Q_OBJECT

public:
    static inline const QString key = QStringLiteral("quorvel.mac.groupBrowsers");
    // Where a stored value that could not be read at all is kept.
    static inline const QString unreadableKey = QStringLiteral("quorvel.mac.groupBrowsers.unreadable");

    struct State {
        bool isOpen = false;
        std::optional<std::vector<ToolTab>> tools;
        std::optional<ToolTab> front;
        std::optional<QUrl> url;
        // Browser tabs with an id: their stored settings by tab id ("url", "scheme").
        std::optional<std::map<QString, QJsonObject>> moreBrowsers;
        std::optional<QString> canvasFolder;
        std::optional<std::vector<ToolBox>> boxes;
        std::optional<QString> axis;
        std::optional<QString> activeBox;
        std::optional<std::vector<ToolWindowState>> windows;
        std::optional<QString> lastWindow;
        std::optional<double> firstShare;
        // The stored keys this build does not work with, written back as they were.
        QJsonObject rest;

        ToolboxLayout layout() const;
        void setLayout(const ToolboxLayout &layout);
        bool operator==(const State &) const = default;

        QJsonObject toJson() const;
        static std::optional<State> fromJson(const QJsonObject &object);
    };

    explicit BrowserStore(SettingsStore *defaults, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }
    const std::map<QString, State> &states() const { return m_states; }

    // The group's stored state, or the default.
    State state(const QString &group) const;
    // The stored address of a browser tab: the group's own for no id, else that tab's.
    std::optional<QUrl> url(const std::optional<QString> &tabId, const QString &group) const;

    // Applies the edit to a copy of the group's state; stores and saves only when it changed.
    void update(const QString &group, const std::function<void(State &)> &edit);
    void setLayout(const QString &group, const std::function<void(ToolboxLayout &)> &edit);

    // ---- tab operations ------------------------------------------------------------------------
    // To the front of its box, or added to the end of the main place's active box.
    void show(const ToolTab &tab, const QString &group);
    void close(const ToolTab &tab, const QString &group);
    void move(const ToolTab &tab, const ToolTab &beside, bool after, const QString &group);
    // Out of one group's toolbox into another's (as `as`), with its browser settings; `copy`
    // leaves the source as it is.
    void transfer(const ToolTab &tab, const QString &from, const QString &to, const ToolTab &as, bool copy = false);
    // Into a tool window of its own (the window id given), or back to the main window.
    void moveToWindow(const ToolTab &tab, const QString &windowId, const QString &group);
    void moveToMain(const ToolTab &tab, const QString &group);

signals:
    void statesChanged();

private:
    void store(const QString &group, const State &state);
    void save();

    SettingsStore *m_defaults;
    std::map<QString, State> m_states;
    // Groups whose stored state could not be read, as they were stored.
    std::map<QString, QJsonValue> m_unreadable;
    // The whole stored value when it was not an object of group states.
    std::optional<QByteArray> m_unreadableValue;
};

} // namespace quorvel
