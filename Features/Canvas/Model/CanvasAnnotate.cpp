/*
 * Turns loosely typed JSON into marks and the elements they point at, and maps tools and inks to
 * and from their names. marksFrom checks the array, then hands its items to Mark::fromJson, which
 * calls Element::fromJson for the nested element. Missing identity fields reject a value, while a
 * wrong type elsewhere is replaced by a default. The functions keep no state and report failure
 * through an empty result.
 */
#include "Features/Canvas/Model/CanvasAnnotate.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quorvel::CanvasAnnotate {

namespace {

// The whole part of a number, toward zero, kept inside the range of int.
int wholePart(const QJsonValue &v, int fallback)
{
    // A number sent as a string, such as "12", is not converted and gives the fallback.
    if (!v.isDouble())
        return fallback;
    const double d = std::trunc(v.toDouble());
    // NaN passes through clamp unchanged, and converting it to int is undefined, so it has to
    // leave here.
    if (std::isnan(d))
        return fallback;
    // Clamping comes before the cast because an out-of-range double has no defined int value: 3.9
    // gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QString stringOr(const QJsonValue &v, const QString &fallback)
{
    // An empty string counts as present and is kept; the fallback covers a missing key or another
    // type.
    return v.isString() ? v.toString() : fallback;
}

} // namespace

QString rawValue(Tool tool)
{
    switch (tool) {
    case Tool::hand: return QStringLiteral("hand");
    case Tool::pen: return QStringLiteral("pen");
    case Tool::note: return QStringLiteral("note");
    case Tool::comment: return QStringLiteral("comment");
    }
    return {};
}

QString rawValue(Ink ink)
{
    switch (ink) {
    case Ink::red: return QStringLiteral("red");
    case Ink::yellow: return QStringLiteral("yellow");
    case Ink::blue: return QStringLiteral("blue");
    case Ink::green: return QStringLiteral("green");
    }
    return {};
}

std::optional<Tool> toolNamed(const QString &raw)
{
    // Searching through rawValue keeps both directions in step, but a new tool must also join
    // allTools to be found. The match is exact, so "Pen" gives nothing.
    for (Tool t : allTools)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

std::optional<Ink> inkNamed(const QString &raw)
{
    for (Ink i : allInks)
        if (rawValue(i) == raw)
            return i;
    return std::nullopt;
}

std::optional<Element> Element::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    if (!o.value(QLatin1String("tag")).isString())
        return std::nullopt;
    Element e;
    e.tag = o.value(QLatin1String("tag")).toString();
    e.selector = stringOr(o.value(QLatin1String("selector")), e.tag);
    e.width = wholePart(o.value(QLatin1String("width")), 0);
    e.height = wholePart(o.value(QLatin1String("height")), 0);
    e.text = stringOr(o.value(QLatin1String("text")), QString());
    // The list is taken whole or not at all: one item that is no string leaves attributes empty,
    // not cut short.
    if (const QJsonValue a = o.value(QLatin1String("attributes")); a.isArray()) {
        std::vector<QString> all;
        bool strings = true;
        for (const QJsonValue &item : a.toArray()) {
            if (!item.isString()) {
                strings = false;
                break;
            }
            all.push_back(item.toString());
        }
        if (strings)
            e.attributes = std::move(all);
    }
    e.classes = stringOr(o.value(QLatin1String("classes")), QString());
    return e;
}

std::optional<Mark> Mark::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const QJsonValue id = o.value(QLatin1String("id")), kind = o.value(QLatin1String("kind")), file = o.value(QLatin1String("file"));
    if (!id.isString() || !kind.isString() || !file.isString())
        return std::nullopt;
    Mark m;
    const QString k = kind.toString();
    if (k == QLatin1String("ink"))
        m.kind = Kind::ink;
    else if (k == QLatin1String("note"))
        m.kind = Kind::note;
    else if (k == QLatin1String("comment"))
        m.kind = Kind::comment;
    else
        return std::nullopt;
    m.id = id.toString();
    m.file = file.toString();
    m.board = stringOr(o.value(QLatin1String("board")), m.file);
    // An absent or unknown colour does not reject the mark; it becomes red.
    m.color = inkNamed(stringOr(o.value(QLatin1String("color")), QString())).value_or(Ink::red);
    m.text = stringOr(o.value(QLatin1String("text")), QString());
    m.number = wholePart(o.value(QLatin1String("n")), 0);
    m.x = wholePart(o.value(QLatin1String("x")), 0);
    m.y = wholePart(o.value(QLatin1String("y")), 0);
    // A missing or unreadable element leaves this empty and the mark still counts, placed by x and
    // y.
    m.element = Element::fromJson(o.value(QLatin1String("element")));
    return m;
}

std::vector<Mark> marksFrom(const QJsonValue &json)
{
    if (!json.isArray())
        return {};
    const QJsonArray all = json.toArray();
    // One item that is no object empties the whole result, whereas an object that fails to read is
    // dropped alone below. A good mark followed by {} gives one mark; followed by 5 it gives none.
    for (const QJsonValue &item : all)
        if (!item.isObject())
            return {};
    std::vector<Mark> out;
    for (const QJsonValue &item : all)
        if (auto m = Mark::fromJson(item))
            out.push_back(std::move(*m));
    return out;
}

} // namespace quorvel::CanvasAnnotate
