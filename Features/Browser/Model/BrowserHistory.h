#pragma once

// The pages shown in browser tabs, newest first, at most 200 after a recording, kept under
// quorvel.mac.browserHistory as the JSON text of an array of {url, title?, typed?, visited}
// (seconds since 2001-01-01 UTC). An entry that cannot be read is left out and the others are
// kept; a stored value that is not such an array reads as an empty history. Either way the
// stored value is set aside under a key of its own before the next save replaces it. Without
// a store the history lives in memory only.

#include "Features/System/Model/Setting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace quorvel {

namespace settings {
// The browsers' history as BrowserHistory::encode writes it.
inline const Setting<QByteArray> browserHistory {"quorvel.mac.browserHistory", QByteArray()};
// A stored history that could not be read whole, kept before the first save replaces it.
inline const Setting<QByteArray> browserHistoryUnreadable {"quorvel.mac.browserHistory.unreadable", QByteArray()};
} // namespace settings

class BrowserHistory : public QObject {
    Q_OBJECT

public:
    static constexpr int limit = 200;

    struct Entry {
        QUrl url;
        std::optional<QString> title;
        // The words typed into the address bar when the address was a web search of them.
        std::optional<QString> typed;
        QDateTime visited;
        // The key of its address (browserAddress::historyKey).
        QString id() const;
        bool operator==(const Entry &other) const;
    };

    explicit BrowserHistory(SettingsStore *defaults, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }
    const std::vector<Entry> &entries() const { return m_entries; }
    // An equal list is stored without notifying.
    void setEntries(const std::vector<Entry> &entries);

    // A visit of an http or https address; other schemes change nothing.
    void record(const QUrl &url, const std::optional<QString> &title, const std::optional<QString> &typed, const QDateTime &at);
    void setTitle(const QString &title, const QUrl &url);
    // Removes every entry of the page and saves, also when there was none.
    void remove(const QUrl &url);
    void save();

    struct Decoded {
        std::vector<Entry> entries;
        // Some or all of the data could not be read.
        bool partial = false;
    };
    // The stored form of a list, and back: the entries that can be read.
    static QByteArray encode(const std::vector<Entry> &entries);
    static Decoded decode(const QByteArray &data);

signals:
    void entriesChanged();

private:
    SettingsStore *m_defaults;
    std::vector<Entry> m_entries;
    // The stored value as read, when not all of it could be: set aside at the first save.
    std::optional<QByteArray> m_unreadableValue;
};

} // namespace quorvel
