#pragma once

// The application's desktop notifications: which session changes deserve one, and what a
// click on one opens. Posting goes through `post`, which the desktop integration sets.

#include "Protocol/Session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class MacNotifier : public QObject {
    Q_OBJECT

public:
    struct Notice {
        QString sessionId;
        QString title;
        QString body;
        bool operator==(const Notice &) const = default;
    };

    explicit MacNotifier(QObject *parent = nullptr);

    std::function<void(const QString &sessionId)> onOpen;
    std::function<void(const QString &token, const QString &thread)> onOpenComment;
    // Shows one notice; none set means nothing is shown.
    std::function<void(const Notice &)> post;

    bool isLive = true;
    bool isEnabled = true;
    bool asked = false;

    // One notice for each session of the link that now waits for the person and did not wait
    // for the same thing before; nothing while the application is active.
    // `current` is the link's session list as stored now.
    void notifySessionChange(const std::vector<Session> &current, const std::vector<Session> &previous, bool isActive,
                             const std::optional<QString> &computerName);
    static std::vector<Notice> notices(const std::vector<Session> &current, const std::vector<Session> &previous,
                                       const std::optional<QString> &computerName);

    // A click on a notice of a session.
    void open(const QString &sessionId);
};

} // namespace quorvel
