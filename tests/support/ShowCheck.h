#pragma once

// What a person sees of a window, checked the way accessibility checkers look at a screen: every
// text readable against what is drawn behind it, drawn and whole, every widget inside its window
// and clear of its neighbours, every list with rows showing one, every control named and reached
// with Tab, nothing covered listed as showing. Each finding names the screen and the widget (class, object name, text, geometry).

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvel::test {

struct ShowCheckOptions {
    // Widgets the check passes over with everything inside them (a design that draws them so).
    std::function<bool(const QWidget *)> skip;
};

// Findings for `window` (any widget shown whole; its picture is taken here) on `screenName`.
QStringList showCheck(QWidget *window, const QString &screenName, const ShowCheckOptions &options = {});

// Tab pressed `presses` times with real key events from where the keyboard is in `window`:
// findings for every stop that has no name, is out of sight or lies under something drawn over
// it. `stops` gets each stop described, in order.
QStringList tabWalk(QWidget *window, const QString &screenName, int presses, QStringList *stops = nullptr);

// Findings for what is out of sight in `window` yet reported: a widget holding content that is
// wholly out of sight (scrolled out of its viewport, cut away, or under something drawn over it)
// whose accessibility state says it shows ("reported showing"), or that Tab stops at, unless it
// is only scrolled out of a viewport, which Tab scrolls to ("hidden Tab stop").
QStringList hiddenCheck(QWidget *window, const QString &screenName);

// Findings for every popup shown now (a menu, a popover) that the accessibility tree does not
// hold: not met walking down from the application's root.
QStringList popupCheck(const QString &screenName);

// Tab pressed up to `presses` times with real key events from where the keyboard is in
// `window`, until it comes round to the first stop: findings for every stop Tab reaches from
// another than the one it reads after (reading order: columns left to right, each top to
// bottom, a row of controls left to right; a widget holding others read before them; the last
// stop leads back to the first), for Tab that never comes round, and, once round, for every
// control shown that Tab never met, stock or the project's own (what accessibility calls a
// button, a tab or a link, or offers a press). `options.skip` names what the design leaves to
// other keys.
QStringList tabOrderCheck(QWidget *window, const QString &screenName, int presses, QStringList *stops = nullptr,
                          const ShowCheckOptions &options = {});

// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(QRgb a, QRgb b);

// How a finding names a widget: class, object name, text and geometry in `window`.
QString describeWidget(const QWidget *widget, const QWidget *window);

} // namespace quorvel::test
