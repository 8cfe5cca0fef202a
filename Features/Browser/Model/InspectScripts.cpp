/*
 * Loads the two page scripts, wraps them into runnable texts with the pick's colours, and turns
 * the numbers of a picked element into a rectangle. The texts and the colour strings are kept
 * after their first use. The script builders take the loaded texts as arguments and do not check
 * them, so the caller looks at texts().available first.
 */
#include "Features/Browser/Model/InspectScripts.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace quorvel::InspectScripts {

namespace {

std::atomic<int> g_reads {0};

std::optional<QString> readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

const Texts &texts()
{
    static std::once_flag once;
    static Texts loaded;
    // Concurrent first callers wait until the load is done. A failed load is not tried again: the
    // texts stay unavailable for the life of the process.
    std::call_once(once, [] {
        ++g_reads;
        const QString folder = QStringLiteral(":/Inspect/");
        const auto pick = readText(folder + QStringLiteral("pick.js"));
        const auto framework = pick ? readText(folder + QStringLiteral("framework.js")) : std::nullopt;
        // Assigned as a whole and just when both reads succeeded, so a lone script is not exposed.
        if (pick && framework)
            loaded = Texts {true, *pick, *framework};
    });
    return loaded;
}

int reads()
{
    return g_reads;
}

Components components(const QColor &color)
{
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    // Clamps before scaling, as a colour may hold parts outside 0 to 1; a part of 0.5 gives 127.5
    // and rounds to 128.
    auto part = [](float c) { return c <= 0 ? 0 : int(std::lround(std::min(c, 1.0f) * 255.0)); };
    return {part(rgb.redF()), part(rgb.greenF()), part(rgb.blueF())};
}

QString hex(const Components &c)
{
    return QString::asprintf("#%02X%02X%02X", c.red, c.green, c.blue);
}

QString rgba(const Components &c, double alpha)
{
    // The shortest text that reads back as the same number; a whole number keeps ".0".
    QString a = QString::number(alpha, 'g', 17);
    // For 0.12, one digit gives "0.1", which differs, and two give "0.12", which is taken.
    // Seventeen digits are enough for any finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString shorter = QString::number(alpha, 'g', digits);
        if (shorter.toDouble() == alpha) {
            a = shorter;
            break;
        }
    }
    // An alpha of 1 becomes "1.0"; a text with an exponent is left as it is.
    if (!a.contains(QLatin1Char('.')) && !a.contains(QLatin1Char('e')))
        a += QStringLiteral(".0");
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red).arg(c.green).arg(c.blue).arg(a);
}

QString ink()
{
    static const QString value = hex(components(QColor(0xF0, 0xB3, 0x41)));
    return value;
}

QString wash()
{
    static const QString value = rgba(components(QColor(0xF0, 0xB3, 0x41)), 0.12);
    return value;
}

QString onInk()
{
    static const QString value = hex(components(QColor(0x0F, 0x11, 0x13)));
    return value;
}

QString inspectPickScript(const QString &inkText, const QString &washText, const QString &onInkText, const QString &pick)
{
    // The line feed keeps the call out of a comment that might end the pick text. With its return
    // and await, the result has to run as the body of an async function.
    return pick + QLatin1Char('\n') + QStringLiteral("return await window.__quorvelInspect.pick({ ink: \"") + inkText
        + QStringLiteral("\", wash: \"") + washText + QStringLiteral("\", onInk: \"") + onInkText + QStringLiteral("\" });");
}

QString frameworkProbeScript(const QString &framework)
{
    return framework
        + QStringLiteral("\nconst probe = window.__quorvelInspectFramework;\ndelete window.__quorvelInspectFramework;\n"
                         "return probe ? probe() : null;");
}

std::optional<QRect> elementFrame(const QJsonObject &dom)
{
    double v[6];
    const char *names[6] = {"x", "y", "width", "height", "viewWidth", "viewHeight"};
    for (int i = 0; i < 6; ++i) {
        const QJsonValue value = dom.value(QLatin1String(names[i]));
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        v[i] = value.toDouble();
    }
    const double left = std::max(v[0], 0.0);
    const double top = std::max(v[1], 0.0);
    const double right = std::min(v[0] + v[2], v[4]);
    const double bottom = std::min(v[1] + v[3], v[5]);
    // Tested before rounding, which would widen a sliver of 0.3 to a whole point. An element
    // outside the view gives a negative extent and ends here too.
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    const int x0 = int(std::floor(left));
    const int y0 = int(std::floor(top));
    // The far edges are rounded, not the sizes: a left of 10.6 and a right of 20.2 give 10 and 21,
    // a width of 11 that covers the element.
    return QRect(x0, y0, int(std::ceil(right)) - x0, int(std::ceil(bottom)) - y0);
}

} // namespace quorvel::InspectScripts
