#pragma once

// A short written form of toolbox layouts for the tables of cases, and its printer, so that a
// case reads as the layout before and after. Tokens, separated by spaces:
//
//   main[a,*b]=0.5   a box: id, tabs (a bare word is a browser tab with that id; "plan:x" and
//                    the like are tab texts), "*" marks the front; "!z" a front that is not
//                    among the tabs; "=n" the share
//   /row /column     the current place's axis        @K   the current place's active box
//   w:W1             the boxes that follow belong to tool window W1
//   frame:1,2,3,4    the current window's frame       last:W1   the last window
//
// The printer writes the same form in a fixed order, so that results compare as text.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel::test {

inline ToolTab tabNamed(const QString &word)
{
    if (const auto tab = ToolTab::fromText(word); tab && (word.contains(QLatin1Char(':')) || toolNamed(word)))
        return *tab;
    return ToolTab {Tool::browser, word};
}

inline QString tabWord(const ToolTab &tab)
{
    if (tab.tool == Tool::browser && tab.id && !tab.id->contains(QLatin1Char(':')) && !toolNamed(*tab.id))
        return *tab.id;
    return tab.text();
}

// Tabs as their stored texts, for comparing lists of tabs.
inline QStringList tabTexts(const std::vector<ToolTab> &tabs)
{
    QStringList out;
    for (const ToolTab &t : tabs)
        out << t.text();
    return out;
}

inline ToolBox boxNamed(const QString &token)
{
    static const QRegularExpression form(QStringLiteral("^([^\\[]+)\\[([^\\]]*)\\](?:=([0-9.]+))?$"));
    const auto m = form.match(token);
    Q_ASSERT_X(m.hasMatch(), "boxNamed", qPrintable(token));
    ToolBox box {m.captured(1), {}, {}, {}};
    for (QString word : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('!'))) {
            box.front = tabNamed(word.mid(1));
            continue;
        }
        const bool front = word.startsWith(QLatin1Char('*'));
        if (front)
            word = word.mid(1);
        box.tabs.push_back(tabNamed(word));
        if (front)
            box.front = box.tabs.back();
    }
    if (!m.captured(3).isEmpty())
        box.share = m.captured(3).toDouble();
    return box;
}

inline ToolboxLayout layoutNamed(const QString &text)
{
    ToolboxLayout layout;
    layout.main.clear();
    ToolWindowState *window = nullptr;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("w:"))) {
            layout.windows.push_back(ToolWindowState {token.mid(2), {}, {}, {}, {}});
            window = &layout.windows.back();
        } else if (token.startsWith(QLatin1String("last:"))) {
            layout.lastWindow = token.mid(5);
        } else if (token.startsWith(QLatin1String("frame:"))) {
            std::vector<double> frame;
            for (const QString &n : token.mid(6).split(QLatin1Char(',')))
                frame.push_back(n.toDouble());
            window->frame = frame;
        } else if (token.startsWith(QLatin1Char('/'))) {
            (window ? window->axis : layout.mainAxis) = axisNamed(token.mid(1));
        } else if (token.startsWith(QLatin1Char('@'))) {
            (window ? window->active : layout.mainActive) = token.mid(1);
        } else {
            (window ? window->boxes : layout.main).push_back(boxNamed(token));
        }
    }
    return layout;
}

// Fresh box ids (random UUIDs) print as "#".
inline QString boxText(const ToolBox &box)
{
    static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList words;
    bool marked = false;
    for (const ToolTab &t : box.tabs) {
        const bool front = !marked && box.front == t;
        marked = marked || front;
        words << (front ? QStringLiteral("*") : QString()) + tabWord(t);
    }
    if (box.front && !marked)
        words << QStringLiteral("!") + tabWord(*box.front);
    QString out = (uuid.match(box.id).hasMatch() ? QStringLiteral("#") : box.id) + QLatin1Char('[')
        + words.join(QLatin1Char(',')) + QLatin1Char(']');
    if (box.share)
        out += QLatin1Char('=') + QString::number(*box.share);
    return out;
}

inline QString layoutText(const ToolboxLayout &layout)
{
    QStringList out;
    for (const ToolBox &b : layout.main)
        out << boxText(b);
    if (layout.mainAxis)
        out << QStringLiteral("/") + axisName(*layout.mainAxis);
    if (layout.mainActive)
        out << QStringLiteral("@") + *layout.mainActive;
    for (const ToolWindowState &w : layout.windows) {
        out << QStringLiteral("w:") + w.id;
        for (const ToolBox &b : w.boxes)
            out << boxText(b);
        if (w.axis)
            out << QStringLiteral("/") + axisName(*w.axis);
        if (w.active)
            out << QStringLiteral("@") + *w.active;
        if (w.frame) {
            QStringList numbers;
            for (double n : *w.frame)
                numbers << QString::number(n);
            out << QStringLiteral("frame:") + numbers.join(QLatin1Char(','));
        }
    }
    if (layout.lastWindow)
        out << QStringLiteral("last:") + *layout.lastWindow;
    return out.join(QLatin1Char(' '));
}

} // namespace quorvel::test
