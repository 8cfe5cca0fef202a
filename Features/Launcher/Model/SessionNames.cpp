/*
 * Derives a session name from a folder path and numbers it until it is free.
 */
#include "Features/Launcher/Model/SessionNames.h"

namespace quorvel {

QString uniqueSessionName(const QString &folder, const NameTaken &isTaken)
{
    // Empty pieces are skipped: "~/code/app/" gives "app", "/" gives nothing.
    QString base = folder.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    if (base.isEmpty())
        base = QStringLiteral("session");
    if (!isTaken(base))
        return base;
    // Ends only once isTaken answers false.
    for (int n = 2;; ++n) {
        const QString name = base + QLatin1Char(' ') + QString::number(n);
        if (!isTaken(name))
            return name;
    }
}

QString resumeSessionName(const Conversation &conversation, const NameTaken &isTaken)
{
    return uniqueSessionName(conversation.cwd, isTaken);
}

} // namespace quorvel
