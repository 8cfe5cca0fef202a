/*
 * Saves pictures as PNG files in one folder, which is made when missing, and hands back their
 * paths.
 */
#include "TestArtifacts.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace quorvel::test {

QString artifactsDir()
{
    QString dir = qEnvironmentVariable("QUORVEL_TEST_ARTIFACTS");
    // An empty variable counts as an unset one.
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/quorvel-artifacts");
    QDir().mkpath(dir);
    return dir;
}

QString saveArtifact(const QImage &picture, const QString &name)
{
    const QString path = artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    picture.save(path);
    return path;
}

// Renders the widget itself, so it need not be on screen.
QString saveArtifact(QWidget *widget, const QString &name) { return saveArtifact(widget->grab().toImage(), name); }

} // namespace quorvel::test
