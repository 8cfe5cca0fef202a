/*
 * Asks xdg-mime which desktop entry handles a scheme, then takes the program's name from that
 * entry's file. When the entry is not found, cannot be read or holds no usable name, the entry's
 * id stands in for it, so an empty result means that no handler was learned.
 */
#include "Features/System/Model/SchemeHandler.h"

#include "Features/System/Model/RegularFile.h"
#include "Protocol/Characters.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel::schemeHandler {

std::optional<QString> programFor(const QString &scheme)
{
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    if (!valid.match(scheme).hasMatch())
        return std::nullopt;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // Also false when xdg-mime could not be started. A query still running is killed and waited
    // for, so that the QProcess is not destroyed with a live child.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // A slash would let the id lead into other folders than the one searched.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    // Any program of this account may write a desktop entry: only a regular file of an entry's
    // size is read, and its name is shown with no direction controls.
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    const RegularFileRead entry = path.isEmpty() ? RegularFileRead {} : readRegularFile(QFileInfo(path).absoluteFilePath(), 256 * 1024);
    if (entry.outcome == RegularFileRead::Outcome::read) {
        bool inEntry = false;
        for (const QByteArray &raw : entry.data.split('\n')) {
            const QString line = QString::fromUtf8(raw.left(4096)).trimmed();
            // Each group header sets the flag anew, so a Name= under a later group such as an
            // action is passed over. Translated lines such as Name[de]= do not match either.
            if (line.startsWith(QLatin1Char('[')))
                inEntry = line == QLatin1String("[Desktop Entry]");
            else if (inEntry && line.startsWith(QLatin1String("Name=")) && line.size() > 5)
                if (const QString name = withoutBidiControls(line.mid(5)).trimmed(); !name.isEmpty())
                    return name;
        }
    }
    // "viewer.desktop" is shown as "viewer".
    return withoutBidiControls(id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id);
}

QFuture<std::optional<QString>> lookUp(const QString &scheme)
{
    return QtConcurrent::run([scheme] { return programFor(scheme); });
}

} // namespace quorvel::schemeHandler
