#include "App/ProcessStart.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quorvel {

void prepareApplicationProcess()
{
    // Qt names a pool's threads after the pool as they start; the shared pool's would otherwise
    // read "Thread (pooled)", like any other pool's.
    QThreadPool::globalInstance()->setObjectName(QStringLiteral("worker"));
    Canvas::registerScheme();
    webEngine::prepareProcess();
    // Without a graphics device the context would load the driver (LLVM and Mesa's software
    // renderer) for a window that may never show a page; the first page makes it then.
    if (!webEngine::noGraphicsDevice())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace quorvel
