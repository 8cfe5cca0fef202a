/*
 * Keeps the toolbox state of each group in memory, reads it from one JSON setting at construction
 * and writes it back after each change. Edits go through update(), which works on a copy, drops
 * the edit if nothing differs, and otherwise hands the copy to store() to replace the state,
 * signal and save. Changes to tabs, boxes and windows turn the flat State into a ToolboxLayout,
 * edit that, and flatten it again with State::setLayout. Whether the main toolbox is open is then
 * corrected by one of the small rule helpers, which read the new layout and so must run after
 * setLayout. Groups that cannot be decoded are held raw beside the readable ones and written back
 * unchanged until an edit replaces them.
 */
#include "Features/Toolbox/Model/ToolboxStore.h"

#include "Features/System/Model/SetAside.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quorvel {

namespace {

// The keys State::fromJson reads into fields of their own; the others go to `rest`. A key that is
// read but not listed here would sit in both places: once its field was cleared, toJson would
// still write the old value from `rest`. A new field therefore needs its key here as well as in
// fromJson and toJson.
const QStringList kTypedKeys {
    QStringLiteral("isOpen"),       QStringLiteral("tools"),        QStringLiteral("front"),      QStringLiteral("url"),
    QStringLiteral("width"),        QStringLiteral("scheme"),       QStringLiteral("moreBrowsers"),
    QStringLiteral("canvasFolder"), QStringLiteral("canvasZoom"),   QStringLiteral("canvasScheme"),
    QStringLiteral("moreCanvases"), QStringLiteral("boxes"),        QStringLiteral("axis"),       QStringLiteral("activeBox"),
    QStringLiteral("windows"),      QStringLiteral("lastWindow"),   QStringLiteral("firstShare"),
    QStringLiteral("terminalSplits")};

// Reads the keys of one stored object, remembering the first reason it could not be read.
struct Reader {
    // Held by reference, so the object must outlive the Reader; callers keep it in a local
    // declared before it.
    const QJsonObject &o;
    DecodeProblem *problem;
    bool ok = true;

    // Only the first failure writes its reason; later ones leave both `problem` and `ok` as they
    // are. Returns false for use as a result.
    bool failed(const QString &why)
    {
        if (ok && problem)
            *problem = why;
        ok = false;
        return false;
    }

    // An absent key leaves `out` untouched and is no failure. A key that is present must decode,
    // so a JSON null under "width" fails the whole object. After one failure further reads do
    // nothing, which lets callers list all their reads and test `ok` once at the end.
    template <class T, class Decode> void read(const QString &key, std::optional<T> &out, Decode decode)
    {
        if (!ok || !o.contains(key))
            return;
        // The decoder gets a message of its own, so one that fails silently, as text() and
        // number() do, can be told apart and given a general reason that names the key.
        DecodeProblem why;
        out = decode(o.value(key), &why);
        if (!out)
            failed(why.isEmpty() ? QStringLiteral("Unreadable value under ") + key + QLatin1Char('.') : why);
    }
};

std::optional<QString> text(const QJsonValue &v, DecodeProblem *)
{
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<double> number(const QJsonValue &v, DecodeProblem *)
{
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

// Strict parsing refuses malformed addresses instead of repairing them. It pairs with urlText(),
// which writes the fully encoded form, so that a space goes out as %20 and is accepted on the way
// back.
std::optional<QUrl> address(const QJsonValue &v, DecodeProblem *problem)
{
    const QUrl url(v.toString(), QUrl::StrictMode);
    if (!v.isString() || !url.isValid()) {
        if (problem)
            *problem = QStringLiteral("Invalid URL string.");
        return std::nullopt;
    }
    return url;
}

std::optional<BrowserScheme> decodeScheme(const QJsonValue &v, DecodeProblem *problem)
{
    const auto s = v.isString() ? schemeNamed(v.toString()) : std::nullopt;
    if (!s && problem)
        *problem = QStringLiteral("Cannot initialize BrowserScheme from invalid value ") + v.toString();
    return s;
}

std::optional<BoxAxis> decodeAxis(const QJsonValue &v, DecodeProblem *problem)
{
    const auto a = v.isString() ? axisNamed(v.toString()) : std::nullopt;
    if (!a && problem)
        *problem = QStringLiteral("Cannot initialize BoxAxis from invalid value ") + v.toString();
    return a;
}

// Makes a decoder for an array out of the decoder for one item. It is all or nothing: one bad item
// among ten fails the list, and through Reader the state that holds it, rather than quietly
// dropping the item from the next save.
template <class T, class Decode> auto listOf(Decode decode)
{
    return [decode](const QJsonValue &v, DecodeProblem *problem) -> std::optional<std::vector<T>> {
        if (!v.isArray())
            return std::nullopt;
        std::vector<T> out;
        for (const QJsonValue &item : v.toArray()) {
            auto one = decode(item, problem);
            if (!one)
                return std::nullopt;
            out.push_back(std::move(*one));
        }
        return out;
    };
}

// The same for an object whose keys are ids: one entry that does not decode fails the whole map.
template <class T, class Decode> auto mapOf(Decode decode)
{
    return [decode](const QJsonValue &v, DecodeProblem *problem) -> std::optional<std::map<QString, T>> {
        if (!v.isObject())
            return std::nullopt;
        std::map<QString, T> out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            auto one = decode(it.value(), problem);
            if (!one)
                return std::nullopt;
            out.emplace(it.key(), std::move(*one));
        }
        return out;
    };
}

// Collects the keys this code has no field for, so that toJson can write them back and a load
// followed by a save does not lose them.
QJsonObject restWithout(const QJsonObject &o, const QStringList &typed)
{
    QJsonObject rest;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!typed.contains(it.key()))
            rest.insert(it.key(), it.value());
    return rest;
}

// A tab's view settings: one setting of its own and the page appearance, and what else is kept.
template <class Entry, class Value, class Decode>
std::optional<Entry> viewSettings(const QJsonValue &v, DecodeProblem *problem, const QString &key,
                                  std::optional<Value> Entry::*field, Decode decode)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    Reader r {o, problem};
    Entry entry;
    // The member pointer selects which field `key` fills, so browser entries ("url") and canvas
    // entries ("zoom") share this code, while "scheme" is read the same way for both.
    r.read(key, entry.*field, decode);
    r.read(QStringLiteral("scheme"), entry.scheme, decodeScheme);
    if (!r.ok)
        return std::nullopt;
    entry.rest = restWithout(o, {key, QStringLiteral("scheme")});
    return entry;
}

std::optional<ToolboxStore::Browser> browser(const QJsonValue &v, DecodeProblem *problem)
{
    auto entry = viewSettings(v, problem, QStringLiteral("url"), &ToolboxStore::Browser::url, address);
    // The agents' mark is a boolean; any other value under its key is kept as it was.
    if (entry && entry->rest.value(QStringLiteral("agents")).isBool()) {
        // Once read, the mark must leave `rest`, or toJson would write a stale value from there.
        // Only true is written back, so a stored false disappears at the next save.
        entry->agents = entry->rest.value(QStringLiteral("agents")).toBool();
        entry->rest.remove(QStringLiteral("agents"));
    }
    return entry;
}

std::optional<ToolboxStore::CanvasView> canvasView(const QJsonValue &v, DecodeProblem *problem)
{
    return viewSettings(v, problem, QStringLiteral("zoom"), &ToolboxStore::CanvasView::zoom, number);
}

std::optional<QStringList> texts(const QJsonValue &v, DecodeProblem *)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

// Fully encoded, since address() parses strictly when the setting is read again.
QString urlText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// Rule A: a tab that lands in a main box opens the main toolbox. Rule B: an empty main place
// closes it. Rule C: the main toolbox is open exactly while it has tabs.
void openFor(ToolboxStore::State &state, const ToolTab &tab)
{
    const auto ref = state.layout().ref(tab);
    if (ref && ref->place.isMain())
        state.isOpen = true;
}

// Only ever closes: with tabs left in the main boxes, a closed toolbox stays closed and an open
// one stays open.
void closeWhenEmpty(ToolboxStore::State &state)
{
    if (state.layout().mainTabs().empty())
        state.isOpen = false;
}

// Sets the flag in both directions, unlike the two rules above: it also opens a closed toolbox
// whose main boxes now hold tabs. Used after windows are closed or gathered.
void openWhileFull(ToolboxStore::State &state)
{
    state.isOpen = !state.layout().mainTabs().empty();
}

} // namespace

// ---- ToolWindowRef --------------------------------------------------------------------------------

QJsonObject toJson(const ToolWindowRef &ref)
{
    return QJsonObject {{QStringLiteral("group"), ref.group}, {QStringLiteral("id"), ref.id}};
}

// Both keys must hold strings. A value that is no object reads as an empty one and so gives none;
// further keys are ignored.
std::optional<ToolWindowRef> windowRefFromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    if (!o.value(QStringLiteral("group")).isString() || !o.value(QStringLiteral("id")).isString())
        return std::nullopt;
    return ToolWindowRef {o.value(QStringLiteral("group")).toString(), o.value(QStringLiteral("id")).toString()};
}

// Covers the same two fields as the type's equality, so equal refs hash alike.
size_t qHash(const ToolWindowRef &ref, size_t seed) noexcept
{
    return qHashMulti(seed, ref.group, ref.id);
}

// ---- state ----------------------------------------------------------------------------------------

ToolboxLayout ToolboxStore::State::layout() const
{
    // The first main box has no object of its own in the state: its parts lie in `tools`, `front`,
    // `keptTools`, `keptFront` and `firstShare`, and are put together here. The boxes after it
    // come from `boxes`.
    ToolboxLayout layout;
    ToolBox &first = layout.main.front();
    first.id = QStringLiteral("main");
    // An unset `tools` is not the same as an empty list. Unset and open means one browser tab
    // without an id; an empty list means no tabs, even while `isOpen` is true. Testing `isOpen`
    // first would bring the browser back after the last tab was closed.
    if (tools)
        first.tabs = *tools;
    else if (isOpen)
        first.tabs = {ToolTab {Tool::browser, std::nullopt}};
    first.front = front;
    first.kept = keptTools;
    first.keptFront = keptFront;
    first.share = firstShare;
    if (boxes)
        layout.main.insert(layout.main.end(), boxes->begin(), boxes->end());
    layout.mainAxis = axis;
    layout.mainActive = activeBox;
    if (windows)
        layout.windows = *windows;
    layout.lastWindow = lastWindow;
    return layout;
}

void ToolboxStore::State::setLayout(const ToolboxLayout &layout)
{
    // A front of an unknown kind stands only until a front is chosen; then it is written no more.
    const auto chosen = [](ToolBox box) {
        if (box.front)
            box.keptFront.reset();
        return box;
    };
    // The layout must have at least one main box. The first box's id is not stored, since layout()
    // names it "main" again.
    const ToolBox first = chosen(layout.main.front());
    // Always sets `tools`, even to an empty list. So a trip through layout() and back can change a
    // state by itself: an open group with unset `tools` comes back with the browser tab written
    // out.
    tools = first.tabs;
    front = first.front;
    keptTools = first.kept;
    keptFront = first.keptFront;
    // With main boxes A, B and C, A goes to the flat fields and `boxes` holds B and C. With A
    // alone both `boxes` and its share are cleared, so neither key is written.
    if (layout.main.size() > 1) {
        boxes.emplace();
        for (auto it = layout.main.begin() + 1; it != layout.main.end(); ++it)
            boxes->push_back(chosen(*it));
        firstShare = first.share;
    } else {
        boxes.reset();
        firstShare.reset();
    }
    axis = layout.mainAxis;
    activeBox = layout.mainActive;
    // No windows is stored as unset rather than as an empty list, which keeps the key out of the
    // JSON.
    if (layout.windows.empty()) {
        windows.reset();
    } else {
        windows.emplace();
        for (ToolWindowState window : layout.windows) {
            for (ToolBox &box : window.boxes)
                box = chosen(box);
            windows->push_back(std::move(window));
        }
    }
    lastWindow = layout.lastWindow;
}

QJsonObject ToolboxStore::State::toJson() const
{
    // Starts from the unknown keys and inserts the typed ones over them, so a typed value wins.
    QJsonObject o = rest;
    o.insert(QStringLiteral("isOpen"), isOpen);
    // Writes a key only if its field is set; fromJson reads the absent key back as unset.
    auto put = [&](const QString &key, const auto &field, auto encode) {
        if (field)
            o.insert(key, encode(*field));
    };
    const auto same = [](const auto &v) { return QJsonValue(v); };
    const auto schemeText = [](BrowserScheme s) { return QJsonValue(schemeName(s)); };
    // Each tab's entry: its own setting, its appearance, and what else it kept.
    const auto entries = [](const auto &all, const QString &key, auto own) {
        QJsonObject out;
        for (const auto &[id, e] : all) {
            QJsonObject entry = e.rest;
            // A null from `own` means the setting is unset, and its key is left out. The entry
            // itself is still written, so an entry with nothing set survives as an empty object.
            if (const QJsonValue v = own(e); !v.isNull())
                entry.insert(key, v);
            if (e.scheme)
                entry.insert(QStringLiteral("scheme"), schemeName(*e.scheme));
            out.insert(id, entry);
        }
        return out;
    };
    put(QStringLiteral("tools"), tools, [&](const std::vector<ToolTab> &list) { return tabsToJson(list, keptTools); });
    put(QStringLiteral("front"), front, [](const ToolTab &t) { return QJsonValue(t.text()); });
    // The kept front is written only while no real front is set, so the two never compete for the
    // one key.
    if (!front && keptFront)
        o.insert(QStringLiteral("front"), *keptFront);
    put(QStringLiteral("url"), url, [](const QUrl &u) { return QJsonValue(urlText(u)); });
    put(QStringLiteral("width"), width, same);
    put(QStringLiteral("scheme"), scheme, schemeText);
    put(QStringLiteral("moreBrowsers"), moreBrowsers, [&](const std::map<QString, Browser> &all) {
        QJsonObject out = entries(all, QStringLiteral("url"), [](const Browser &b) { return b.url ? QJsonValue(urlText(*b.url)) : QJsonValue(); });
        // A second pass, because `entries` handles one setting per kind plus the scheme, and the
        // mark exists only for browsers. Each entry is taken out, extended and put back, since the
        // JSON object hands out copies.
        for (const auto &[id, b] : all)
            if (b.agents) {
                QJsonObject entry = out.value(id).toObject();
                entry.insert(QStringLiteral("agents"), true);
                out.insert(id, entry);
            }
        return out;
    });
    put(QStringLiteral("canvasFolder"), canvasFolder, same);
    put(QStringLiteral("canvasZoom"), canvasZoom, same);
    put(QStringLiteral("canvasScheme"), canvasScheme, schemeText);
    put(QStringLiteral("moreCanvases"), moreCanvases, [&](const std::map<QString, CanvasView> &all) {
        return entries(all, QStringLiteral("zoom"), [](const CanvasView &c) { return c.zoom ? QJsonValue(*c.zoom) : QJsonValue(); });
    });
    put(QStringLiteral("boxes"), boxes, [](const std::vector<ToolBox> &list) {
        QJsonArray out;
        for (const ToolBox &b : list)
            out.append(b.toJson());
        return out;
    });
    put(QStringLiteral("axis"), axis, [](BoxAxis a) { return QJsonValue(axisName(a)); });
    put(QStringLiteral("activeBox"), activeBox, same);
    put(QStringLiteral("windows"), windows, [](const std::vector<ToolWindowState> &list) {
        QJsonArray out;
        for (const ToolWindowState &w : list)
            out.append(w.toJson());
        return out;
    });
    put(QStringLiteral("lastWindow"), lastWindow, same);
    put(QStringLiteral("firstShare"), firstShare, same);
    put(QStringLiteral("terminalSplits"), terminalSplits, [](const std::map<QString, QStringList> &all) {
        QJsonObject out;
        for (const auto &[id, list] : all)
            out.insert(id, QJsonArray::fromStringList(list));
        return out;
    });
    return o;
}

// Decodes one group's state, or gives none with the first reason in `problem`. Only `isOpen` is
// required; the other keys may be absent, but one that is present and unreadable refuses the whole
// state, which makes the constructor keep the group raw.
std::optional<ToolboxStore::State> ToolboxStore::State::fromJson(const QJsonValue &value, DecodeProblem *problem)
{
    const QJsonObject o = value.toObject();
    Reader r {o, problem};
    if (!value.isObject())
        r.failed(QStringLiteral("Expected a toolbox state object."));
    else if (!o.value(QStringLiteral("isOpen")).isBool())
        r.failed(QStringLiteral("No value associated with key isOpen."));
    if (!r.ok)
        return std::nullopt;
    State s;
    s.isOpen = o.value(QStringLiteral("isOpen")).toBool();
    // Fills two fields from one key: the decoded tabs become the result, and tabsFromJson is also
    // given `keptTools`, which toJson later passes to tabsToJson.
    r.read(QStringLiteral("tools"), s.tools,
           [&](const QJsonValue &v, DecodeProblem *why) { return tabsFromJson(v, s.keptTools, why); });
    // A front of an unknown kind is kept as text instead of going through tabFromJson, so it does
    // not make the whole group unreadable.
    if (isOfUnknownKind(o.value(QStringLiteral("front"))))
        s.keptFront = o.value(QStringLiteral("front")).toString();
    else
        r.read(QStringLiteral("front"), s.front, tabFromJson);
    r.read(QStringLiteral("url"), s.url, address);
    r.read(QStringLiteral("width"), s.width, number);
    r.read(QStringLiteral("scheme"), s.scheme, decodeScheme);
    r.read(QStringLiteral("moreBrowsers"), s.moreBrowsers, mapOf<Browser>(browser));
    r.read(QStringLiteral("canvasFolder"), s.canvasFolder, text);
    r.read(QStringLiteral("canvasZoom"), s.canvasZoom, number);
    r.read(QStringLiteral("canvasScheme"), s.canvasScheme, decodeScheme);
    r.read(QStringLiteral("moreCanvases"), s.moreCanvases, mapOf<CanvasView>(canvasView));
    r.read(QStringLiteral("boxes"), s.boxes, listOf<ToolBox>(ToolBox::fromJson));
    r.read(QStringLiteral("axis"), s.axis, decodeAxis);
    r.read(QStringLiteral("activeBox"), s.activeBox, text);
    r.read(QStringLiteral("windows"), s.windows, listOf<ToolWindowState>(ToolWindowState::fromJson));
    r.read(QStringLiteral("lastWindow"), s.lastWindow, text);
    r.read(QStringLiteral("firstShare"), s.firstShare, number);
    r.read(QStringLiteral("terminalSplits"), s.terminalSplits, mapOf<QStringList>(texts));
    if (!r.ok)
        return std::nullopt;
    s.rest = restWithout(o, kTypedKeys);
    return s;
}

// ---- store ----------------------------------------------------------------------------------------

ToolboxStore::ToolboxStore(SettingsStore *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Without a settings store the object works in memory only: nothing is loaded here, and save()
    // returns at once.
    if (!m_defaults || !settings::groupBrowsers.isStored(m_defaults))
        return;
    const QVariant stored = settings::groupBrowsers.value(m_defaults);
    // The setting may come back as bytes or as a string, so both are accepted; a string is turned
    // into UTF-8 for the parser.
    const QByteArray bytes = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // The whole value is unreadable, so all groups start at their defaults. The bytes are held
        // until save(), which would otherwise overwrite them.
        m_unreadableValue = bytes;
        return;
    }
    // Each group on its own: one that cannot be read is kept as stored and reads as the default.
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (auto state = State::fromJson(it.value()))
            m_states.emplace(it.key(), std::move(*state));
        else
            m_unreadable.emplace(it.key(), it.value());
    }
}

// Returns a copy, with a default State for a group that was never stored or could not be read.
// Changing the copy has no effect on the store; changes go through update().
ToolboxStore::State ToolboxStore::state(const QString &group) const
{
    const auto it = m_states.find(group);
    return it == m_states.end() ? State {} : it->second;
}

// Runs `edit` on a copy and stores it only if it differs. An edit that returns early thus costs
// neither a signal nor a save.
void ToolboxStore::update(const QString &group, const std::function<void(State &)> &edit)
{
    State edited = state(group);
    edit(edited);
    const auto it = m_states.find(group);
    // A group without an entry is compared with the default state, so an edit that changes nothing
    // creates no entry. For an unreadable group it also means that the raw value stays until an
    // edit really changes something.
    if (it == m_states.end() ? edited == State {} : edited == it->second)
        return;
    store(group, edited);
}

// For edits that concern the layout alone. It does not touch `isOpen`; methods whose edit may fill
// or empty the main boxes use update() and apply a rule themselves.
void ToolboxStore::setLayout(const QString &group, const std::function<void(ToolboxLayout &)> &edit)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        edit(layout);
        s.setLayout(layout);
    });
}

void ToolboxStore::store(const QString &group, const State &state)
{
    m_states[group] = state;
    // The person changed this group: what could not be read of it gives way.
    m_unreadable.erase(group);
    // Listeners already see the new state here, but the setting is not written yet. If a directly
    // connected listener makes another change, that one is saved first, and the save below then
    // writes the state as it stands by then.
    emit statesChanged();
    save();
}

void ToolboxStore::save()
{
    if (!m_defaults)
        return;
    // Must come before the setting is overwritten below, which is when the unreadable bytes would
    // be lost.
    setAsideOnce(*m_defaults, settings::groupBrowsersUnreadable, m_unreadableValue);
    QJsonObject all;
    // Raw groups go in first and readable ones over them, so a decoded state wins. store() drops
    // the raw value of a group it changes, which keeps a group from being in both maps.
    for (const auto &[group, raw] : m_unreadable)
        all.insert(group, raw);
    for (const auto &[group, state] : m_states)
        all.insert(group, state.toJson());
    settings::groupBrowsers.set(QJsonDocument(all).toJson(QJsonDocument::Compact), m_defaults);
}

// ---- view settings ------------------------------------------------------------------------------------

namespace {

// A tab without an id keeps its settings in the state's own fields; one with an id in its
// entry of `moreBrowsers` or `moreCanvases`.
template <class Entry, class Value>
std::optional<Value> readSetting(const std::optional<Value> &own, const std::optional<std::map<QString, Entry>> &entries,
                                 std::optional<Value> Entry::*field, const std::optional<QString> &tabId)
{
    // A tab with an id never falls back to the state's own field. If the state has a url and tab
    // "b" has no entry, "b" has no url rather than the state's.
    if (!tabId)
        return own;
    if (!entries)
        return std::nullopt;
    const auto it = entries->find(*tabId);
    return it == entries->end() ? std::nullopt : it->second.*field;
}

} // namespace

std::optional<QUrl> ToolboxStore::url(const std::optional<QString> &tabId, const QString &group) const
{
    const State s = state(group);
    return readSetting(s.url, s.moreBrowsers, &Browser::url, tabId);
}

// An unset scheme reads as `system`. setScheme stores `system` as unset in turn, so there is one
// stored form for it.
BrowserScheme ToolboxStore::scheme(const std::optional<QString> &tabId, const QString &group) const
{
    const State s = state(group);
    return readSetting(s.scheme, s.moreBrowsers, &Browser::scheme, tabId).value_or(BrowserScheme::system);
}

bool ToolboxStore::isAgentsTab(const QString &tabId, const QString &group) const
{
    const State s = state(group);
    if (!s.moreBrowsers)
        return false;
    const auto it = s.moreBrowsers->find(tabId);
    return it != s.moreBrowsers->end() && it->second.agents;
}

std::optional<double> ToolboxStore::canvasZoom(const std::optional<QString> &tabId, const QString &group) const
{
    const State s = state(group);
    return readSetting(s.canvasZoom, s.moreCanvases, &CanvasView::zoom, tabId);
}

BrowserScheme ToolboxStore::canvasScheme(const std::optional<QString> &tabId, const QString &group) const
{
    const State s = state(group);
    return readSetting(s.canvasScheme, s.moreCanvases, &CanvasView::scheme, tabId).value_or(BrowserScheme::system);
}

// While `tools` is unset this also decides the tabs: opening a fresh group makes layout() report
// one browser tab, and closing it again makes that tab vanish, without `tools` being written.
void ToolboxStore::setOpen(bool open, const QString &group)
{
    update(group, [&](State &s) { s.isOpen = open; });
}

void ToolboxStore::setWidth(double width, const QString &group)
{
    update(group, [&](State &s) { s.width = width; });
}

void ToolboxStore::setCanvasFolder(const QString &folder, const QString &group)
{
    update(group, [&](State &s) { s.canvasFolder = folder; });
}

namespace {

// A write to a tab's entry makes the entry (with nothing set) when it is missing and keeps it
// when it ends up empty.
template <class Entry, class Value>
void writeSetting(std::optional<Value> &own, std::optional<std::map<QString, Entry>> &entries,
                  std::optional<Value> Entry::*field, const std::optional<QString> &tabId, const std::optional<Value> &value)
{
    if (!tabId) {
        own = value;
        return;
    }
    if (!entries)
        entries.emplace();
    (*entries)[*tabId].*field = value;
}

} // namespace

// Does not check that the tab is open: with an id that has no entry yet, one is made. transfer()
// therefore looks for the tab before it calls this.
void ToolboxStore::setURL(const std::optional<QUrl> &address, const std::optional<QString> &tabId, const QString &group)
{
    update(group, [&](State &s) { writeSetting(s.url, s.moreBrowsers, &Browser::url, tabId, address); });
}

void ToolboxStore::markAgentsTab(const QString &tabId, const QString &group)
{
    // Only a browser tab that is present can be marked. close() removes a tab's entry, and a mark
    // arriving after that would otherwise create a new one for a tab that is gone.
    const auto tabs = state(group).layout().allTabs();
    if (std::find(tabs.begin(), tabs.end(), ToolTab {Tool::browser, tabId}) == tabs.end())
        return;
    update(group, [&](State &s) {
        if (!s.moreBrowsers)
            s.moreBrowsers.emplace();
        (*s.moreBrowsers)[tabId].agents = true;
    });
}

void ToolboxStore::setScheme(BrowserScheme value, const std::optional<QString> &tabId, const QString &group)
{
    // Same guard as for the agents' mark, but only for tabs with an id; without one the value goes
    // to the state's own field, which exists whether or not a tab is open.
    if (tabId) {
        const auto tabs = state(group).layout().allTabs();
        if (std::find(tabs.begin(), tabs.end(), ToolTab {Tool::browser, tabId}) == tabs.end())
            return;
    }
    writeScheme(value == BrowserScheme::system ? std::nullopt : std::optional(value), tabId, group);
}

void ToolboxStore::writeScheme(const std::optional<BrowserScheme> &value, const std::optional<QString> &tabId, const QString &group)
{
    update(group, [&](State &s) { writeSetting(s.scheme, s.moreBrowsers, &Browser::scheme, tabId, value); });
}

void ToolboxStore::setCanvasZoom(const std::optional<double> &zoom, const std::optional<QString> &tabId, const QString &group)
{
    update(group, [&](State &s) { writeSetting(s.canvasZoom, s.moreCanvases, &CanvasView::zoom, tabId, zoom); });
}

void ToolboxStore::setCanvasScheme(const std::optional<BrowserScheme> &value, const std::optional<QString> &tabId, const QString &group)
{
    update(group, [&](State &s) { writeSetting(s.canvasScheme, s.moreCanvases, &CanvasView::scheme, tabId, value); });
}

void ToolboxStore::forgetCanvasView(const QString &tabId, const QString &group)
{
    update(group, [&](State &s) {
        if (s.moreCanvases)
            s.moreCanvases->erase(tabId);
    });
}

// ---- tabs, drops and windows ------------------------------------------------------------------------

void ToolboxStore::show(const ToolTab &tab, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        // A tab that is already somewhere is brought to the front of its box, and that box made
        // active, instead of being added twice. Otherwise it goes into the active box; if there is
        // none, the tab is not added.
        if (const auto ref = layout.ref(tab)) {
            layout.setFront(tab, *ref);
            layout.activate(*ref);
        } else if (const auto active = layout.activeRef()) {
            layout.place(tab, *active);
        }
        s.setLayout(layout);
        openFor(s, tab);
    });
}

void ToolboxStore::close(const ToolTab &tab, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        if (const auto ref = layout.ref(tab))
            layout.remove(tab, *ref);
        layout.normalize();
        s.setLayout(layout);
        closeWhenEmpty(s);
        // A browser tab's entry goes with the tab. The state's own url and scheme, used by the tab
        // without an id, survive closing, and so does a canvas view, which only forgetCanvasView()
        // removes. An emptied map becomes unset so that its key is not written.
        if (tab.id && s.moreBrowsers) {
            s.moreBrowsers->erase(*tab.id);
            if (s.moreBrowsers->empty())
                s.moreBrowsers.reset();
        }
    });
}

void ToolboxStore::moveTab(const ToolTab &tab, int offset, const QString &group)
{
    const ToolboxLayout layout = state(group).layout();
    const auto ref = layout.ref(tab);
    const ToolBox *box = ref ? layout.box(*ref) : nullptr;
    if (!box)
        return;
    const auto it = std::find(box->tabs.begin(), box->tabs.end(), tab);
    if (it == box->tabs.end())
        return;
    // The new place is counted from the present one: a tab at index 2 with offset -1 gets index 1.
    // The result is passed to reorder without being clamped here.
    const qsizetype index = (it - box->tabs.begin()) + offset;
    setLayout(group, [&](ToolboxLayout &l) {
        // Looked up again because this layout is built afresh from the state and is not the one
        // searched above.
        if (const auto again = l.ref(tab))
            l.reorder(tab, *again, index);
    });
}

void ToolboxStore::move(const ToolTab &tab, const ToolTab &beside, bool after, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        layout.move(tab, beside, after);
        s.setLayout(layout);
        // Both rules are needed, as the tab may cross either way: from a window into a main box it
        // opens the main toolbox; out of the main boxes, if it was the last one there, it closes
        // it.
        openFor(s, tab);
        closeWhenEmpty(s);
    });
}

// Shared by drop() and dropMoved(). They differ only in `moved`: if the drop leaves the main boxes
// empty, dropMoved() closes the main toolbox and drop() leaves `isOpen` alone.
void ToolboxStore::carryOut(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId,
                            bool moved)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        switch (target.kind) {
        case ToolDropTarget::Kind::strip: layout.place(tab, target.ref, target.index); break;
        case ToolDropTarget::Kind::split: layout.split(tab, target.ref, target.axis, newBoxId()); break;
        case ToolDropTarget::Kind::newWindow:
            // 720 by 560 with its top-left corner at the point; the origin is at the bottom left.
            layout.moveToNewWindow(tab, windowId, std::vector<double> {target.x, target.y - 560, 720, 560});
            break;
        }
        s.setLayout(layout);
        openFor(s, tab);
        if (moved)
            closeWhenEmpty(s);
    });
}

void ToolboxStore::drop(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId)
{
    carryOut(tab, target, group, windowId, false);
}

void ToolboxStore::dropMoved(const ToolTab &tab, const ToolDropTarget &target, const QString &group, const QString &windowId)
{
    carryOut(tab, target, group, windowId, true);
}

void ToolboxStore::activate(const BoxRef &ref, const QString &group)
{
    setLayout(group, [&](ToolboxLayout &l) { l.activate(ref); });
}

void ToolboxStore::cycle(const BoxRef &ref, int step, const QString &group)
{
    setLayout(group, [&](ToolboxLayout &l) { l.cycle(ref, step); });
}

void ToolboxStore::setFrame(const QRectF &frame, const QString &window, const QString &group)
{
    // The order is x, y, width, height, the same as in the frame carryOut() makes for a new
    // window.
    const std::vector<double> numbers {frame.x(), frame.y(), frame.width(), frame.height()};
    setLayout(group, [&](ToolboxLayout &l) { l.setFrame(numbers, window); });
}

void ToolboxStore::setShares(const std::vector<double> &shares, const std::optional<QString> &window, const QString &group)
{
    setLayout(group, [&](ToolboxLayout &l) {
        // No window means the main boxes. An id that matches no window changes no shares.
        if (!window) {
            ToolboxLayout::setShares(shares, l.main);
            return;
        }
        for (ToolWindowState &w : l.windows)
            if (w.id == *window) {
                ToolboxLayout::setShares(shares, w.boxes);
                return;
            }
    });
}

void ToolboxStore::closeWindow(const QString &window, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        // Leaving before setLayout keeps the state exactly as it was. Even an unedited layout
        // written back could set `tools` and count as a change.
        if (std::none_of(layout.windows.begin(), layout.windows.end(), [&](const ToolWindowState &w) { return w.id == window; }))
            return;
        layout.closeWindow(window);
        s.setLayout(layout);
        openWhileFull(s);
    });
}

void ToolboxStore::gatherWindows(const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        // As in closeWindow(), nothing to gather means no write back, and the open flag stays as
        // it is too.
        if (layout.windows.empty())
            return;
        layout.gatherWindows();
        s.setLayout(layout);
        openWhileFull(s);
    });
}

void ToolboxStore::resetLayouts()
{
    // The ids are copied first because update() writes to `m_states` and signals listeners, who
    // may add groups, while the loop runs.
    std::vector<QString> groups;
    for (const auto &[group, state] : m_states)
        groups.push_back(group);
    for (const QString &group : groups)
        update(group, [](State &s) {
            ToolboxLayout layout = s.layout();
            layout.gatherWindows();
            ToolboxLayout::mergeBoxes(layout.main, layout.mainAxis);
            // The active box is cleared because the merge may have removed the box it names.
            layout.mainActive.reset();
            s.setLayout(layout);
            // Comes after setLayout, which has written the tabs into `tools`. A group that was
            // open with its implied browser tab therefore keeps that tab while closed.
            s.isOpen = false;
        });
}

std::vector<ToolWindowRef> ToolboxStore::allToolWindows() const
{
    std::vector<ToolWindowRef> out;
    // The map is ordered by group id already.
    for (const auto &[group, state] : m_states)
        for (const ToolWindowState &w : state.layout().windows)
            out.push_back(ToolWindowRef {group, w.id});
    return out;
}

// ---- terminal splits and moving between groups -----------------------------------------------------

QStringList ToolboxStore::terminalSplits(const ToolTab &tab, const QString &group) const
{
    // The tab's id doubles as the name of its own session, so the list holds only the further
    // sessions. Other tools, and a terminal without an id, have no splits.
    if (tab.tool != Tool::terminal || !tab.id)
        return {};
    const State s = state(group);
    if (!s.terminalSplits)
        return {};
    const auto it = s.terminalSplits->find(*tab.id);
    return it == s.terminalSplits->end() ? QStringList {} : it->second;
}

void ToolboxStore::addSplit(const QString &session, const QString &tabId, const std::optional<QString> &after, const QString &group)
{
    update(group, [&](State &s) {
        QStringList list;
        if (s.terminalSplits)
            if (const auto it = s.terminalSplits->find(tabId); it != s.terminalSplits->end())
                list = it->second;
        // A session appears once at most, and the tab's own session is never listed among its
        // splits.
        if (list.contains(session) || session == tabId)
            return;
        // With tab "a" and splits [b, c], adding "d" after "a" gives [d, b, c], after "b" gives
        // [b, d, c], and after nothing or an unknown session gives [b, c, d].
        qsizetype at = list.size();
        if (after && *after == tabId)
            at = 0;
        else if (after && list.contains(*after))
            at = list.indexOf(*after) + 1;
        list.insert(at, session);
        if (!s.terminalSplits)
            s.terminalSplits.emplace();
        (*s.terminalSplits)[tabId] = list;
    });
}

namespace {

// An empty map and an unset one compare as different states. Resetting it keeps the key out of the
// JSON and lets a state whose last split went equal one that never had any.
void dropEmptySplits(ToolboxStore::State &s)
{
    if (s.terminalSplits && s.terminalSplits->empty())
        s.terminalSplits.reset();
}

} // namespace

// Returns the tab under which the remaining sessions are now found: the same tab if a split went,
// or a new one if the tab's own session went and a split took its place.
ToolTab ToolboxStore::removeSplit(const QString &session, const ToolTab &tab, const QString &group)
{
    if (tab.tool != Tool::terminal || !tab.id)
        return tab;
    const QStringList list = terminalSplits(tab, group);
    if (session != *tab.id) {
        update(group, [&](State &s) {
            if (!s.terminalSplits)
                return;
            QStringList rest = list;
            rest.removeAll(session);
            // No empty lists are kept: the entry goes with its last split.
            if (rest.isEmpty())
                s.terminalSplits->erase(*tab.id);
            else
                (*s.terminalSplits)[*tab.id] = rest;
            dropEmptySplits(s);
        });
        return tab;
    }
    // Nothing is left to take over, so the tab comes back unchanged and its place in the layout is
    // not touched.
    if (list.isEmpty())
        return tab;
    // The tab's own session went: its first split takes over the tab.
    const ToolTab next {Tool::terminal, list.front()};
    // With tab "a" and splits [b, c], the end of "a" puts tab "b" in its place, removes the entry
    // of "a" and stores [c] under "b". With [b] alone no entry remains.
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        const auto ref = layout.ref(tab);
        // If the next session already has a tab of its own, replacing would put the same tab in
        // the layout twice, so the old tab is left where it is.
        if (ref && !layout.ref(next)) {
            layout.replace(tab, next, *ref);
            s.setLayout(layout);
        }
        if (s.terminalSplits)
            s.terminalSplits->erase(*tab.id);
        if (list.size() > 1) {
            if (!s.terminalSplits)
                s.terminalSplits.emplace();
            (*s.terminalSplits)[list.front()] = list.mid(1);
        }
        dropEmptySplits(s);
    });
    return next;
}

void ToolboxStore::clearSplits(const ToolTab &tab, const QString &group)
{
    if (tab.tool != Tool::terminal || !tab.id)
        return;
    update(group, [&](State &s) {
        if (s.terminalSplits && s.terminalSplits->erase(*tab.id))
            dropEmptySplits(s);
    });
}

// Moves a tab to another group, where it appears as `as`, possibly under another id. The order is
// fixed: read the settings, close the tab at the source, show it at the target, then write the
// settings. Each step is an update of its own, so listeners can see the states in between.
void ToolboxStore::transfer(const ToolTab &tab, const QString &from, const QString &to, const ToolTab &as)
{
    if (from == to)
        return;
    const ToolboxLayout source = state(from).layout();
    const auto tabs = source.allTabs();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        return;
    // Its view settings travel with it.
    const std::optional<QUrl> address = url(tab.id, from);
    const BrowserScheme pageScheme = scheme(tab.id, from);
    const bool agents = tab.tool == Tool::browser && tab.id && isAgentsTab(*tab.id, from);
    const std::optional<double> zoom = canvasZoom(tab.id, from);
    const BrowserScheme canvasLook = canvasScheme(tab.id, from);
    if (source.ref(tab))
        close(tab, from);
    // close() leaves canvas views alone, so the moved canvas's entry has to be dropped separately.
    if (tab.tool == Tool::canvas && tab.id)
        forgetCanvasView(*tab.id, from);
    // Must come before the settings are written: setScheme() and markAgentsTab() ignore an id
    // whose tab is not in the group's layout.
    show(as, to);
    switch (as.tool) {
    case Tool::plan:
    case Tool::terminal:
    case Tool::changes: return;
    case Tool::canvas:
        setCanvasZoom(zoom, as.id, to);
        // setCanvasScheme() stores what it is given, so `system` is turned into unset here; for
        // browsers setScheme() does that itself.
        setCanvasScheme(canvasLook == BrowserScheme::system ? std::nullopt : std::optional(canvasLook), as.id, to);
        return;
    case Tool::browser: {
        const auto arrived = state(to).layout().allTabs();
        // If show() found no box to put the tab in, writing the address would leave an entry
        // without a tab. Without an id the address goes to the target group's own field, and an
        // unset one clears what was there.
        if (!as.id || std::find(arrived.begin(), arrived.end(), ToolTab {Tool::browser, as.id}) != arrived.end())
            setURL(address, as.id, to);
        setScheme(pageScheme, as.id, to);
        if (agents && as.id)
            markAgentsTab(*as.id, to);
        return;
    }
    }
}

} // namespace quorvel
