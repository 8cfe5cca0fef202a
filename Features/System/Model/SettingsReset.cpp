/*
 * A reset spans two runs: a flag left in the settings is found at the next start, which removes
 * the keys that are not kept and syncs the store. The flag is itself such a key, so it goes too
 * unless Kept names it.
 */
#include "Features/System/Model/SettingsReset.h"

#include "Features/System/Model/SettingsStore.h"

#include <QProcess>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvel::SettingsReset {

QStringList keysToRemove(const QStringList &keys, const Kept &kept)
{
    QStringList out;
    for (const QString &key : keys)
        if (!kept.keys.contains(key)
            && std::none_of(kept.prefixes.begin(), kept.prefixes.end(), [&](const QString &prefix) { return key.startsWith(prefix); }))
            out << key;
    std::sort(out.begin(), out.end());
    return out;
}

void resetIfRequested(SettingsStore *settings, const Kept &kept)
{
    if (!settings || !settings::resetRequested.value(settings))
        return;
    for (const QString &key : keysToRemove(settings->keys(), kept))
        settings->remove(key);
    settings->sync();
}

bool startRelauncher(const QString &program, qint64 pid)
{
    // Passed as arguments, the path is never parsed as shell text, so spaces or quotes in it do no
    // harm.
    return QProcess::startDetached(u"/bin/sh"_s, {u"-c"_s, u"while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0\""_s,
                                                  program, QString::number(pid)});
}

} // namespace quorvel::SettingsReset
