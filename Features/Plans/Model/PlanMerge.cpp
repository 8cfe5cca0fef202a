#include "Features/Plans/Model/PlanMerge.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

// The lines of a text, each with its line feed (the last one may have none).
QStringList linesOf(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

// For each line of `a`, the index of the line of `b` it is matched to in a longest common
// subsequence of lines, or -1. Matches ascend in both. Past the common beginning and end, a
// middle too large to compare line by line counts as changed throughout: the merge then keeps
// both sides there, never drops one.
std::vector<qsizetype> matching(const QStringList &a, const QStringList &b)
{
    std::vector<qsizetype> match(a.size(), -1);
    qsizetype lo = 0;
    while (lo < a.size() && lo < b.size() && a[lo] == b[lo]) {
        match[lo] = lo;
        ++lo;
    }
    qsizetype endA = a.size(), endB = b.size();
    while (endA > lo && endB > lo && a[endA - 1] == b[endB - 1]) {
        --endA;
        --endB;
        match[endA] = endB;
    }
    const qsizetype n = endA - lo, m = endB - lo;
    constexpr qsizetype kMaxCells = 16 * 1024 * 1024;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxCells)
        return match;
    // lengths[i][j]: the longest common run of a[lo+i..] and b[lo+j..].
    std::vector<quint32> lengths((n + 1) * (m + 1), 0);
    const auto at = [m](qsizetype i, qsizetype j) { return i * (m + 1) + j; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lengths[at(i, j)] = a[lo + i] == b[lo + j] ? lengths[at(i + 1, j + 1)] + 1 : std::max(lengths[at(i + 1, j)], lengths[at(i, j + 1)]);
    qsizetype i = 0, j = 0;
    while (i < n && j < m) {
        if (a[lo + i] == b[lo + j]) {
            match[lo + i] = lo + j;
            ++i, ++j;
        } else if (lengths[at(i + 1, j)] >= lengths[at(i, j + 1)])
            ++i;
        else
            ++j;
    }
    return match;
}

QStringList slice(const QStringList &l, qsizetype from, qsizetype to) { return l.mid(from, to - from); }

} // namespace

PlanMerge PlanMerge::merge(const QString &base, const QString &mine, const QString &theirs)
{
    if (mine == theirs || theirs == base)
        return {mine, false};
    if (mine == base)
        return {theirs, false};
    const QStringList b = linesOf(base), m = linesOf(mine), t = linesOf(theirs);
    const std::vector<qsizetype> bm = matching(b, m), bt = matching(b, t);
    QStringList out;
    bool keptBoth = false;
    qsizetype ib = 0, im = 0, it = 0;
    const auto keep = [&out](const QStringList &lines) {
        // A side's last line without a line feed gets one when more lines follow it.
        if (!out.isEmpty() && !lines.isEmpty() && !out.last().endsWith(QLatin1Char('\n')))
            out.last().append(QLatin1Char('\n'));
        out << lines;
    };
    while (ib < b.size() || im < m.size() || it < t.size()) {
        if (ib < b.size() && bm[ib] == im && bt[ib] == it) {
            keep({b[ib]});
            ++ib, ++im, ++it;
            continue;
        }
        // The next base line both sides kept closes this unstable stretch.
        qsizetype j = ib;
        while (j < b.size() && (bm[j] < 0 || bt[j] < 0))
            ++j;
        const qsizetype endM = j < b.size() ? bm[j] : m.size();
        const qsizetype endT = j < b.size() ? bt[j] : t.size();
        const QStringList fromBase = slice(b, ib, j), fromMine = slice(m, im, endM), fromTheirs = slice(t, it, endT);
        if (fromMine == fromBase)
            keep(fromTheirs);
        else if (fromTheirs == fromBase || fromMine == fromTheirs)
            keep(fromMine);
        else {
            keep(fromTheirs);
            keep(fromMine);
            keptBoth = true;
        }
        ib = j, im = endM, it = endT;
    }
    return {out.join(QString()), keptBoth};
}

} // namespace quorvel
