#include "App/ProcessStart.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QCoreApplication>

namespace quorvel {

void prepareApplicationProcess()
{
    Canvas::registerScheme();
    webEngine::prepareProcess();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace quorvel
