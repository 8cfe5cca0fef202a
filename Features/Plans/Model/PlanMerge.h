#pragma once

// The line-wise three-way merge of the person's edit of a plan onto the plan as it now stands,
// from the text the edit started from. Lines keep their line feeds, so a last line without one
// is a line of its own. Where only one side changed a stretch of lines, that side's lines are
// taken; where both changed the same stretch differently, both are kept, the newer outside
// lines first and then the person's, and the result says so. Pure function, no failures.

#include <QString>

namespace quorvel {

struct PlanMerge {
    QString text;
    // Both sides changed the same lines: both are in `text`.
    bool keptBoth = false;

    static PlanMerge merge(const QString &base, const QString &mine, const QString &theirs);
};

} // namespace quorvel
