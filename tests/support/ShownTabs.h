#pragma once

// The tabs a toolbox view shows, as their stored texts, in order over all its boxes: what the
// person sees in the strips, for the assembled-application tests.

#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"

#include <QStringList>

namespace quorvel::test {

inline QStringList shownTabs(ToolboxView *toolbox)
{
    QStringList out;
    for (ToolBoxView *box : toolbox->boxViews())
        for (ToolTabView *t : box->strip()->tabViews())
            if (t->isVisible())
                out << t->tab().text();
    return out;
}

} // namespace quorvel::test
