#pragma once

// Screenshots and other files that tests leave for people to look at.

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace quorvel::test {

// Folder where tests leave screenshots and other artefacts for people to look at.
inline QString artifactsDir()
{
    QString dir = qEnvironmentVariable("QUORVEL_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/quorvel-artifacts");
    QDir().mkpath(dir);
    return dir;
}

inline QString saveArtifact(const QImage &picture, const QString &name)
{
    const QString path = artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    picture.save(path);
    return path;
}

inline QString saveArtifact(QWidget *widget, const QString &name) { return saveArtifact(widget->grab().toImage(), name); }

} // namespace quorvel::test
