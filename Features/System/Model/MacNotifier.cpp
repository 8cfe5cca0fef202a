#include "Features/System/Model/MacNotifier.h"

namespace quorvel {

MacNotifier::MacNotifier(QObject *parent) : QObject(parent) {}

std::vector<MacNotifier::Notice> MacNotifier::notices(const std::vector<Session> &current,
                                                      const std::vector<Session> &previous,
                                                      const std::optional<QString> &computerName)
{
    std::vector<Notice> out;
    for (const Session &session : current) {
        if (session.status != SessionStatus::waiting || !session.waitingFor)
            continue;
        bool waitedBefore = false;
        for (const Session &before : previous)
            if (before.id == session.id && before.status == SessionStatus::waiting && before.waitingFor == session.waitingFor)
                waitedBefore = true;
        if (waitedBefore)
            continue;
        Notice notice {session.id, session.name, session.lastLine};
        if (computerName)
            notice.title = session.name + QStringLiteral(" on ") + *computerName;
        out.push_back(notice);
    }
    return out;
}

void MacNotifier::notifySessionChange(const std::vector<Session> &current, const std::vector<Session> &previous, bool isActive,
                                      const std::optional<QString> &computerName)
{
    if (isActive || !isEnabled || !post)
        return;
    for (const Notice &notice : notices(current, previous, computerName))
        post(notice);
}

void MacNotifier::open(const QString &sessionId)
{
    if (onOpen)
        onOpen(sessionId);
}

} // namespace quorvel
