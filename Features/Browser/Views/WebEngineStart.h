#pragma once

// How the process starts the web engine, and whether it can. The engine refuses to run as root
// with its sandbox on and takes the process with it; so does a missing helper program. The
// first is answered before the application object exists, by turning the sandbox off for root
// only and saying so once in the log; the second is found before any page is made, and every
// view that would show a page shows `problem()` instead, in the person's words.

#include <QString>

#include <optional>

class QWebEnginePage;
class QWidget;

namespace quorvel::webEngine {

// Call once at the top of main(), before the application object: as root the engine starts
// without its sandbox (QTWEBENGINE_DISABLE_SANDBOX) and without a zygote, which the log says
// once. Nothing for any other user. Returns whether the sandbox was turned off.
bool prepareProcess();
// The line the log carries then.
QString rootNotice();

// Why no web page can be shown in this process, or none when the engine can start. Checked
// once, after the application object exists; the engine is never touched while it holds.
const std::optional<QString> &problem();
// The helper program the engine would start, as the engine looks for it; empty when none.
QString helperProgram();

// Gives a window that will hold web pages, before it is first shown, the kind of native surface
// a page draws through. Without it Qt makes the window anew when the first page comes: it
// blinks, and the window manager places it again. Where OpenGL is drawn in software
// (`softwareGraphics()`) pages are drawn in software instead, before any page or quick widget
// exists, and the window keeps its plain surface. Nothing when no page can be shown.
void prepareWindow(QWidget *window);
// Whether OpenGL in this process is drawn by the processor (Mesa's llvmpipe, softpipe or swrast,
// LIBGL_ALWAYS_SOFTWARE, Qt Quick already set to software) or missing; decided once, after the
// application object exists.
bool softwareGraphics();

// Keeps on the page why its process ended abnormally, from then until it starts loading again;
// called once for every page as it is made, before any view shows it.
void track(QWebEnginePage *page);
// That reason, or empty while the page's process is well.
QString stopped(const QWebEnginePage *page);

} // namespace quorvel::webEngine
