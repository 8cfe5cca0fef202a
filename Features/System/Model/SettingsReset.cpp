#include "Features/System/Model/SettingsReset.h"

#include "Features/System/Model/SettingsStore.h"

#include <QProcess>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvel::SettingsReset {

QStringList keysToRemove(const QStringList &keys)
{
    static const QStringList kept {u"quorvel.mac.onboarded"_s, u"quorvel.mac.allowed"_s, u"quorvel.pinnedFolders"_s,
                                   u"quorvel.recentFolders"_s, u"quorvel.removedFolders"_s};
    QStringList out;
    for (const QString &key : keys)
        if (!kept.contains(key) && !key.startsWith(u"quorvel.talk."_s) && !key.startsWith(u"SU"_s))
            out << key;
    std::sort(out.begin(), out.end());
    return out;
}

void resetIfRequested(SettingsStore *settings)
{
    if (!settings || !settings->boolValue(QString::fromLatin1(requestedKey), false))
        return;
    for (const QString &key : keysToRemove(settings->keys()))
        settings->remove(key);
    settings->sync();
}

bool startRelauncher(const QString &program, qint64 pid)
{
    return QProcess::startDetached(u"/bin/sh"_s, {u"-c"_s, u"while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0\""_s,
                                                  program, QString::number(pid)});
}

} // namespace quorvel::SettingsReset
