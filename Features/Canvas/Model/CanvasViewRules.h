#pragma once

// The decisions of the canvas pane and of the views over it, as plain values: what the board
// watch sends after a listing, the zoom bar's steps and percent, where the zoom bar sits, the
// annotate toolbar's choices, the rows of the annotations list, the designing shimmer's band,
// the design wait of a browser tab and the demo designing switch.

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasAnnotate.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// ---- board watch ------------------------------------------------------------------------

// A board of `listing` is new, or was written again, against `previous`; boards that only went
// away do not count.
bool boardsChanged(const std::vector<CanvasBoard> &listing, const std::vector<CanvasBoard> &previous);

struct WatchStep {
    enum class Send { nothing, render, setZoom };
    Send send = Send::nothing;
    // The zoom that goes with the message (none: fit).
    std::optional<double> zoom;
    // A new or rewritten board: the canvas is busy again.
    bool busy = false;
    // The page already shows the stored zoom: take it as brought there.
    bool adoptStoredZoom = false;
    bool operator==(const WatchStep &) const = default;
};

// What one pass of the watch sends: `shown` is the listing last sent (none: render in full),
// `stored` the tab's stored zoom, `lastZoom` the zoom last brought to the page and `pageZoom`
// the zoom the page last reported.
WatchStep watchStep(const std::optional<std::vector<CanvasBoard>> &shown, const std::vector<CanvasBoard> &listing,
                    std::optional<double> stored, std::optional<double> lastZoom, std::optional<double> pageZoom);

// ---- zoom bar ---------------------------------------------------------------------------

namespace CanvasZoomSteps {
inline constexpr double factor = 1.25;
inline constexpr double smallest = 0.05;
inline constexpr double largest = 2.0;
// The zoom shown before the page reports one.
inline constexpr double unreported = 0.5;

double zoomedOut(double shown);
double zoomedIn(double shown);
// The shown zoom as a whole percent, halves away from zero.
int percent(double shown);
} // namespace CanvasZoomSteps

// The zoom bar moves up over the annotate toolbar when the two do not fit on one line.
bool liftsZoomBar(double pageWidth, double toolbarWidth, double zoomWidth);
inline constexpr int zoomBarMargin = 16;
inline constexpr int zoomBarLifted = 62;
// The least width the page keeps beside the comments column; a narrower pane floats the column
// over the page instead.
inline constexpr int leastPageWidth = 360;

// ---- annotate toolbar -------------------------------------------------------------------

namespace AnnotateChoices {
QString name(CanvasAnnotate::Tool tool);
QString letter(CanvasAnnotate::Tool tool);
// "Hand (H)": the letter is only a hint, no key is bound to it.
QString help(CanvasAnnotate::Tool tool);
// "Red", "Yellow"...
QString inkName(CanvasAnnotate::Ink ink);
inline const QString undoHelp = QStringLiteral("Undo (Ctrl+Z)");
// The tool drawn as chosen: the group's drawing tool while its canvas is annotated, else hand.
CanvasAnnotate::Tool chosen(bool canvasFront, CanvasAnnotate::Tool drawingTool);
} // namespace AnnotateChoices

// ---- annotations list -------------------------------------------------------------------

// The list's sections are CanvasAnnotate::markedBoards.
namespace AnnotationsList {
// "Pen stroke in red" for a stroke, else the mark's text.
QString title(const CanvasAnnotate::Mark &mark);
// The last part of the element's selector; none without an element.
std::optional<QString> elementPath(const CanvasAnnotate::Mark &mark);
inline const QString footer = QStringLiteral("Sent with your next message");
inline const QString clearTitle = QStringLiteral("Clear All");
QString chipHelp(bool hasActions);
QString chipAccessibleName(int count);
} // namespace AnnotationsList

// ---- designing shimmer ------------------------------------------------------------------

namespace ShimmerBand {
inline constexpr double sweep = 1.6;
inline constexpr double period = 1.9;
// The band's length along the diagonal, in unit coordinates of a w × h view.
double length(double width, double height);
// The band's centre at a moment: eased across during the sweep, out of sight in the rest.
double centre(const QDateTime &at, double band);
// Seconds since 1 January 2001 UTC, the clock all shimmers share.
double referenceSeconds(const QDateTime &at);
} // namespace ShimmerBand

// QUORVEL_DEMO_DESIGNING is exactly "1": every canvas shimmers. Read once per process.
bool demoDesigning();
// The rule itself, for a value of the variable (none: unset).
bool demoDesigningValue(const std::optional<QByteArray> &value);

// ---- design wait ------------------------------------------------------------------------

// What restarts a browser tab's design pick: design mode for its group, its address, loading.
struct DesignWait {
    bool on = false;
    std::optional<QUrl> url;
    bool loading = false;
    bool operator==(const DesignWait &) const = default;
    // A pick runs for this wait.
    bool picks() const { return on && url && !url->isEmpty() && !loading; }
};

} // namespace quorvel
