#pragma once

// How the process starts the web engine, and whether it can. The engine's libraries live in the
// web engine part (WebEngine/), opened with the first page (`engine()`), so that a window that
// never shows a page never maps them. The engine refuses to run as root with its sandbox on and
// takes the process with it; so does a missing helper program. The first is answered before
// the application object exists, by turning the sandbox off for root only and saying so once
// in the log; the second is found before any page is made, and every view that would show a
// page shows `problem()` instead, in the person's words, as it does when the part cannot be
// opened.

#include "WebEngine/Api/WebEngineApi.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace quorvel::webEngine {

// Call once at the top of main(), before the application object: as root the engine starts
// without its sandbox (QTWEBENGINE_DISABLE_SANDBOX) and without a zygote, which the log says
// once. Nothing for any other user. Returns whether the sandbox was turned off.
bool prepareProcess();
// The line the log carries then.
QString rootNotice();

// Why no web page can be shown in this process, or none when the engine can start (as far as
// is known: a part that failed to open says so from then on). The helper is looked for once,
// after the application object exists; the engine is never touched while it holds.
std::optional<QString> problem();
// The helper program the engine would start, as the engine looks for it; empty when none.
QString helperProgram();

// Declares a scheme that pages' own profiles serve. The engine takes schemes only before its
// first object, so the part registers every declared one as it opens; main() declares them
// before the application object, as the engine would have them.
void declareScheme(const QByteArray &name);

// The web engine, the part opened at the first call: the declared schemes registered and the
// drawing API set (softwareGraphics) before anything else. None when no page can be shown here
// (`problem()` then says why); the part is never opened while the helper is missing.
web::Engine *engine();
// Whether the part is open in this process.
bool isOpen();
// The part's file name, as the application's run path finds it.
const char *partName();

// Gives a window that will hold web pages, before it is first shown, the kind of native surface
// a page draws through, without opening the engine. Without it Qt makes the window anew when
// the first page comes: it blinks, and the window manager places it again. Where OpenGL is
// drawn in software (`softwareGraphics()`) pages are drawn in software instead (the part sets
// Qt Quick so before any quick widget exists), and the window keeps its plain surface. Nothing
// when no page can be shown.
void prepareWindow(QWidget *window);
// Whether this computer has no device OpenGL could draw on (no DRI node, no NVIDIA device) and
// no indirect rendering was asked for: OpenGL could only be drawn by the processor then. Known
// without loading the OpenGL driver, which under X costs some 50 MiB (Mesa's llvmpipe with
// LLVM); so the OpenGL context that pages share with the windows is made with the first page
// there instead of with the application object (`shareOpenGlContexts()`).
bool noGraphicsDevice();
// Makes the OpenGL context that pages share with the windows, if the application object did
// not (Qt::AA_ShareOpenGLContexts unset): called as the part opens, before any engine object.
void shareOpenGlContexts();
// Where pages are drawn in software: a shared context that is never created (no driver
// loaded), which is all the engine looks for as it loads; unless one exists already.
void placeholderShareContext();
// Whether OpenGL in this process is drawn by the processor (Mesa's llvmpipe, softpipe or swrast,
// LIBGL_ALWAYS_SOFTWARE, Qt Quick asked for software, no graphics device) or missing; decided
// once, after the application object exists.
bool softwareGraphics();

} // namespace quorvel::webEngine
