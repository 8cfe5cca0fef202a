#include "Features/Toolbox/Model/ToolboxLayout.h"

#include "Features/Toolbox/Model/ToolKinds.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>

namespace quorvel {

// ---- tools and tabs ------------------------------------------------------------------------------

QString toolName(Tool tool)
{
    const ToolKind *kind = toolKinds::of(tool);
    return kind ? kind->name : QString();
}

std::optional<Tool> toolNamed(const QString &name)
{
    return toolKinds::named(name);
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

size_t qHash(const ToolTab &tab, size_t seed) noexcept
{
    return tab.id ? qHashMulti(seed, toolName(tab.tool), 1, *tab.id) : qHashMulti(seed, toolName(tab.tool), 0);
}

QJsonValue toJson(const ToolTab &tab)
{
    return tab.text();
}

std::optional<ToolTab> tabFromJson(const QJsonValue &value, DecodeProblem *problem)
{
    if (!value.isString()) {
        if (problem)
            *problem = QStringLiteral("Expected a tool tab text.");
        return std::nullopt;
    }
    auto tab = ToolTab::fromText(value.toString());
    if (!tab && problem)
        *problem = QStringLiteral("No tool ") + value.toString();
    return tab;
}

// A name that could be a kind's, then nothing or a colon and the id.
bool isOfUnknownKind(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    QString rest = value.toString();
    while (rest.startsWith(QLatin1Char(':')))
        rest.remove(0, 1);
    const QString first = rest.section(QLatin1Char(':'), 0, 0);
    return toolKinds::isStorableName(first) && !toolNamed(first);
}

std::optional<std::vector<ToolTab>> tabsFromJson(const QJsonValue &value, std::vector<ToolBox::KeptTab> &kept, DecodeProblem *problem)
{
    if (!value.isArray()) {
        if (problem)
            *problem = QStringLiteral("Expected a list of tool tabs.");
        return std::nullopt;
    }
    std::vector<ToolTab> out;
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isOfUnknownKind(list[i])) {
            kept.push_back({i, list[i].toString()});
            continue;
        }
        auto tab = tabFromJson(list[i], problem);
        if (!tab)
            return std::nullopt;
        out.push_back(*tab);
    }
    return out;
}

QJsonArray tabsToJson(const std::vector<ToolTab> &tabs, const std::vector<ToolBox::KeptTab> &kept)
{
    QJsonArray list;
    for (const ToolTab &t : tabs)
        list.append(t.text());
    for (const ToolBox::KeptTab &k : kept)
        list.insert(std::clamp<qsizetype>(k.at, 0, list.size()), k.text);
    return list;
}

QString schemeName(BrowserScheme scheme)
{
    switch (scheme) {
    case BrowserScheme::system: return QStringLiteral("system");
    case BrowserScheme::light: return QStringLiteral("light");
    case BrowserScheme::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<BrowserScheme> schemeNamed(const QString &name)
{
    for (BrowserScheme s : {BrowserScheme::system, BrowserScheme::light, BrowserScheme::dark})
        if (schemeName(s) == name)
            return s;
    return std::nullopt;
}

QString axisName(BoxAxis axis)
{
    return axis == BoxAxis::row ? QStringLiteral("row") : QStringLiteral("column");
}

std::optional<BoxAxis> axisNamed(const QString &name)
{
    if (name == QLatin1String("row"))
        return BoxAxis::row;
    if (name == QLatin1String("column"))
        return BoxAxis::column;
    return std::nullopt;
}

QString newBoxId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- records and their stored form ----------------------------------------------------------------

namespace {

bool fail(DecodeProblem *problem, const QString &why)
{
    if (problem)
        *problem = why;
    return false;
}

// An optional key: absent stays absent; present must decode.
template <class T, class Decode>
bool optionalKey(const QJsonObject &o, const QString &key, std::optional<T> &out, DecodeProblem *problem, Decode decode)
{
    if (!o.contains(key))
        return true;
    if (problem)
        problem->clear();
    out = decode(o.value(key));
    if (out)
        return true;
    // The decoder's own reason, when it gave one.
    return problem && !problem->isEmpty() ? false : fail(problem, QStringLiteral("Unreadable value under ") + key + QLatin1Char('.'));
}

std::optional<QString> asText(const QJsonValue &v)
{
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<double> asNumber(const QJsonValue &v)
{
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<BoxAxis> asAxis(const QJsonValue &v)
{
    return v.isString() ? axisNamed(v.toString()) : std::nullopt;
}

} // namespace

QJsonObject ToolPlace::toJson() const
{
    if (!window)
        return QJsonObject {{QStringLiteral("main"), QJsonObject {}}};
    return QJsonObject {{QStringLiteral("window"), QJsonObject {{QStringLiteral("_0"), *window}}}};
}

std::optional<ToolPlace> ToolPlace::fromJson(const QJsonValue &value, DecodeProblem *problem)
{
    const QJsonObject o = value.toObject();
    const bool hasMain = o.contains(QStringLiteral("main"));
    const bool hasWindow = o.contains(QStringLiteral("window"));
    if (!value.isObject() || hasMain == hasWindow) {
        fail(problem, QStringLiteral("Invalid number of keys found, expected one."));
        return std::nullopt;
    }
    if (hasMain) {
        if (!o.value(QStringLiteral("main")).isObject()) {
            fail(problem, QStringLiteral("Expected an object under main."));
            return std::nullopt;
        }
        return ToolPlace::main();
    }
    const QJsonValue id = o.value(QStringLiteral("window")).toObject().value(QStringLiteral("_0"));
    if (!id.isString()) {
        fail(problem, QStringLiteral("Expected a window id under _0."));
        return std::nullopt;
    }
    return ToolPlace::inWindow(id.toString());
}

size_t qHash(const ToolPlace &place, size_t seed) noexcept
{
    return place.window ? qHashMulti(seed, 1, *place.window) : qHashMulti(seed, 0);
}

QJsonObject BoxRef::toJson() const
{
    return QJsonObject {{QStringLiteral("place"), place.toJson()}, {QStringLiteral("box"), box}};
}

std::optional<BoxRef> BoxRef::fromJson(const QJsonValue &value, DecodeProblem *problem)
{
    const QJsonObject o = value.toObject();
    const auto place = ToolPlace::fromJson(o.value(QStringLiteral("place")), problem);
    if (!place)
        return std::nullopt;
    if (!o.value(QStringLiteral("box")).isString()) {
        fail(problem, QStringLiteral("Expected a box id."));
        return std::nullopt;
    }
    return BoxRef {*place, o.value(QStringLiteral("box")).toString()};
}

size_t qHash(const BoxRef &ref, size_t seed) noexcept
{
    return qHashMulti(seed, ref.place, ref.box);
}

bool ToolDropTarget::operator==(const ToolDropTarget &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::strip: return ref == other.ref && index == other.index;
    case Kind::split: return ref == other.ref && axis == other.axis;
    case Kind::newWindow: return x == other.x && y == other.y;
    }
    return false;
}

std::optional<ToolTab> ToolBox::shownTab() const
{
    if (front && std::find(tabs.begin(), tabs.end(), *front) != tabs.end())
        return front;
    if (tabs.empty())
        return std::nullopt;
    return tabs.front();
}

void ToolBox::remove(const ToolTab &tab)
{
    const auto it = std::find(tabs.begin(), tabs.end(), tab);
    if (it == tabs.end())
        return;
    const bool wasShown = shownTab() == tab;
    const qsizetype at = it - tabs.begin();
    tabs.erase(it);
    if (wasShown)
        front = tabs.empty() ? std::nullopt : std::optional<ToolTab>(tabs[std::min<qsizetype>(at, qsizetype(tabs.size()) - 1)]);
}

void ToolBox::replace(const ToolTab &old, const ToolTab &with)
{
    const auto it = std::find(tabs.begin(), tabs.end(), old);
    if (it == tabs.end())
        return;
    *it = with;
    if (front == old)
        front = with;
}

QJsonObject ToolBox::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("tabs"), tabsToJson(tabs, kept));
    if (front)
        o.insert(QStringLiteral("front"), front->text());
    else if (keptFront)
        o.insert(QStringLiteral("front"), *keptFront);
    if (share)
        o.insert(QStringLiteral("share"), *share);
    return o;
}

std::optional<ToolBox> ToolBox::fromJson(const QJsonValue &value, DecodeProblem *problem)
{
    const QJsonObject o = value.toObject();
    if (!value.isObject() || !o.value(QStringLiteral("id")).isString()) {
        fail(problem, QStringLiteral("Expected a box with an id."));
        return std::nullopt;
    }
    std::vector<KeptTab> kept;
    const auto tabs = tabsFromJson(o.value(QStringLiteral("tabs")), kept, problem);
    if (!tabs)
        return std::nullopt;
    ToolBox box {o.value(QStringLiteral("id")).toString(), *tabs, {}, {}};
    box.kept = std::move(kept);
    const QJsonValue front = o.value(QStringLiteral("front"));
    if (isOfUnknownKind(front))
        box.keptFront = front.toString();
    else if (!optionalKey(o, QStringLiteral("front"), box.front, problem, [&](const QJsonValue &v) { return tabFromJson(v, problem); }))
        return std::nullopt;
    if (!optionalKey(o, QStringLiteral("share"), box.share, problem, asNumber))
        return std::nullopt;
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
        o.insert(QStringLiteral("axis"), axisName(*axis));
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

std::optional<ToolWindowState> ToolWindowState::fromJson(const QJsonValue &value, DecodeProblem *problem)
{
    const QJsonObject o = value.toObject();
    if (!value.isObject() || !o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("boxes")).isArray()) {
        fail(problem, QStringLiteral("Expected a tool window with an id and boxes."));
        return std::nullopt;
    }
    ToolWindowState w;
    w.id = o.value(QStringLiteral("id")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("boxes")).toArray()) {
        const auto box = ToolBox::fromJson(v, problem);
        if (!box)
            return std::nullopt;
        w.boxes.push_back(*box);
    }
    const auto frame = [](const QJsonValue &v) -> std::optional<std::vector<double>> {
        if (!v.isArray())
            return std::nullopt;
        std::vector<double> f;
        for (const QJsonValue &n : v.toArray()) {
            if (!n.isDouble())
                return std::nullopt;
            f.push_back(n.toDouble());
        }
        return f;
    };
    if (!optionalKey(o, QStringLiteral("axis"), w.axis, problem, asAxis)
        || !optionalKey(o, QStringLiteral("active"), w.active, problem, asText)
        || !optionalKey(o, QStringLiteral("frame"), w.frame, problem, frame))
        return std::nullopt;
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

std::vector<ToolBox> *ToolboxLayout::mutableBoxes(const ToolPlace &place)
{
    if (place.isMain())
        return &main;
    for (ToolWindowState &w : windows)
        if (w.id == *place.window)
            return &w.boxes;
    return nullptr;
}

BoxAxis ToolboxLayout::axis(const ToolPlace &place) const
{
    if (place.isMain())
        return mainAxis.value_or(BoxAxis::row);
    for (const ToolWindowState &w : windows)
        if (w.id == *place.window)
            return w.axis.value_or(BoxAxis::row);
    return BoxAxis::row;
}

qsizetype ToolboxLayout::tabCount(const BoxRef &ref) const
{
    const ToolBox *found = box(ref);
    return found ? qsizetype(found->tabs.size()) : 0;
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

std::optional<QString> ToolboxLayout::lastWindowId() const
{
    if (lastWindow && std::any_of(windows.begin(), windows.end(), [&](const ToolWindowState &w) { return w.id == *lastWindow; }))
        return lastWindow;
    return std::nullopt;
}

// ---- box edits -------------------------------------------------------------------------------------

void ToolboxLayout::remove(const ToolTab &tab, const BoxRef &from)
{
    if (ToolBox *b = mutableBox(from))
        b->remove(tab);
}

void ToolboxLayout::insert(const ToolTab &tab, const BoxRef &into, std::optional<qsizetype> index)
{
    ToolBox *b = mutableBox(into);
    if (!b)
        return;
    const qsizetype count = qsizetype(b->tabs.size());
    const qsizetype i = index ? std::clamp<qsizetype>(*index, 0, count) : count;
    b->tabs.insert(b->tabs.begin() + i, tab);
    b->front = tab;
}

void ToolboxLayout::reorder(const ToolTab &tab, const BoxRef &in, qsizetype index)
{
    ToolBox *b = mutableBox(in);
    if (!b)
        return;
    const auto it = std::find(b->tabs.begin(), b->tabs.end(), tab);
    if (it == b->tabs.end())
        return;
    b->tabs.erase(it);
    b->tabs.insert(b->tabs.begin() + std::clamp<qsizetype>(index, 0, qsizetype(b->tabs.size())), tab);
}

void ToolboxLayout::append(const std::vector<ToolTab> &tabs, const BoxRef &into, const std::optional<ToolTab> &front)
{
    ToolBox *b = mutableBox(into);
    if (!b)
        return;
    b->tabs.insert(b->tabs.end(), tabs.begin(), tabs.end());
    if (front)
        b->front = front;
}

void ToolboxLayout::setFront(const ToolTab &tab, const BoxRef &in)
{
    if (ToolBox *b = mutableBox(in))
        b->front = tab;
}

void ToolboxLayout::replace(const ToolTab &old, const ToolTab &with, const BoxRef &in)
{
    if (ToolBox *b = mutableBox(in))
        b->replace(old, with);
}

// ---- layout edits ----------------------------------------------------------------------------------

void ToolboxLayout::activate(const BoxRef &ref)
{
    if (!box(ref))
        return;
    if (ref.place.isMain()) {
        // The first box is the active one by default: "main" is stored as no active box.
        mainActive = ref.box == QLatin1String("main") ? std::nullopt : std::optional(ref.box);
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
    insert(tab, at, index);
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
    std::vector<ToolTab> others;
    for (const ToolTab &t : box(*to)->tabs)
        if (!(t == tab))
            others.push_back(t);
    const qsizetype k = std::find(others.begin(), others.end(), beside) - others.begin();
    const qsizetype index = k + (after ? 1 : 0);
    if (*from == *to)
        reorder(tab, *to, index);
    else
        place(tab, *to, index);
}

void ToolboxLayout::cycle(const BoxRef &ref, int step)
{
    const ToolBox *b = box(ref);
    if (!b || b->tabs.size() < 2)
        return;
    const qsizetype n = qsizetype(b->tabs.size());
    const qsizetype i = std::find(b->tabs.begin(), b->tabs.end(), *b->shownTab()) - b->tabs.begin();
    const qsizetype next = ((i + step) % n + n) % n;
    setFront(b->tabs[size_t(next)], ref);
}

std::vector<ToolBox> ToolboxLayout::pruned(std::vector<ToolBox> list, bool keepingOne)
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

void ToolboxLayout::normalize()
{
    main = pruned(main, true);
    // No layout is built without a main box; should one be, it gets its empty "main" box back.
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
    if (lastWindow && !lastWindowId())
        lastWindow.reset();
}

// ---- splits and windows ------------------------------------------------------------------------------

std::optional<BoxRef> ToolboxLayout::split(const ToolTab &tab, const BoxRef &at, BoxAxis along, const QString &newBox)
{
    const std::vector<ToolBox> &list = boxes(at.place);
    const ToolBox *target = box(at);
    if (!target || list.size() >= 3 || (list.size() == 2 && axis(at.place) != along))
        return std::nullopt;
    if (target->tabs.size() == 1 && target->tabs.front() == tab)
        return std::nullopt;
    if (const auto from = ref(tab))
        remove(tab, *from);
    std::vector<ToolBox> *place = mutableBoxes(at.place);
    auto after = std::find_if(place->begin(), place->end(), [&](const ToolBox &b) { return b.id == at.box; });
    const auto inserted = place->insert(after == place->end() ? place->end() : after + 1, ToolBox {newBox, {tab}, tab, {}});
    if (inserted != place->begin()) {
        ToolBox &before = *(inserted - 1);
        const double half = before.share.value_or(1) * 0.5;
        before.share = half;
        inserted->share = half;
    }
    if (place->size() == 2) {
        if (at.place.isMain())
            mainAxis = along;
        else
            for (ToolWindowState &w : windows)
                if (w.id == *at.place.window) {
                    w.axis = along;
                    break;
                }
    }
    const BoxRef made {at.place, newBox};
    activate(made);
    normalize();
    return box(made) ? std::optional(made) : std::nullopt;
}

void ToolboxLayout::setShares(const std::vector<double> &shares, std::vector<ToolBox> &list)
{
    if (shares.empty() || shares.size() != list.size())
        return;
    for (size_t i = 0; i < list.size(); ++i)
        list[i].share = shares[i];
}

void ToolboxLayout::mergeBoxes(std::vector<ToolBox> &list, std::optional<BoxAxis> &axis)
{
    if (list.size() < 2)
        return;
    ToolBox merged {list.front().id, {}, list.front().shownTab(), {}};
    for (const ToolBox &b : list)
        merged.tabs.insert(merged.tabs.end(), b.tabs.begin(), b.tabs.end());
    list = {merged};
    axis.reset();
}

QString ToolboxLayout::moveToNewWindow(const ToolTab &tab, const QString &id, const std::optional<std::vector<double>> &frame)
{
    if (const auto from = ref(tab))
        remove(tab, *from);
    ToolWindowState window;
    window.id = id;
    window.boxes.push_back(ToolBox {newBoxId(), {tab}, tab, {}});
    window.frame = frame;
    windows.push_back(std::move(window));
    lastWindow = id;
    normalize();
    return id;
}

void ToolboxLayout::closeWindow(const QString &id)
{
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const ToolWindowState &w) { return w.id == id; });
    if (it == windows.end())
        return;
    std::vector<ToolTab> tabs;
    for (const ToolBox &b : it->boxes)
        tabs.insert(tabs.end(), b.tabs.begin(), b.tabs.end());
    std::optional<ToolTab> shown;
    const auto active = std::find_if(it->boxes.begin(), it->boxes.end(), [&](const ToolBox &b) { return it->active == b.id; });
    if (active != it->boxes.end() && !active->tabs.empty())
        shown = active->shownTab();
    else if (!it->boxes.empty())
        shown = it->boxes.front().shownTab();
    std::erase_if(windows, [&](const ToolWindowState &w) { return w.id == id; });
    if (lastWindow == id)
        lastWindow.reset();
    const auto target = activeRef();
    if (!target)
        return;
    append(tabs, *target, shown);
    activate(*target);
}

void ToolboxLayout::gatherWindows()
{
    std::vector<ToolTab> tabs;
    for (const ToolWindowState &w : windows)
        for (const ToolBox &b : w.boxes)
            tabs.insert(tabs.end(), b.tabs.begin(), b.tabs.end());
    windows.clear();
    lastWindow.reset();
    if (!main.empty())
        main.front().tabs.insert(main.front().tabs.end(), tabs.begin(), tabs.end());
}

void ToolboxLayout::setFrame(const std::optional<std::vector<double>> &frame, const QString &window)
{
    for (ToolWindowState &w : windows)
        if (w.id == window) {
            w.frame = frame;
            return;
        }
}

} // namespace quorvel
