/*
 * Turns the palette's stored values into QColors for painting. A themed colour holds either an
 * adaptive pair or a plain colour; reading it asks for the effective appearance, picks the side
 * and then applies the opacity. Nothing resolved is cached, so a colour kept by a view stays
 * current, while a QColor taken from it does not. The tile inks are a separate fixed table, looked
 * up by index or name.
 */
#include "UI/Palette.h"

#include <utility>

#include "UI/Appearance.h"

#include <array>

namespace quorvel::ui {

namespace {

// The top byte of the packed value is ignored; transparency comes from the alpha argument alone.
QColor fromRgb(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

QColor AdaptiveColor::resolve(std::optional<ColorScheme> bestMatch) const
{
    if (bestMatch == ColorScheme::light)
        return fromRgb(light, lightAlpha);
    return fromRgb(dark, darkAlpha);
}

QColor AdaptiveColor::current() const
{
    return resolve(EffectiveAppearance::current());
}

QColor AdaptiveColor::opacity(qreal opacity) const
{
    QColor c = current();
    // Multiplies instead of replacing: a side with alpha 0.3 at opacity 0.5 ends at 0.15.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor FixedColor::color() const
{
    return fromRgb(rgb, 1.0);
}

QColor FixedColor::opacity(qreal opacity) const
{
    return fromRgb(rgb, opacity);
}

QColor ThemedColor::resolve(std::optional<ColorScheme> bestMatch) const
{
    QColor c = m_adaptive ? m_adaptive->resolve(bestMatch) : m_plain;
    c.setAlphaF(float(c.alphaF() * m_opacity));
    return c;
}

QColor ThemedColor::current() const
{
    return resolve(EffectiveAppearance::current());
}

ThemedColor ThemedColor::forWords() const
{
    if (m_adaptive)
        return *this;
    // QColor::rgb() sets the top byte to 0xFF, while the palette constants leave it zero; without
    // the mask no pair would match. The match is by value, so a plain colour equal to a status
    // colour is replaced too.
    const QRgb rgb = m_plain.rgb() & 0xFFFFFF;
    for (const auto &[mark, words] : {std::pair {Palette::gold, Palette::goldText}, std::pair {Palette::blue, Palette::blueText},
                                      std::pair {Palette::green, Palette::greenText}, std::pair {Palette::teal, Palette::tealText},
                                      std::pair {Palette::orange, Palette::orangeText}, std::pair {Palette::red, Palette::redText}})
        if (mark.rgb == rgb) {
            ThemedColor out(words);
            // The plain colour's own alpha would be lost with the swap, so it is folded into the
            // opacity: alpha 0.5 at opacity 0.8 gives 0.4.
            out.m_opacity = m_opacity * m_plain.alphaF();
            return out;
        }
    return *this;
}

bool ThemedColor::operator==(const ThemedColor &other) const
{
    // Compares the stored parts, not the resolved colour, so the answer does not change with the
    // appearance. The values are dereferenced only once both sides are known to hold one.
    const bool sameAdaptive = m_adaptive.has_value() == other.m_adaptive.has_value()
        && (!m_adaptive
            || (m_adaptive->light == other.m_adaptive->light
                && m_adaptive->dark == other.m_adaptive->dark
                && m_adaptive->lightAlpha == other.m_adaptive->lightAlpha
                && m_adaptive->darkAlpha == other.m_adaptive->darkAlpha));
    return sameAdaptive && m_plain == other.m_plain && m_opacity == other.m_opacity;
}

namespace ComputerInkColors {

namespace {
struct Named {
    const char *name;
    FixedColor color;
};
// The order is what callers' indices refer to: 1 is clay, 5 is slate. Moving an entry changes the
// colour an index gives.
constexpr std::array<Named, 6> kInks{{
    {"teal", teal}, {"clay", clay}, {"violet", violet},
    {"sand", sand}, {"rose", rose}, {"slate", slate},
}};
} // namespace

std::optional<FixedColor> byIndex(int caseIndex)
{
    if (caseIndex < 0 || caseIndex >= int(kInks.size()))
        return std::nullopt;
    return kInks[size_t(caseIndex)].color;
}

std::optional<FixedColor> byName(QStringView rawName)
{
    // The comparison is case-sensitive, so "Teal" finds nothing.
    for (const Named &ink : kInks) {
        if (rawName == QLatin1StringView(ink.name))
            return ink.color;
    }
    return std::nullopt;
}

} // namespace ComputerInkColors

} // namespace quorvel::ui
