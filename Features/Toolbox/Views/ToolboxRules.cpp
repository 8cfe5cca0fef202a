/*
 * Works out the texts, lengths and on/off choices that the toolbox views show, without touching a
 * widget. The functions keep no state of their own, so no order of calls is needed between them.
 * The share functions speak one unit, weights that count only relative to their sum: storedShares
 * reads them from the boxes, draggedShares shifts weight between two neighbours, and boxLengths
 * turns them into points.
 */
#include "Features/Toolbox/Views/ToolboxRules.h"

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Toolbox/Model/ToolKinds.h"

#include <algorithm>
#include <numeric>

namespace quorvel::toolboxRules {

QString toolTitle(Tool tool)
{
    const ToolKind *kind = toolKinds::of(tool);
    // A tool with no entry in toolKinds is titled as a browser.
    return kind ? kind->title : QStringLiteral("Browser");
}

QString tabTitle(const std::optional<QString> &text, const std::optional<QUrl> &url)
{
    return browserAddress::browserTabTitle(text, url);
}

std::optional<QString> localPort(const std::optional<QUrl> &url)
{
    return browserAddress::localPortLabel(url);
}

QString boardsText(int boards)
{
    return boards == 1 ? QStringLiteral("1 board") : QString::number(boards) + QStringLiteral(" boards");
}

std::optional<QString> filesText(qint64 files)
{
    if (files < 1)
        return std::nullopt;
    return QString::number(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QList<QUrl> webAddresses(const QList<QUrl> &urls)
{
    QList<QUrl> out;
    for (const QUrl &url : urls) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            out.append(url);
    }
    return out;
}

std::vector<double> boxLengths(double length, size_t boxes, size_t dividers, const std::vector<double> &shares)
{
    std::vector<double> weights(boxes, 1.0);
    // Shares beyond the number of boxes are ignored. The floor of 0.01 keeps each weight, and so
    // the total, above zero.
    for (size_t i = 0; i < boxes && i < shares.size(); ++i)
        weights[i] = std::max(shares[i], 0.01);
    // With length 301, one divider and shares {2} for two boxes, the room is 300 and the weights
    // are 2 and 1, giving 200 and 100.
    const double room = std::max(0.0, length - double(dividers));
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<double> out;
    out.reserve(boxes);
    for (double w : weights)
        out.push_back(total > 0 ? room * w / total : 0);
    return out;
}

std::vector<double> draggedShares(const std::vector<double> &base, size_t k, double moved, double length)
{
    // Divider k needs a box on both sides. Testing k + 1 avoids size() - 1, which would wrap round
    // for an empty list.
    if (k + 1 >= base.size() || length <= 0)
        return base;
    const double total = std::accumulate(base.begin(), base.end(), 0.0);
    const double minimum = 0.15 * total;
    const double pair = base[k] + base[k + 1];
    // Points become share units here. For shares {1, 1} in a length of 200, a move of 90 gives
    // 1.9; with a minimum of 0.3 it is cut to 1.7, and the result is {1.7, 0.3}.
    double first = base[k] + (moved / length) * total;
    if (first <= minimum)
        first = minimum;
    if (pair - minimum < first)
        first = pair - minimum;
    std::vector<double> out = base;
    out[k] = first;
    out[k + 1] = pair - first;
    return out;
}

std::vector<double> storedShares(const std::vector<ToolBox> &boxes)
{
    std::vector<double> out;
    out.reserve(boxes.size());
    for (const ToolBox &box : boxes)
        out.push_back(box.share.value_or(1.0));
    return out;
}

bool carriesFullScreen(size_t index, size_t count, BoxAxis axis)
{
    if (count == 0)
        return false;
    return axis == BoxAxis::row ? index + 1 == count : index == 0;
}

int trailingRoom(bool carries, bool inMainWindow)
{
    return !carries ? 10 : inMainWindow ? 86 : 54;
}

std::optional<ToolTab> frontOf(const ToolBox *box)
{
    return box ? box->shownTab() : std::nullopt;
}

OrderItems orderItems(qsizetype index, qsizetype count)
{
    if (count < 2)
        return {};
    const qsizetype last = count - 1;
    // The first of three tabs gets right and end enabled, but not left and start.
    return {true, index > 0, index < last, index > 0, index < last};
}

} // namespace quorvel::toolboxRules
