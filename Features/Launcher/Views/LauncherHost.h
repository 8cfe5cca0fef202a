#pragma once

// What the launcher's and the past conversations' views need of the application: the shown
// and local links, the folder store, the selection and the previewed conversation, resuming a
// conversation, and the New Session sheet's presentation. The views sit below the application
// layer, so the application implements it (AppLauncherHost.h) and tests give their own.

#include "Connection/LocalDaemon.h"
#include "Protocol/ConversationRecords.h"

#include <QObject>

#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace quorvel {

class MacLink;
class RecentFolderStore;
class SettingsStore;

// The link's resumable conversations that are not archived, newest first (equal times keep
// the link's order).
std::vector<Conversation> newestResumable(const MacLink *link);

class LauncherHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual MacLink *shownLink() const = 0;
    virtual MacLink *localLink() const = 0;
    virtual RecentFolderStore *folders() const = 0;
    virtual SettingsStore *settings() const = 0;
    // This computer's control interface.
    virtual LocalDaemon localDaemon() const = 0;

    virtual std::optional<QString> selection() const = 0;
    virtual void select(const QString &sessionId) = 0;
    virtual std::optional<QString> previewing() const = 0;
    virtual void setPreviewing(const std::optional<QString> &conversationId) = 0;
    // None when the new session was made and selected, else the failure's text.
    virtual QCoro::Task<std::optional<QString>> resumeConversation(Conversation conversation) = 0;

    // The New Session sheet: the session it joins, whether it starts a group, and closing it.
    virtual std::optional<Session> joiningSession() const = 0;
    virtual bool startsGroup() const = 0;
    virtual void closeNewSession() = 0;

    // The control interface a launcher for `link` gets: only this computer's own link outside
    // demo mode has one.
    std::optional<LocalDaemon> daemonFor(MacLink *link) const;
    // Folders of this link are folders of this computer, which Show in Files can reveal.
    bool isThisComputer(MacLink *link) const { return link && link == localLink(); }

    // How often the set-up of an agent that still needs it, and the conversation list, are
    // asked for again.
    std::chrono::milliseconds setupPollInterval {3000};
    std::chrono::milliseconds conversationsReloadInterval {30000};

signals:
    // The links, the selection or the previewed conversation changed.
    void changed();
};

} // namespace quorvel
