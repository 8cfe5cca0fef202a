/*
 * Turns the loosely typed JSON of a picked page element into a plain value, and that value into a
 * text block for a prompt. Reading replaces most missing or mistyped fields by empty defaults, and
 * writing then leaves out the optional lines that have nothing to say. Text that came from the
 * page is altered on its way into the block, so that it does not disturb the block's own markers.
 */
#include "Features/Composer/Model/PendingAttachment.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace quorvel {

namespace {

QString stringAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Fractions are cut toward zero, so 12.9 becomes 12. The range is checked before the cast because
// converting an out-of-range double to int is undefined behaviour; such values, like missing ones,
// give 0.
int intAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        return 0;
    return int(d);
}

// An array that holds anything but strings counts as missing as a whole.
QStringList stringsAt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            return {};
        out << e.toString();
    }
    return out;
}

// Keeps a present but empty string apart from a missing one. An empty "board" therefore still
// counts as a board and selects the board form of the opening tag.
std::optional<QString> presentString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Treats empty as missing, so that no empty parentheses for the framework and no bare "source:"
// line get written.
std::optional<QString> nonEmptyString(const QJsonObject &o, const char *key)
{
    auto s = presentString(o, key);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

// Meant for attribute values in the opening tag, where a double quote would end the value and '>'
// would look like the tag's end. Both become similar-looking characters, so the text stays
// readable but is not reversible.
QString quoted(QString s)
{
    s.replace(QLatin1Char('"'), QLatin1Char('\''));
    s.replace(QLatin1Char('>'), QChar(0x203A));
    return s;
}

} // namespace

std::optional<PickedElement> PickedElement::read(const QJsonValue &dom, const QJsonValue &framework)
{
    if (!dom.isObject())
        return std::nullopt;
    const QJsonObject o = dom.toObject();
    // An empty tag string still passes; only a missing or non-string one rejects the element. Bad
    // framework data never does, it just leaves those fields unset.
    if (!o.value(QLatin1String("tag")).isString())
        return std::nullopt;
    PickedElement e;
    e.tag = stringAt(o, "tag");
    e.selector = stringAt(o, "selector");
    e.page = stringAt(o, "page");
    e.text = stringAt(o, "text");
    e.classes = stringAt(o, "classes");
    e.html = stringAt(o, "html");
    e.viewWidth = intAt(o, "viewWidth");
    e.width = intAt(o, "width");
    e.height = intAt(o, "height");
    e.attributes = stringsAt(o, "attributes");
    e.styles = stringsAt(o, "styles");
    e.board = presentString(o, "board");
    e.boardFile = presentString(o, "boardFile");
    if (framework.isObject()) {
        const QJsonObject f = framework.toObject();
        e.framework = nonEmptyString(f, "framework");
        e.components = stringsAt(f, "components");
        e.source = nonEmptyString(f, "source");
    }
    return e;
}

QString PickedElement::name() const
{
    // Components run from the innermost outward, the element's own one first, which is why the
    // first is used here and the later ones follow "in" in the prompt block.
    if (!components.isEmpty())
        return components.first();
    for (const QString &a : attributes) {
        // Cuts the four characters of id=" and the closing quote: id="save" has 9 characters, so 4
        // are taken from position 4, and a button is named "button#save".
        if (a.startsWith(QLatin1String("id=\"")))
            return tag + QLatin1Char('#') + a.mid(4, a.size() - 5);
    }
    const QStringList classList = classes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!classList.isEmpty())
        return tag + QLatin1Char('.') + classList.first();
    return tag;
}

namespace {

// What the page wrote cannot end the block early nor pass for its screenshot line: a closing
// tag is written with its slash escaped, and "screenshot:" gets a backslash before the colon
// (a prompt sent on one line keeps no line starts to tell them apart).
QString blockSafe(QString value)
{
    value.replace(QStringLiteral("</picked-element>"), QStringLiteral("<\\/picked-element>"));
    value.replace(QStringLiteral("screenshot:"), QStringLiteral("screenshot\\:"));
    return value;
}

QStringList blockSafe(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << blockSafe(v);
    return out;
}

} // namespace

QString PickedElement::promptText(const std::optional<QString> &screenshot) const
{
    QStringList lines;
    QString open = QStringLiteral("<picked-element name=\"") + quoted(name());
    // A board element is located by its board alone; page and viewport width are written only for
    // ordinary pages.
    if (board)
        open += QStringLiteral("\" board=\"") + quoted(*board) + QStringLiteral("\">");
    else
        open += QStringLiteral("\" page=\"") + quoted(page) + QStringLiteral("\" viewport=\"") + QString::number(viewWidth) + QStringLiteral("px\">");
    lines << open;
    if (!components.isEmpty()) {
        QString line = QStringLiteral("component: <") + blockSafe(components.first()) + QLatin1Char('>');
        // At most three enclosing components are named. With A, B, C, D, E and the framework React
        // the line reads "component: <A> in B › C › D (React)".
        const QStringList outer = blockSafe(components.mid(1, 3));
        if (!outer.isEmpty())
            line += QStringLiteral(" in ") + outer.join(QStringLiteral(" \u203A "));
        if (framework)
            line += QStringLiteral(" (") + blockSafe(*framework) + QLatin1Char(')');
        lines << line;
    }
    if (source)
        lines << QStringLiteral("source: ") + blockSafe(*source);
    lines << QStringLiteral("selector: ") + blockSafe(selector) + QStringLiteral(" \u00B7 ") + QString::number(width) + QChar(0x00D7) + QString::number(height);
    if (!text.isEmpty())
        lines << QStringLiteral("text: \"") + blockSafe(text) + QLatin1Char('"');
    if (!attributes.isEmpty())
        lines << QStringLiteral("attributes: ") + blockSafe(attributes).join(QLatin1Char(' '));
    if (!styles.isEmpty())
        lines << QStringLiteral("style: ") + blockSafe(styles).join(QStringLiteral("; "));
    if (!html.isEmpty())
        lines << QStringLiteral("html: ") + blockSafe(html);
    // The path comes from the caller, not from the page, so it is written unchanged; this is the
    // genuine line the escaping above keeps distinct.
    if (screenshot)
        lines << QStringLiteral("screenshot: ") + *screenshot;
    lines << QStringLiteral("</picked-element>");
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorvel
