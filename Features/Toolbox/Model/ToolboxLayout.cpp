#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvel {

// ---- tools and tabs ------------------------------------------------------------------------------

QString toolName(Tool tool)
{
    switch (tool) {
    case Tool::browser: return QStringLiteral("browser");
    case Tool::canvas: return QStringLiteral("canvas");
    case Tool::plan: return QStringLiteral("plan");
    case Tool::terminal: return QStringLiteral("terminal");
    case Tool::changes: return QStringLiteral("changes");
    }
    return {};
}

std::optional<Tool> toolNamed(const QString &name)
{
    for (Tool t : {Tool::browser, Tool::canvas, Tool::plan, Tool::terminal, Tool::changes})
        if (toolName(t) == name)
            return t;
    return std::nullopt;
}

QString ToolTab::text() const
{
    return id ? toolName(tool) + QLatin1Char(':') + *id : toolName(tool);
}

std::optional<ToolTab> ToolTab::fromText(const QString &text)
{
    QString rest = text;
    // Empty pieces do not count: a leading colon is skipped.
    while (rest.startsWith(QLatin1Char(':')))
        rest.remove(0, 1);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const QString first = colon < 0 ? rest : rest.left(colon);
    const auto tool = toolNamed(first);
    if (first.isEmpty() || !tool)
        return std::nullopt;
    ToolTab tab {*tool, std::nullopt};
    if (colon >= 0 && colon + 1 < rest.size())
        tab.id = rest.mid(colon + 1);
    return tab;
}

std::optional<QString> ToolTab::canvasId() const
{
    if (tool != Tool::canvas)
        return std::nullopt;
    return id ? *id : QStringLiteral("shared");
}

// ---- records and their stored form ----------------------------------------------------------------

namespace {

std::optional<std::vector<ToolTab>> tabsFrom(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<ToolTab> out;
    for (const QJsonValue &v : value.toArray()) {
        const auto tab = v.isString() ? ToolTab::fromText(v.toString()) : std::nullopt;
        if (!tab)
            return std::nullopt;
        out.push_back(*tab);
    }
    return out;
}

QJsonArray tabsJson(const std::vector<ToolTab> &tabs)
{
    QJsonArray out;
    for (const ToolTab &t : tabs)
        out.append(t.text());
    return out;
}

bool isAxis(const QJsonValue &v)
{
    return v.isString() && (v.toString() == QLatin1String("row") || v.toString() == QLatin1String("column"));
}

} // namespace

std::optional<ToolTab> ToolBox::shownTab() const
{
    if (front && std::find(tabs.begin(), tabs.end(), *front) != tabs.end())
        return front;
    if (tabs.empty())
        return std::nullopt;
    return tabs.front();
}

QJsonObject ToolBox::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("tabs"), tabsJson(tabs));
    if (front)
        o.insert(QStringLiteral("front"), front->text());
    if (share)
        o.insert(QStringLiteral("share"), *share);
    return o;
}

std::optional<ToolBox> ToolBox::fromJson(const QJsonObject &o)
{
    if (!o.value(QStringLiteral("id")).isString())
        return std::nullopt;
    const auto tabs = tabsFrom(o.value(QStringLiteral("tabs")));
    if (!tabs)
        return std::nullopt;
    ToolBox box {o.value(QStringLiteral("id")).toString(), *tabs, {}, {}};
    if (o.contains(QStringLiteral("front"))) {
        const QJsonValue f = o.value(QStringLiteral("front"));
        box.front = f.isString() ? ToolTab::fromText(f.toString()) : std::nullopt;
        if (!box.front)
            return std::nullopt;
    }
    if (o.contains(QStringLiteral("share"))) {
        if (!o.value(QStringLiteral("share")).isDouble())
            return std::nullopt;
        box.share = o.value(QStringLiteral("share")).toDouble();
    }
    return box;
}

QJsonObject ToolWindowState::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    QJsonArray list;
    for (const ToolBox &b : boxes)
        list.append(b.toJson());
    o.insert(QStringLiteral("boxes"), list);
    if (axis)
        o.insert(QStringLiteral("axis"), *axis);
    if (active)
        o.insert(QStringLiteral("active"), *active);
    if (frame) {
        QJsonArray f;
        for (double v : *frame)
            f.append(v);
        o.insert(QStringLiteral("frame"), f);
    }
    return o;
}

std::optional<ToolWindowState> ToolWindowState::fromJson(const QJsonObject &o)
{
    if (!o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("boxes")).isArray())
        return std::nullopt;
    ToolWindowState w;
    w.id = o.value(QStringLiteral("id")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("boxes")).toArray()) {
        const auto box = v.isObject() ? ToolBox::fromJson(v.toObject()) : std::nullopt;
        if (!box)
            return std::nullopt;
        w.boxes.push_back(*box);
    }
    if (o.contains(QStringLiteral("axis"))) {
        if (!isAxis(o.value(QStringLiteral("axis"))))
            return std::nullopt;
        w.axis = o.value(QStringLiteral("axis")).toString();
    }
    if (o.contains(QStringLiteral("active"))) {
        if (!o.value(QStringLiteral("active")).isString())
            return std::nullopt;
        w.active = o.value(QStringLiteral("active")).toString();
    }
    if (o.contains(QStringLiteral("frame"))) {
        if (!o.value(QStringLiteral("frame")).isArray())
            return std::nullopt;
        std::vector<double> f;
        for (const QJsonValue &v : o.value(QStringLiteral("frame")).toArray()) {
            if (!v.isDouble())
                return std::nullopt;
            f.push_back(v.toDouble());
        }
        w.frame = f;
    }
    return w;
}

// ---- queries ---------------------------------------------------------------------------------------

const std::vector<ToolBox> &ToolboxLayout::boxes(const ToolPlace &place) const
{
    static const std::vector<ToolBox> none;
    if (place.isMain())
        return main;
    for (const ToolWindowState &w : windows)
        if (w.id == *place.window)
            return w.boxes;
    return none;
}

const ToolBox *ToolboxLayout::box(const BoxRef &ref) const
{
    for (const ToolBox &b : boxes(ref.place))
        if (b.id == ref.box)
            return &b;
    return nullptr;
}

ToolBox *ToolboxLayout::mutableBox(const BoxRef &ref)
{
    return const_cast<ToolBox *>(box(ref));
}

std::optional<BoxRef> ToolboxLayout::ref(const ToolTab &tab) const
{
    for (const ToolBox &b : main)
        if (std::find(b.tabs.begin(), b.tabs.end(), tab) != b.tabs.end())
            return BoxRef {ToolPlace::main(), b.id};
    for (const ToolWindowState &w : windows)
        for (const ToolBox &b : w.boxes)
            if (std::find(b.tabs.begin(), b.tabs.end(), tab) != b.tabs.end())
                return BoxRef {ToolPlace::inWindow(w.id), b.id};
    return std::nullopt;
}

std::optional<BoxRef> ToolboxLayout::activeRef(const std::optional<QString> &window) const
{
    const ToolPlace place {window};
    const std::vector<ToolBox> &list = boxes(place);
    if (list.empty())
        return std::nullopt;
    std::optional<QString> active = mainActive;
    if (window) {
        active.reset();
        for (const ToolWindowState &w : windows)
            if (w.id == *window) {
                active = w.active;
                break;
            }
    }
    for (const ToolBox &b : list)
        if (active && b.id == *active)
            return BoxRef {place, b.id};
    return BoxRef {place, list.front().id};
}

std::optional<ToolTab> ToolboxLayout::activeTab(const std::optional<QString> &window) const
{
    const auto r = activeRef(window);
    const ToolBox *b = r ? box(*r) : nullptr;
    return b ? b->shownTab() : std::nullopt;
}

std::vector<ToolTab> ToolboxLayout::mainTabs() const
{
    std::vector<ToolTab> out;
    for (const ToolBox &b : main)
        out.insert(out.end(), b.tabs.begin(), b.tabs.end());
    return out;
}

std::vector<ToolTab> ToolboxLayout::allTabs() const
{
    std::vector<ToolTab> out = mainTabs();
    for (const ToolWindowState &w : windows)
        for (const ToolBox &b : w.boxes)
            out.insert(out.end(), b.tabs.begin(), b.tabs.end());
    return out;
}

// ---- edits ---------------------------------------------------------------------------------------------

void ToolboxLayout::remove(const ToolTab &tab, const BoxRef &from)
{
    ToolBox *b = mutableBox(from);
    if (!b)
        return;
    const auto it = std::find(b->tabs.begin(), b->tabs.end(), tab);
    if (it == b->tabs.end())
        return;
    const bool wasShown = b->shownTab() == tab;
    const qsizetype at = it - b->tabs.begin();
    b->tabs.erase(it);
    // The neighbour takes the front of a shown tab that leaves.
    if (wasShown)
        b->front = b->tabs.empty() ? std::nullopt
                                   : std::optional<ToolTab>(b->tabs[std::min<qsizetype>(at, qsizetype(b->tabs.size()) - 1)]);
}

void ToolboxLayout::setFront(const ToolTab &tab, const BoxRef &in)
{
    if (ToolBox *b = mutableBox(in))
        b->front = tab;
}

void ToolboxLayout::activate(const BoxRef &ref)
{
    if (!box(ref))
        return;
    if (ref.place.isMain()) {
        mainActive = ref.box;
        lastWindow.reset();
        return;
    }
    for (ToolWindowState &w : windows)
        if (w.id == *ref.place.window) {
            w.active = ref.box;
            lastWindow = w.id;
            return;
        }
}

void ToolboxLayout::place(const ToolTab &tab, const BoxRef &at, std::optional<qsizetype> index)
{
    if (!box(at))
        return;
    if (const auto from = ref(tab))
        remove(tab, *from);
    ToolBox *b = mutableBox(at);
    const qsizetype count = qsizetype(b->tabs.size());
    const qsizetype i = index ? std::clamp<qsizetype>(*index, 0, count) : count;
    b->tabs.insert(b->tabs.begin() + i, tab);
    b->front = tab;
    activate(at);
    normalize();
}

void ToolboxLayout::move(const ToolTab &tab, const ToolTab &beside, bool after)
{
    if (tab == beside)
        return;
    const auto from = ref(tab);
    const auto to = ref(beside);
    if (!from || !to)
        return;
    const ToolBox *target = box(*to);
    std::vector<ToolTab> others;
    for (const ToolTab &t : target->tabs)
        if (!(t == tab))
            others.push_back(t);
    const qsizetype k = std::find(others.begin(), others.end(), beside) - others.begin();
    const qsizetype index = k + (after ? 1 : 0);
    if (*from == *to) {
        ToolBox *b = mutableBox(*to);
        others.insert(others.begin() + std::clamp<qsizetype>(index, 0, qsizetype(others.size())), tab);
        b->tabs = others;
        return;
    }
    place(tab, *to, index);
}

namespace {

// Empty boxes leave; their share goes to the neighbour before them (or the new first box).
std::vector<ToolBox> pruned(std::vector<ToolBox> list, bool keepingOne)
{
    size_t i = 0;
    while (i < list.size()) {
        if (!list[i].tabs.empty() || (keepingOne && list.size() == 1)) {
            ++i;
            continue;
        }
        const double share = list[i].share.value_or(1);
        list.erase(list.begin() + qsizetype(i));
        if (list.empty())
            break;
        ToolBox &neighbour = i > 0 ? list[i - 1] : list.front();
        neighbour.share = share + neighbour.share.value_or(1);
    }
    if (list.size() == 1)
        list.front().share.reset();
    return list;
}

} // namespace

void ToolboxLayout::normalize()
{
    main = pruned(main, true);
    if (main.empty())
        main.push_back(ToolBox {QStringLiteral("main"), {}, {}, {}});
    if (main.front().id != QLatin1String("main")) {
        if (mainActive == main.front().id)
            mainActive.reset();
        main.front().id = QStringLiteral("main");
    }
    if (main.size() < 2)
        mainAxis.reset();
    if (mainActive && !box(BoxRef {ToolPlace::main(), *mainActive}))
        mainActive.reset();
    std::vector<ToolWindowState> kept;
    for (ToolWindowState w : windows) {
        w.boxes = pruned(w.boxes, false);
        if (w.boxes.empty())
            continue;
        if (w.boxes.size() < 2)
            w.axis.reset();
        if (w.active && std::none_of(w.boxes.begin(), w.boxes.end(), [&](const ToolBox &b) { return b.id == *w.active; }))
            w.active.reset();
        kept.push_back(std::move(w));
    }
    windows = std::move(kept);
    if (lastWindow && std::none_of(windows.begin(), windows.end(), [&](const ToolWindowState &w) { return w.id == *lastWindow; }))
        lastWindow.reset();
}

} // namespace quorvel
