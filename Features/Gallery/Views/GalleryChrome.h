#pragma once

// The gallery's "Headers, sidebar rows and the top row" section: each sample conversation's
// pane header over its sidebar row, and two terminals fed fixed text (a prompt with a typed
// command; a short shell session in the sixteen colours). The samples take no clicks.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"
#include "Features/Gallery/Views/GalleryAppViews.h"
#include "Features/Terminal/Views/TerminalView.h"

namespace quorvel {

class MacLink;
class PaneHost;

// The colours the terminal samples install, for the light or the dark appearance.
TerminalColors galleryTerminalColors(bool light);
// The bytes fed to each terminal sample, escape sequences and all.
QByteArray terminalSuggestionText();
QByteArray terminalColoursText();
// What the suggestion sample shows after its caret.
inline QString galleryGhostText() { return QStringLiteral("ush"); }

// `views`: the shimmer and the top row come from the application; without them those samples are left out.
ComponentSection *makeGalleryChrome(const ComponentSamples &samples, MacLink *link, PaneHost *host, QWidget *parent,
                                    const std::optional<GalleryAppViews> &views = std::nullopt);

} // namespace quorvel
