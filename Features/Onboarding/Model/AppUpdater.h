#pragma once

// Whether a newer release of the application is out. A build installed from source is never
// replaced: the controller only reads the release feed ({"version","page"}) and tells; it
// downloads nothing. It exists only in an unstamped build made with a feed address (https, or
// http on loopback); without one nothing is ever checked and the state stays current.

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace quorvel {

class AppUpdater : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { current, downloading, ready, available };
        Kind kind = Kind::current;
        QString version;
        QUrl page; // available
        bool operator==(const State &) const = default;
    };

    // What one check found, for a check the person started.
    enum class Outcome { newer, current, failed };

    // Reads the feed: at start, every `period`, and on the person's check.
    class Controller : public QObject {
    public:
        Controller(AppUpdater *owner, QUrl feed, QNetworkAccessManager *session);
        QCoro::Task<Outcome> check();
        const QUrl &feed() const { return m_feed; }
        static inline std::chrono::milliseconds period {24LL * 3600 * 1000};

    private:
        QPointer<AppUpdater> m_owner;
        QUrl m_feed;
        QNetworkAccessManager *m_session;
        QTimer m_timer;
    };

    // The feed address this build was made with (empty: none).
    static QString builtFeed();
    // A feed that may be read: https, or http on 127.0.0.1.
    static bool isUsableFeed(const QUrl &url);
    // A page that may be opened: https only.
    static bool isOpenablePage(const QUrl &url);

    // With `start` and a usable feed there is a controller, which checks at once.
    AppUpdater(bool start, QUrl feed, QNetworkAccessManager *session, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    void setState(const State &value);
    Controller *controller() const { return m_controller; }
    // The running version when the application names none.
    static inline QString currentVersion = QStringLiteral("0.0.0");

Q_SIGNALS:
    void stateChanged();

private:
    State m_state;
    Controller *m_controller = nullptr;
};

} // namespace quorvel
