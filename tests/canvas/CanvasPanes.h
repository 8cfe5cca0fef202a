#pragma once

// The canvas pane of the assembled application as the tests find it: the one shown, the widget
// that takes its page's pointer events, and where an element of its page lies.

#include "App/CanvasPane.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "tests/canvas/CanvasPages.h"

#include <QPoint>
#include <QWidget>

namespace quorvel::test {

inline CanvasPane *shownCanvasPane(QWidget *root)
{
    for (CanvasPane *p : root->findChildren<CanvasPane *>())
        if (p->isVisible())
            return p;
    return nullptr;
}

inline QWidget *canvasPageWidget(CanvasPane *pane)
{
    QWidget *view = pane && pane->webView() ? pane->webView()->webView() : nullptr;
    return view ? view->focusProxy() : nullptr;
}

// A point of the first element the selector finds in the page, at the fractions of its box, in
// the page view's coordinates; a null point without one.
inline QPoint pagePoint(WebPage *page, const QString &selector, double fx = 0.5, double fy = 0.5)
{
    const QVariantList r = js(page, QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return [];"
                                                   "var r=e.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
                                        .arg(QStringLiteral("'") + selector + QStringLiteral("'")))
                               .toList();
    if (r.size() != 4)
        return {};
    return QPoint(int(r[0].toDouble() + r[2].toDouble() * fx), int(r[1].toDouble() + r[3].toDouble() * fy));
}

} // namespace quorvel::test
