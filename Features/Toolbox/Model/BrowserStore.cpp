/*
 * Keeps each group's toolbox state in memory and writes all groups to the settings as one JSON
 * value after a change. The constructor parses that value once; from then on a change goes through
 * update, which edits a copy and passes it to store, and store signals and saves. Most tab
 * operations turn the flat State into a ToolboxLayout, edit that, write it back with setLayout,
 * and only then apply the opening and closing rules, since those read the layout from the state.
 * transfer is composed of close, show and update, so it reads the source's browser settings before
 * it closes anything.
 */
#include "Features/Toolbox/Model/BrowserStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

namespace {

// The keys fromJson reads into typed fields. A new typed field needs its key here too, or the
// stored value would also land in rest and be written again after the field was reset.
const QStringList kTypedKeys {QStringLiteral("isOpen"),     QStringLiteral("tools"),        QStringLiteral("front"),
                              QStringLiteral("url"),        QStringLiteral("moreBrowsers"), QStringLiteral("canvasFolder"),
                              QStringLiteral("boxes"),      QStringLiteral("axis"),         QStringLiteral("activeBox"),
                              QStringLiteral("windows"),    QStringLiteral("lastWindow"),   QStringLiteral("firstShare")};

// An absent key gives none and leaves ok alone, while a key with a value of another type, null
// included, clears ok. The callers can thus tell "not stored" from "stored wrongly".
std::optional<QString> text(const QJsonObject &o, const QString &key, bool &ok)
{
    if (!o.contains(key))
        return std::nullopt;
    if (!o.value(key).isString()) {
        ok = false;
        return std::nullopt;
    }
    return o.value(key).toString();
}

// Rule A: a tab that lands in a main box opens the main toolbox. Rule B: an empty main place
// closes it.
void openFor(BrowserStore::State &state, const ToolTab &tab)
{
    const auto ref = state.layout().ref(tab);
    if (ref && ref->place.isMain())
        state.isOpen = true;
}

// Call it after setLayout: while tools is unset and isOpen is true, layout() supplies a browser
// tab, so the main place would not count as empty. Tabs in tool windows do not keep the toolbox
// open.
void closeWhenEmpty(BrowserStore::State &state)
{
    if (state.layout().mainTabs().empty())
        state.isOpen = false;
}

} // namespace

// ---- state ----------------------------------------------------------------------------------------

ToolboxLayout BrowserStore::State::layout() const
{
    ToolboxLayout layout;
    ToolBox &first = layout.main.front();
    first.id = QStringLiteral("main");
    // An unset list differs from an empty one: an open toolbox without a stored list shows a
    // single browser tab without an id, while a stored empty list stays empty.
    if (tools)
        first.tabs = *tools;
    else if (isOpen)
        first.tabs = {ToolTab {Tool::browser, std::nullopt}};
    first.front = front;
    first.share = firstShare;
    // The first main box is spread over tools, front and firstShare; boxes holds only those after
    // it, so they go in behind it.
    if (boxes)
        layout.main.insert(layout.main.end(), boxes->begin(), boxes->end());
    layout.mainAxis = axis;
    layout.mainActive = activeBox;
    if (windows)
        layout.windows = *windows;
    layout.lastWindow = lastWindow;
    return layout;
}

// The reverse of layout(), leaving isOpen, url and the other browser settings alone. Afterwards
// tools is set in every case, so a browser tab that was only implied becomes a stored one. The
// first box's id is not kept, as layout() names it "main" again. The layout must have at least one
// main box.
void BrowserStore::State::setLayout(const ToolboxLayout &layout)
{
    const ToolBox &first = layout.main.front();
    tools = first.tabs;
    front = first.front;
    // With main boxes main, b and c, boxes becomes b and c and the first box's share is kept. With
    // one box both fields are cleared, so neither key is written.
    if (layout.main.size() > 1) {
        boxes = std::vector<ToolBox>(layout.main.begin() + 1, layout.main.end());
        firstShare = first.share;
    } else {
        boxes.reset();
        firstShare.reset();
    }
    axis = layout.mainAxis;
    activeBox = layout.mainActive;
    windows = layout.windows.empty() ? std::nullopt : std::optional(layout.windows);
    lastWindow = layout.lastWindow;
}

QJsonObject BrowserStore::State::toJson() const
{
    // Begins with the carried keys and lays the typed ones over them. An unset field writes no
    // key, which fromJson reads back as unset.
    QJsonObject o = rest;
    o.insert(QStringLiteral("isOpen"), isOpen);
    if (tools) {
        QJsonArray list;
        for (const ToolTab &t : *tools)
            list.append(t.text());
        o.insert(QStringLiteral("tools"), list);
    }
    if (front)
        o.insert(QStringLiteral("front"), front->text());
    // Fully encoded because fromJson parses the address in strict mode, which accepts only valid
    // URLs.
    if (url)
        o.insert(QStringLiteral("url"), url->toString(QUrl::FullyEncoded));
    if (moreBrowsers) {
        QJsonObject more;
        for (const auto &[id, entry] : *moreBrowsers)
            more.insert(id, entry);
        o.insert(QStringLiteral("moreBrowsers"), more);
    }
    if (canvasFolder)
        o.insert(QStringLiteral("canvasFolder"), *canvasFolder);
    if (boxes) {
        QJsonArray list;
        for (const ToolBox &b : *boxes)
            list.append(b.toJson());
        o.insert(QStringLiteral("boxes"), list);
    }
    if (axis)
        o.insert(QStringLiteral("axis"), *axis);
    if (activeBox)
        o.insert(QStringLiteral("activeBox"), *activeBox);
    if (windows) {
        QJsonArray list;
        for (const ToolWindowState &w : *windows)
            list.append(w.toJson());
        o.insert(QStringLiteral("windows"), list);
    }
    if (lastWindow)
        o.insert(QStringLiteral("lastWindow"), *lastWindow);
    if (firstShare)
        o.insert(QStringLiteral("firstShare"), *firstShare);
    return o;
}

// All or nothing: isOpen must be a boolean, the other typed keys may be absent, and one bad value
// among them gives none for the whole group. The constructor then keeps the group's raw JSON, so
// nothing is dropped by reading half of it.
std::optional<BrowserStore::State> BrowserStore::State::fromJson(const QJsonObject &o)
{
    if (!o.value(QStringLiteral("isOpen")).isBool())
        return std::nullopt;
    State s;
    // Cleared by any bad value and tested only at the end. Until then a wrong type may leave an
    // empty list or object in s, which does not matter because s is then discarded.
    bool ok = true;
    s.isOpen = o.value(QStringLiteral("isOpen")).toBool();
    auto tabs = [&](const QString &key) -> std::optional<std::vector<ToolTab>> {
        if (!o.contains(key))
            return std::nullopt;
        if (!o.value(key).isArray()) {
            ok = false;
            return std::nullopt;
        }
        std::vector<ToolTab> out;
        for (const QJsonValue &v : o.value(key).toArray()) {
            // One entry that is not a string, or that does not parse as a tab, rejects the group
            // and not just that tab.
            const auto tab = v.isString() ? ToolTab::fromText(v.toString()) : std::nullopt;
            if (!tab) {
                ok = false;
                return std::nullopt;
            }
            out.push_back(*tab);
        }
        return out;
    };
    s.tools = tabs(QStringLiteral("tools"));
    if (const auto f = text(o, QStringLiteral("front"), ok)) {
        s.front = ToolTab::fromText(*f);
        ok = ok && s.front.has_value();
    }
    if (const auto u = text(o, QStringLiteral("url"), ok)) {
        const QUrl url(*u, QUrl::StrictMode);
        ok = ok && url.isValid();
        s.url = url;
    }
    if (o.contains(QStringLiteral("moreBrowsers"))) {
        const QJsonValue more = o.value(QStringLiteral("moreBrowsers"));
        ok = ok && more.isObject();
        std::map<QString, QJsonObject> entries;
        const QJsonObject all = more.toObject();
        for (auto it = all.begin(); it != all.end(); ++it) {
            ok = ok && it.value().isObject();
            entries[it.key()] = it.value().toObject();
        }
        s.moreBrowsers = entries;
    }
    s.canvasFolder = text(o, QStringLiteral("canvasFolder"), ok);
    if (o.contains(QStringLiteral("boxes"))) {
        ok = ok && o.value(QStringLiteral("boxes")).isArray();
        std::vector<ToolBox> list;
        for (const QJsonValue &v : o.value(QStringLiteral("boxes")).toArray()) {
            const auto b = v.isObject() ? ToolBox::fromJson(v.toObject()) : std::nullopt;
            ok = ok && b.has_value();
            if (b)
                list.push_back(*b);
        }
        s.boxes = list;
    }
    s.axis = text(o, QStringLiteral("axis"), ok);
    if (s.axis)
        ok = ok && (*s.axis == QLatin1String("row") || *s.axis == QLatin1String("column"));
    s.activeBox = text(o, QStringLiteral("activeBox"), ok);
    if (o.contains(QStringLiteral("windows"))) {
        ok = ok && o.value(QStringLiteral("windows")).isArray();
        std::vector<ToolWindowState> list;
        for (const QJsonValue &v : o.value(QStringLiteral("windows")).toArray()) {
            const auto w = v.isObject() ? ToolWindowState::fromJson(v.toObject()) : std::nullopt;
            ok = ok && w.has_value();
            if (w)
                list.push_back(*w);
        }
        s.windows = list;
    }
    s.lastWindow = text(o, QStringLiteral("lastWindow"), ok);
    if (o.contains(QStringLiteral("firstShare"))) {
        ok = ok && o.value(QStringLiteral("firstShare")).isDouble();
        s.firstShare = o.value(QStringLiteral("firstShare")).toDouble();
    }
    if (!ok)
        return std::nullopt;
    // Reached only for a readable group: whatever has no typed field is set aside for toJson to
    // write back.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!kTypedKeys.contains(it.key()))
            s.rest.insert(it.key(), it.value());
    return s;
}

// ---- store ----------------------------------------------------------------------------------------

BrowserStore::BrowserStore(SettingsStore *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    if (!m_defaults || !m_defaults->contains(key))
        return;
    const QVariant stored = m_defaults->value(key);
    // save writes a byte array; a value held as a string is read as its UTF-8 text.
    const QByteArray bytes = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Nothing is written here. The bytes wait until the first save, which puts them under
    // unreadableKey before replacing the value.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        m_unreadableValue = bytes;
        return;
    }
    const QJsonObject all = doc.object();
    // Groups are judged one by one, so an unreadable one does not affect its neighbours.
    for (auto it = all.begin(); it != all.end(); ++it) {
        const auto state = it.value().isObject() ? State::fromJson(it.value().toObject()) : std::nullopt;
        if (state)
            m_states[it.key()] = *state;
        else
            m_unreadable[it.key()] = it.value();
    }
}

// Returns a copy and adds no entry for an unknown group. A group held in m_unreadable also reads
// as the default.
BrowserStore::State BrowserStore::state(const QString &group) const
{
    const auto it = m_states.find(group);
    return it == m_states.end() ? State {} : it->second;
}

std::optional<QUrl> BrowserStore::url(const std::optional<QString> &tabId, const QString &group) const
{
    const State s = state(group);
    if (!tabId)
        return s.url;
    if (!s.moreBrowsers)
        return std::nullopt;
    const auto it = s.moreBrowsers->find(*tabId);
    if (it == s.moreBrowsers->end() || !it->second.value(QStringLiteral("url")).isString())
        return std::nullopt;
    const QUrl url(it->second.value(QStringLiteral("url")).toString());
    return url.isValid() ? std::optional(url) : std::nullopt;
}

// Every later change to m_states comes through here. If the edit changes nothing there is no
// signal and no write, and an unreadable group keeps its raw value. The edit must not call update
// for the same group, because the outer copy would then overwrite the inner result.
void BrowserStore::update(const QString &group, const std::function<void(State &)> &edit)
{
    State edited = state(group);
    edit(edited);
    if (edited == state(group))
        return;
    store(group, edited);
}

// Changes the layout only; isOpen stays as it was, since the opening and closing rules are left to
// the tab operations.
void BrowserStore::setLayout(const QString &group, const std::function<void(ToolboxLayout &)> &edit)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        edit(layout);
        s.setLayout(layout);
    });
}

// Listeners are signalled once m_states holds the new state but before the settings do, so they
// should read from the store and not from the settings.
void BrowserStore::store(const QString &group, const State &state)
{
    m_states[group] = state;
    // The person changed this group: what could not be read of it gives way.
    m_unreadable.erase(group);
    emit statesChanged();
    save();
}

void BrowserStore::save()
{
    if (!m_defaults)
        return;
    // A value already set aside is not overwritten, so the earliest one is kept. Resetting the
    // member makes this happen once per store.
    if (m_unreadableValue) {
        if (!m_defaults->contains(unreadableKey))
            m_defaults->setValue(unreadableKey, *m_unreadableValue);
        m_unreadableValue.reset();
    }
    QJsonObject all;
    // The stored value is replaced whole, so the unreadable groups must be put back in, or saving
    // one group would delete them.
    for (const auto &[group, raw] : m_unreadable)
        all.insert(group, raw);
    for (const auto &[group, state] : m_states)
        all.insert(group, state.toJson());
    m_defaults->setValue(key, QJsonDocument(all).toJson(QJsonDocument::Compact));
}

// ---- tab operations ----------------------------------------------------------------------------------

void BrowserStore::show(const ToolTab &tab, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        // A tab already present stays where it is, even in a tool window, and its box becomes
        // active. In a closed group with nothing stored, showing a browser places it in the active
        // box, and openFor then sets isOpen.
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

void BrowserStore::close(const ToolTab &tab, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        if (const auto ref = layout.ref(tab))
            layout.remove(tab, *ref);
        layout.normalize();
        s.setLayout(layout);
        closeWhenEmpty(s);
        // Drops the settings of a browser tab with an id, and the whole map with the last of them,
        // so that no empty object is stored. A tab without an id leaves the group's url in place.
        if (tab.id && s.moreBrowsers) {
            s.moreBrowsers->erase(*tab.id);
            if (s.moreBrowsers->empty())
                s.moreBrowsers.reset();
        }
    });
}

// The move may bring a tab into the main place or take the last one out, so both rules run.
void BrowserStore::move(const ToolTab &tab, const ToolTab &beside, bool after, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        layout.move(tab, beside, after);
        s.setLayout(layout);
        openFor(s, tab);
        closeWhenEmpty(s);
    });
}

// Does nothing when both groups are the same or the source does not hold the tab. Otherwise each
// step is an update of its own, with its own signal and save.
void BrowserStore::transfer(const ToolTab &tab, const QString &from, const QString &to, const ToolTab &as, bool copy)
{
    if (from == to)
        return;
    const State source = state(from);
    const auto tabs = source.layout().allTabs();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        return;
    // The browser settings travel with the tab: its address and page appearance.
    const std::optional<QUrl> address = url(tab.id, from);
    QJsonValue scheme = source.rest.value(QStringLiteral("scheme"));
    // A tab with an id has its scheme in its moreBrowsers entry, the one without an id in the
    // group's rest. Starting from undefined keeps the group's own scheme from passing to a tab
    // that has none.
    if (tab.id) {
        scheme = QJsonValue::Undefined;
        if (source.moreBrowsers)
            if (const auto it = source.moreBrowsers->find(*tab.id); it != source.moreBrowsers->end())
                scheme = it->second.value(QStringLiteral("scheme"));
    }
    // Address and scheme are already copied, as close erases the entry they come from.
    if (!copy)
        close(tab, from);
    show(as, to);
    if (as.tool != Tool::browser)
        return;
    update(to, [&](State &s) {
        // The group's own browser has one address and scheme, so both are replaced, and cleared
        // when the source had none. Otherwise the arriving tab would show the target's former page
        // settings.
        if (!as.id) {
            s.url = address;
            if (scheme.isString())
                s.rest.insert(QStringLiteral("scheme"), scheme);
            else
                s.rest.remove(QStringLiteral("scheme"));
            return;
        }
        QJsonObject entry;
        if (address)
            entry.insert(QStringLiteral("url"), address->toString(QUrl::FullyEncoded));
        if (scheme.isString())
            entry.insert(QStringLiteral("scheme"), scheme);
        if (!s.moreBrowsers)
            s.moreBrowsers.emplace();
        (*s.moreBrowsers)[*as.id] = entry;
    });
}

void BrowserStore::moveToWindow(const ToolTab &tab, const QString &windowId, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        // Returning before setLayout leaves the copy unchanged, so update neither signals nor
        // saves.
        if (!layout.ref(tab))
            return;
        ToolWindowState window;
        window.id = windowId;
        // The window needs a box with an id before the tab can be placed, and it must be in the
        // layout first so that the reference below names an existing box.
        window.boxes.push_back(ToolBox {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, {}, {}});
        layout.windows.push_back(window);
        layout.place(tab, BoxRef {ToolPlace::inWindow(windowId), window.boxes.front().id});
        s.setLayout(layout);
        closeWhenEmpty(s);
    });
}

// Puts the tab in the main place's active box and opens the toolbox. Without the tab or an active
// box, nothing changes.
void BrowserStore::moveToMain(const ToolTab &tab, const QString &group)
{
    update(group, [&](State &s) {
        ToolboxLayout layout = s.layout();
        const auto active = layout.activeRef();
        if (!layout.ref(tab) || !active)
            return;
        layout.place(tab, *active);
        s.setLayout(layout);
        openFor(s, tab);
    });
}

} // namespace quorvel
