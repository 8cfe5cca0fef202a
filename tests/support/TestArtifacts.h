#pragma once

// Screenshots and other files that tests leave for people to look at.

#include <QString>

class QImage;
class QWidget;

namespace quorvel::test {

// Folder where tests leave screenshots and other artefacts for people to look at.
QString artifactsDir();

QString saveArtifact(const QImage &picture, const QString &name);

QString saveArtifact(QWidget *widget, const QString &name);

} // namespace quorvel::test
