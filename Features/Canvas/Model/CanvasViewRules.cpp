/*
 * Pure rules behind the canvas views: each function computes its answer from its arguments, so
 * callers keep the state and act on the result. The exception is demoDesigning(), which caches an
 * environment variable. watchStep() builds on boardsChanged(), and centre() on referenceSeconds().
 */
#include "Features/Canvas/Model/CanvasViewRules.h"

#include <QTimeZone>

#include <cmath>
#include <map>

namespace quorvel {

bool boardsChanged(const std::vector<CanvasBoard> &listing, const std::vector<CanvasBoard> &previous)
{
    std::map<QString, double> before;
    for (const CanvasBoard &b : previous)
        before.emplace(b.file, b.modified);
    // Times are compared for inequality, so a board whose time moved backwards, as after restoring
    // an older copy, counts as rewritten too.
    for (const CanvasBoard &b : listing) {
        const auto it = before.find(b.file);
        if (it == before.end() || it->second != b.modified)
            return true;
    }
    return false;
}

// The order of the tests decides: a full render carries the stored zoom with it, so zoom alone is
// considered only when the listing is unchanged.
WatchStep watchStep(const std::optional<std::vector<CanvasBoard>> &shown, const std::vector<CanvasBoard> &listing,
                    std::optional<double> stored, std::optional<double> lastZoom, std::optional<double> pageZoom)
{
    using Send = WatchStep::Send;
    if (!shown)
        return {Send::render, stored, false, false};
    // A removed board makes the listings differ and is rendered, but leaves busy false.
    if (*shown != listing)
        return {Send::render, stored, boardsChanged(listing, *shown), false};
    // With no stored zoom, a page that was brought to one earlier is sent back to fit; otherwise
    // nothing is sent.
    if (!stored)
        return lastZoom ? WatchStep {Send::setZoom, std::nullopt, false, false} : WatchStep {};
    if (stored == lastZoom)
        return {};
    // With stored 0.8 and last 0.5, a page reporting 0.8 is adopted without a message, while one
    // reporting 0.5 is sent 0.8.
    if (pageZoom == stored)
        return {Send::nothing, std::nullopt, false, true};
    return {Send::setZoom, stored, false, false};
}

namespace CanvasZoomSteps {
// The limits cut the last step short: 0.06 goes to 0.05, not 0.048, and 1.8 goes in to 2.0, not
// 2.25.
double zoomedOut(double shown) { return std::max(shown / factor, smallest); }
double zoomedIn(double shown) { return std::min(shown * factor, largest); }
int percent(double shown) { return int(std::round(shown * 100)); }
} // namespace CanvasZoomSteps

bool liftsZoomBar(double pageWidth, double toolbarWidth, double zoomWidth)
{
    // A width of zero or less counts as not laid out yet, and the bar stays down.
    if (pageWidth <= 0 || toolbarWidth <= 0 || zoomWidth <= 0)
        return false;
    // Half the page plus half the toolbar is the right edge of a centred toolbar. For a toolbar of
    // 300 and a zoom bar of 120, the bar lifts below a page width of 588.
    return pageWidth < pageWidth * 0.5 + toolbarWidth * 0.5 + 8 + zoomWidth + zoomBarMargin;
}

namespace AnnotateChoices {
using CanvasAnnotate::Ink;
using CanvasAnnotate::Tool;

QString name(Tool tool)
{
    switch (tool) {
    case Tool::hand: return QStringLiteral("Hand");
    case Tool::pen: return QStringLiteral("Pen");
    case Tool::note: return QStringLiteral("Note");
    case Tool::comment: return QStringLiteral("Comment");
    }
    return {};
}

QString letter(Tool tool) { return name(tool).left(1); }
QString help(Tool tool) { return name(tool) + QStringLiteral(" (") + letter(tool) + QLatin1Char(')'); }

QString inkName(Ink ink)
{
    const QString raw = CanvasAnnotate::rawValue(ink);
    return raw.left(1).toUpper() + raw.mid(1);
}

Tool chosen(bool canvasFront, Tool drawingTool) { return canvasFront ? drawingTool : Tool::hand; }
} // namespace AnnotateChoices

namespace AnnotationsList {
QString title(const CanvasAnnotate::Mark &mark)
{
    if (mark.kind == CanvasAnnotate::Mark::Kind::ink)
        return QStringLiteral("Pen stroke in ") + CanvasAnnotate::rawValue(mark.color);
    return mark.text;
}

std::optional<QString> elementPath(const CanvasAnnotate::Mark &mark)
{
    if (!mark.element)
        return std::nullopt;
    // A selector without the separator comes back whole.
    return mark.element->selector.split(QStringLiteral(" > ")).last();
}

QString chipHelp(bool hasActions)
{
    return hasActions ? QStringLiteral("Your canvas marks go with this message \u00B7 click to see them") : QStringLiteral("Canvas annotations");
}

QString chipAccessibleName(int count) { return QString::number(count) + QStringLiteral(" annotations"); }
} // namespace AnnotationsList

namespace ShimmerBand {
double length(double width, double height)
{
    const double d = width * width + height * height;
    // A 400 × 300 view has a diagonal of 500 and gives 0.45; an empty view avoids the division by
    // zero.
    return d > 0 ? 0.75 * height / std::sqrt(d) : 0.75;
}

double referenceSeconds(const QDateTime &at)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(at)) / 1000.0;
}

double centre(const QDateTime &at, double band)
{
    double s = std::fmod(referenceSeconds(at), period);
    // fmod keeps the sign of its input, so moments before 2001 need shifting into the period.
    if (s < 0)
        s += period;
    if (s >= sweep)
        return 1 + band;
    const double p = s / sweep;
    const double e = p * p * (3 - 2 * p);
    // The smoothstep value e runs from 0 to 1, taking the centre from -band/2 to 1 + band/2, so
    // the band starts and ends just outside the view. At 0.8 s, p and e are 0.5 and the centre is
    // 0.5.
    return (1 + band) * e - band / 2;
}
} // namespace ShimmerBand

bool demoDesigningValue(const std::optional<QByteArray> &value) { return value && *value == "1"; }

bool demoDesigning()
{
    static const bool on = demoDesigningValue(qEnvironmentVariableIsSet("QUORVEL_DEMO_DESIGNING")
                                                  ? std::optional<QByteArray>(qgetenv("QUORVEL_DEMO_DESIGNING"))
                                                  : std::nullopt);
    return on;
}

} // namespace quorvel
