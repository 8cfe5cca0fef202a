/*
 * Reads the catalogue and the stored changes from JSON and combines them into the shortcut in
 * force for an action. Decoding is all or nothing: a known key with a value of the wrong type
 * rejects the whole input. A change is either a combo or an explicit nothing, which means the
 * shortcut was taken away; an action without an entry follows its catalogue default. Keymap stores
 * only changes that differ from the default and belong to known actions that are not fixed, and
 * both its constructor and its setter keep it so.
 */
#include "Features/Keyboard/Model/Keymap.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quorvel {

namespace {

// Strict readers: each answers false when the key is missing (for required keys) or the value
// has the wrong type.
bool readString(const QJsonObject &o, const char *key, QString &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readOptionalString(const QJsonObject &o, const char *key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key and a JSON null count the same: the read succeeds and the output stays as it
    // was, which is empty for a fresh struct.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readOptionalBool(const QJsonObject &o, const char *key, std::optional<bool> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool readInt(const QJsonObject &o, const char *key, int &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // JSON numbers are doubles, so 2.0 passes while 2.5 and 3000000000 fail. The range is checked
    // before the cast because converting a double that does not fit an int is undefined.
    if (d != std::floor(d) || std::abs(d) > 2147483647.0)
        return false;
    out = static_cast<int>(d);
    return true;
}

std::optional<QJsonObject> parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

std::optional<KeyCombo> KeymapCatalog::Action::defaultCombo() const
{
    return mac ? KeyCombo::fromText(*mac) : std::nullopt;
}

const KeymapCatalog::Action *KeymapCatalog::action(const QString &id) const
{
    for (const auto &a : actions)
        if (a.id == id)
            return &a;
    return nullptr;
}

std::optional<KeymapCatalog> KeymapCatalog::decode(const QByteArray &json)
{
    const auto root = parseObject(json);
    if (!root)
        return std::nullopt;
    KeymapCatalog raw;
    if (!readInt(*root, "version", raw.version))
        return std::nullopt;
    const QJsonValue sections = root->value(QLatin1String("sections"));
    const QJsonValue actions = root->value(QLatin1String("actions"));
    if (!sections.isArray() || !actions.isArray())
        return std::nullopt;
    for (const QJsonValue &v : sections.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        Section s;
        if (!readString(o, "id", s.id) || !readString(o, "title", s.title) || !readString(o, "note", s.note)
            || !readOptionalBool(o, "debugOnly", s.debugOnly))
            return std::nullopt;
        const QJsonValue apps = o.value(QLatin1String("apps"));
        if (!apps.isUndefined() && !apps.isNull()) {
            if (!apps.isArray())
                return std::nullopt;
            QStringList list;
            for (const QJsonValue &a : apps.toArray()) {
                if (!a.isString())
                    return std::nullopt;
                list << a.toString();
            }
            s.apps = list;
        }
        raw.sections.push_back(std::move(s));
    }
    for (const QJsonValue &v : actions.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        Action a;
        if (!readString(o, "id", a.id) || !readString(o, "title", a.title) || !readString(o, "section", a.section)
            || !readOptionalString(o, "mac", a.mac) || !readOptionalBool(o, "fixed", a.fixed))
            return std::nullopt;
        raw.actions.push_back(std::move(a));
    }

    // Keep what applies to this application: sections without "apps" or naming it, and the
    // actions of kept sections.
    KeymapCatalog out;
    out.version = raw.version;
    // Sections are filtered before actions because the actions are checked against the kept ones.
    // No list at all keeps the section, but an empty list names no application and drops it.
    for (auto &s : raw.sections)
        if (!s.apps || s.apps->contains(QStringLiteral("mac")))
            out.sections.push_back(std::move(s));
    for (auto &a : raw.actions) {
        // An action whose section id matches no kept section is dropped without an error, whether
        // that section was filtered out or never listed.
        const bool kept = std::any_of(out.sections.begin(), out.sections.end(),
                                      [&](const Section &s) { return s.id == a.section; });
        if (kept)
            out.actions.push_back(std::move(a));
    }
    return out;
}

const KeymapCatalog &KeymapCatalog::standard()
{
    // A function-local static: the lambda runs once, on the first call, even when several threads
    // arrive together. qFatal ends the process, so the dereference below has a value.
    static const KeymapCatalog catalog = [] {
        QFile file(QString::fromLatin1(resourcePath));
        std::optional<KeymapCatalog> decoded;
        if (file.open(QIODevice::ReadOnly))
            decoded = decode(file.readAll());
        if (!decoded)
            qFatal("Resources/Keymap/keymap.json is missing from the bundle");
        return *decoded;
    }();
    return catalog;
}

// ---- file ----------------------------------------------------------------------------------

std::optional<Keymap::File> Keymap::File::decode(const QByteArray &json)
{
    const auto root = parseObject(json);
    if (!root)
        return std::nullopt;
    File f;
    if (!readInt(*root, "v", f.v))
        return std::nullopt;
    const QJsonValue bindings = root->value(QLatin1String("bindings"));
    if (!bindings.isObject())
        return std::nullopt;
    const QJsonObject b = bindings.toObject();
    for (auto it = b.begin(); it != b.end(); ++it) {
        // A null is kept as an entry without a value. Leaving it out would bring the default
        // shortcut back after a restart.
        if (it.value().isNull())
            f.bindings.insert(it.key(), std::nullopt);
        else if (it.value().isString())
            f.bindings.insert(it.key(), it.value().toString());
        else
            return std::nullopt;
    }
    return f;
}

QByteArray Keymap::File::encode() const
{
    QJsonObject b;
    // The counterpart of decode: an entry without a value is written as null, not skipped.
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        b.insert(it.key(), it.value() ? QJsonValue(*it.value()) : QJsonValue(QJsonValue::Null));
    QJsonObject root;
    root.insert(QStringLiteral("bindings"), b);
    root.insert(QStringLiteral("v"), v);
    // QJsonObject keeps its keys sorted. A "/" only occurs inside strings, so escaping it here
    // keeps the JSON valid.
    QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Indented);
    out.replace("/", "\\/");
    return out;
}

// ---- keymap --------------------------------------------------------------------------------

Keymap::Keymap(KeymapCatalog catalog, QMap<QString, std::optional<KeyCombo>> changes)
    : m_catalog(std::move(catalog)), m_changes(std::move(changes))
{
    normalise();
}

// A text that does not parse gets no entry, so that action falls back to its default and the other
// bindings still load. It must not become an empty entry, which would take the shortcut away.
Keymap Keymap::fromBindings(KeymapCatalog catalog, const QMap<QString, std::optional<QString>> &bindings)
{
    QMap<QString, std::optional<KeyCombo>> changes;
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        if (!it.value()) {
            changes.insert(it.key(), std::nullopt);
        } else if (auto combo = KeyCombo::fromText(*it.value())) {
            changes.insert(it.key(), *combo);
        }
    }
    return Keymap(std::move(catalog), std::move(changes));
}

// Drops the entries that say nothing new, so that changes() and operator== see real differences
// only. With a default of "cmd+k", a change to "cmd+k" goes and an empty entry stays; with no
// default, the empty entry goes. Unknown and fixed actions lose their entries too.
void Keymap::normalise()
{
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        const KeymapCatalog::Action *a = m_catalog.action(it.key());
        bool keep = a && !a->isFixed();
        if (keep) {
            const auto def = a->defaultCombo();
            if (it.value() && def && *it.value() == *def)
                keep = false;
            if (!it.value() && !def)
                keep = false;
        }
        // Erasing gives the iterator to the next entry, which is why the loop header has no step
        // of its own.
        it = keep ? std::next(it) : m_changes.erase(it);
    }
}

std::optional<KeyCombo> Keymap::combo(const QString &id) const
{
    // The test is whether an entry exists, not whether it holds a combo: an empty entry answers
    // that there is no shortcut and must not fall through to the default.
    const auto it = m_changes.constFind(id);
    if (it != m_changes.constEnd())
        return it.value();
    if (const auto *a = m_catalog.action(id))
        return a->defaultCombo();
    return std::nullopt;
}

// Applies the rule of normalise() to a single entry: choosing the default combo, or nothing where
// there is no default, removes the entry instead of storing it. Unknown ids and fixed actions are
// ignored.
void Keymap::set(std::optional<KeyCombo> combo, const QString &id)
{
    const auto *a = m_catalog.action(id);
    if (!a || a->isFixed())
        return;
    const auto def = a->defaultCombo();
    if ((combo && def && *combo == *def) || (!combo && !def)) {
        m_changes.remove(id);
        return;
    }
    m_changes.insert(id, combo);
}

void Keymap::restore(const QString &id) { m_changes.remove(id); }

Keymap::File Keymap::file() const
{
    File f;
    f.v = 1;
    for (auto it = m_changes.begin(); it != m_changes.end(); ++it)
        f.bindings.insert(it.key(), it.value() ? std::optional<QString>(it.value()->text()) : std::nullopt);
    return f;
}

// Looks at the combos in force, defaults included, and gives the first hit in catalogue order.
// Uses matches() and not ==, so an action on the digits range with cmd is also found for cmd+3.
// The pointer refers into this keymap's own catalogue and is valid only as long as that is.
const KeymapCatalog::Action *Keymap::actionBoundTo(const KeyCombo &c, const QString &exceptId) const
{
    for (const auto &a : m_catalog.actions) {
        if (a.id == exceptId)
            continue;
        const auto bound = combo(a.id);
        if (bound && KeyCombo::matches(*bound, c))
            return &a;
    }
    return nullptr;
}

} // namespace quorvel
