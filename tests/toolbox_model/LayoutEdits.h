#pragma once

// Runs one layout edit written as text, for the tables of cases: the operation's name, then
// its arguments. A box is written place/box ("main/K", "W1/x"); tabs as in LayoutNotation.h.
//
//   boxremove T            remove T from the first main box (the box-level edit)
//   boxreplace T U         replace T by U in the first main box
//   remove T REF | insert T REF [i] | reorder T REF i | append T,U REF [F] | front T REF
//   replace T U REF | activate REF | place T REF [i] | move T U after|before | cycle REF n
//   normalize | split T REF row|column ID | shares 0.5,0.5 main|W | merge main|W
//   newwindow T W [x,y,w,h] | closewindow W | gather | frame W x,y,w,h|none
//
// The answer of split is its BoxRef written the same way, or "-".

#include "LayoutNotation.h"

namespace quorvel::test {

inline BoxRef refNamed(const QString &text)
{
    const QString place = text.section(QLatin1Char('/'), 0, 0);
    const QString box = text.section(QLatin1Char('/'), 1);
    return BoxRef {place == QLatin1String("main") ? ToolPlace::main() : ToolPlace::inWindow(place), box};
}

inline QString refText(const std::optional<BoxRef> &ref)
{
    if (!ref)
        return QStringLiteral("-");
    return ref->place.window.value_or(QStringLiteral("main")) + QLatin1Char('/') + ref->box;
}

inline std::optional<std::vector<double>> numbersNamed(const QString &text)
{
    if (text == QLatin1String("none"))
        return std::nullopt;
    std::vector<double> out;
    for (const QString &n : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(n.toDouble());
    return out;
}

inline QString runEdit(ToolboxLayout &layout, const QString &edit)
{
    const QStringList w = edit.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString op = w.value(0);
    auto arg = [&](int i) { return w.value(i); };
    auto index = [&](int i) { return w.size() > i ? std::optional<qsizetype>(w[i].toLongLong()) : std::nullopt; };
    auto placeBoxes = [&](const QString &place) -> std::vector<ToolBox> * {
        if (place == QLatin1String("main"))
            return &layout.main;
        for (ToolWindowState &win : layout.windows)
            if (win.id == place)
                return &win.boxes;
        return nullptr;
    };
    if (op == QLatin1String("boxremove"))
        layout.main.front().remove(tabNamed(arg(1)));
    else if (op == QLatin1String("boxreplace"))
        layout.main.front().replace(tabNamed(arg(1)), tabNamed(arg(2)));
    else if (op == QLatin1String("remove"))
        layout.remove(tabNamed(arg(1)), refNamed(arg(2)));
    else if (op == QLatin1String("insert"))
        layout.insert(tabNamed(arg(1)), refNamed(arg(2)), index(3));
    else if (op == QLatin1String("reorder"))
        layout.reorder(tabNamed(arg(1)), refNamed(arg(2)), arg(3).toLongLong());
    else if (op == QLatin1String("append")) {
        std::vector<ToolTab> tabs;
        for (const QString &t : arg(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            tabs.push_back(tabNamed(t));
        layout.append(tabs, refNamed(arg(2)), w.size() > 3 ? std::optional(tabNamed(arg(3))) : std::nullopt);
    } else if (op == QLatin1String("front"))
        layout.setFront(tabNamed(arg(1)), refNamed(arg(2)));
    else if (op == QLatin1String("replace"))
        layout.replace(tabNamed(arg(1)), tabNamed(arg(2)), refNamed(arg(3)));
    else if (op == QLatin1String("activate"))
        layout.activate(refNamed(arg(1)));
    else if (op == QLatin1String("place"))
        layout.place(tabNamed(arg(1)), refNamed(arg(2)), index(3));
    else if (op == QLatin1String("move"))
        layout.move(tabNamed(arg(1)), tabNamed(arg(2)), arg(3) == QLatin1String("after"));
    else if (op == QLatin1String("cycle"))
        layout.cycle(refNamed(arg(1)), arg(2).toInt());
    else if (op == QLatin1String("normalize"))
        layout.normalize();
    else if (op == QLatin1String("split"))
        return refText(layout.split(tabNamed(arg(1)), refNamed(arg(2)), *axisNamed(arg(3)), arg(4)));
    else if (op == QLatin1String("shares")) {
        if (auto *boxes = placeBoxes(arg(2)))
            ToolboxLayout::setShares(*numbersNamed(arg(1)), *boxes);
    } else if (op == QLatin1String("merge")) {
        if (arg(1) == QLatin1String("main"))
            ToolboxLayout::mergeBoxes(layout.main, layout.mainAxis);
        else
            for (ToolWindowState &win : layout.windows)
                if (win.id == arg(1))
                    ToolboxLayout::mergeBoxes(win.boxes, win.axis);
    } else if (op == QLatin1String("newwindow"))
        return layout.moveToNewWindow(tabNamed(arg(1)), arg(2), w.size() > 3 ? numbersNamed(arg(3)) : std::nullopt);
    else if (op == QLatin1String("closewindow"))
        layout.closeWindow(arg(1));
    else if (op == QLatin1String("gather"))
        layout.gatherWindows();
    else if (op == QLatin1String("frame"))
        layout.setFrame(numbersNamed(arg(2)), arg(1));
    else
        qFatal("No such edit: %s", qPrintable(edit));
    return {};
}

} // namespace quorvel::test
