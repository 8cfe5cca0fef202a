#include "Features/Launcher/Model/OpenInTerminal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace quorvel {

namespace {

// Single-quoted for the shell.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

QString openInTerminal(const QString &command, const QString &title)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/terminal");
    if (!QDir().mkpath(dir))
        return {};
    const QString path = dir + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sh");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QString script = QStringLiteral("#!/bin/bash -l\nprintf '%s\\n\\n' ") + quoted(title) + QStringLiteral("\n") + command
                           + QStringLiteral("\nprintf '\\nDone. You can close this window.\\n'\nexec bash -l\n");
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QProcess::startDetached(QStringLiteral("x-terminal-emulator"), {QStringLiteral("-T"), title, QStringLiteral("-e"), path}))
        return {};
    return path;
}

} // namespace quorvel
