#include "App/ProcessStart.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <malloc.h>

namespace quorvel {

void prepareApplicationProcess()
{
    // What a peer's frames leave is bounded by the links' budget; the allocator must hand back
    // what the budget gives back. A block of a quarter MiB or more (a kept text at its cap is one)
    // gets pages of its own, unmapped when it is freed: glibc would otherwise raise that threshold
    // past each such block freed, up to 32 MiB, and keep the texts in its arenas, whose freed
    // holes it rarely returns.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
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
