#pragma once

// The toolbox views' rules that need no widget: how a place shares its room among its boxes,
// how a divider drag changes the shares, which box carries the full-screen controls, and the
// texts of tabs and menu items.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace quorvel::toolboxRules {

// The tool's shown name: "Browser", "Canvas", "Plan", "Terminal", "Changes".
QString toolTitle(Tool tool);

// A tab's shown title: the text trimmed; when empty the address's host, else "Browser"; 21
// characters or more become the first 19, trailing blanks trimmed, and "…".
QString tabTitle(const std::optional<QString> &text, const std::optional<QUrl> &url = std::nullopt);
// ":" and the port of an address on this computer that names its port; none otherwise.
std::optional<QString> localPort(const std::optional<QUrl> &url);
// "1 board", "3 boards" (also "0 boards").
QString boardsText(int boards);
// "1 file", "4 files"; none below 1.
std::optional<QString> filesText(qint64 files);

// The addresses of a drop that a strip opens: http and https ones, in order.
QList<QUrl> webAddresses(const QList<QUrl> &urls);

// ---- boxes of a place ----------------------------------------------------------------------
// Each box's length along the axis: `length` less one point per divider, shared by weight
// (a missing share weighs 1, a tiny or negative one 0.01).
std::vector<double> boxLengths(double length, size_t boxes, size_t dividers, const std::vector<double> &shares);
// The shares after divider k moved by `moved` points in a place `length` long: only boxes k
// and k + 1 change, and neither goes below 15 % of the total while they hold 30 % of it.
std::vector<double> draggedShares(const std::vector<double> &base, size_t k, double moved, double length);
// The stored shares of a place's boxes, 1 where a box has none.
std::vector<double> storedShares(const std::vector<ToolBox> &boxes);
// The box that carries the full-screen controls: the last of a row, the first of a column.
bool carriesFullScreen(size_t index, size_t count, BoxAxis axis);

// ---- a strip -------------------------------------------------------------------------------
// Room kept free after the tabs: 10 points, or room for the full-screen controls.
int trailingRoom(bool carriesFullScreen, bool inMainWindow);
// The tab a box shows as front: its front when it holds it, else its first tab.
std::optional<ToolTab> frontOf(const ToolBox *box);

// The strip's order menu items for the tab at `index` of `count` shown tabs: present only
// with two tabs or more, each enabled unless the tab already stands at that end.
struct OrderItems {
    bool shown = false;
    bool left = false, right = false, start = false, end = false;
};
OrderItems orderItems(qsizetype index, qsizetype count);

} // namespace quorvel::toolboxRules
