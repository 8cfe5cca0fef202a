#pragma once

// The application's desktop notifications: which session changes deserve one, their words,
// and what a click on one opens. Notices go to the desktop's notification server; the
// computer's name, when shown, is the body's first line.

#include "Protocol/Session.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class DesktopNotifications;

class MacNotifier : public QObject {
    Q_OBJECT

public:
    struct Notice {
        QString identifier; // "session-<id>", "pairing-paused", or the comment's own
        QString title;
        std::optional<QString> subtitle;
        QString body;
        std::optional<QString> sessionId;
        std::optional<QString> commentToken;
        std::optional<QString> commentThread;
        bool operator==(const Notice &) const = default;
    };
    struct Words {
        QString title;
        QString body;
        bool operator==(const Words &) const = default;
    };

    // A notifier that is not live never talks to the notification server.
    explicit MacNotifier(QObject *parent = nullptr, bool isLive = true);
    ~MacNotifier() override;

    std::function<void(const QString &sessionId)> onOpen;
    std::function<void(const QString &token, const QString &thread)> onOpenComment;
    // What every click does before its own navigation, the pairing pause's too: bring the
    // application forward, which no notification server here does for it.
    std::function<void()> onBringForward;

    const bool isLive;
    bool asked = false;

    // One notice for each session of the link that now waits for the person and did not wait
    // for the same thing before; nothing while the application is active.
    void notifySessionChange(const std::vector<Session> &current, const std::vector<Session> &previous, bool isActive,
                             const std::optional<QString> &computerName);
    static std::vector<Notice> notices(const std::vector<Session> &current, const std::vector<Session> &previous,
                                       const std::optional<QString> &computerName);
    static Words sessionNotice(const Session &session);
    // Shown even while the application is active.
    void notifyPairingPaused(const QString &title, const QString &body);
    // Comment notices, whose words are the comments feature's; not shown while active.
    void postComment(const QString &identifier, const QString &title, const QString &body, const QString &token,
                     const QString &thread, bool isActive, const std::optional<QString> &subtitle = std::nullopt);

    // A click on a notice: the application comes forward, then the comment pair wins over a
    // session.
    void open(const Notice &notice);

private:
    void deliver(const Notice &notice);
    DesktopNotifications *center();

    DesktopNotifications *m_center = nullptr;
    // The notices shown, to act on a click; the oldest of more than kMaxShown are forgotten,
    // as the desktop has long dropped them.
    static constexpr qsizetype kMaxShown = 256;
    QHash<QString, Notice> m_shown;
    QStringList m_shownOrder;
};

} // namespace quorvel
