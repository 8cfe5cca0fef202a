/*
 * Decides whether a text colour stands out from a background and, if not, looks for a darker shade
 * of it. readable drives the rest: contrast compares two luminances, hsl splits the colour, and
 * rgb rebuilds each trial lightness so that contrast can judge it. No state is kept between calls.
 */
#include "UI/ReadableColor.h"

#include <algorithm>
#include <cmath>

namespace quorvel::ui::ReadableColor {

namespace {

constexpr double kMinimumContrast = 5.0;

double channel(std::uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF) / 255.0; }

double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double hueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::uint32_t byte(double c) { return std::uint32_t(std::clamp(std::round(c * 255), 0.0, 255.0)); }

} // namespace

double luminance(std::uint32_t rgb)
{
    return 0.2126 * linear(channel(rgb, 16)) + 0.7152 * linear(channel(rgb, 8)) + 0.0722 * linear(channel(rgb, 0));
}

double contrast(std::uint32_t a, std::uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

HSL hsl(std::uint32_t rgb)
{
    const double r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HSL out;
    out.lightness = (mx + mn) / 2;
    const double d = mx - mn;
    // For a grey the largest and smallest channels are equal, so hue and saturation stay 0 and
    // nothing is divided by zero.
    if (!(d > 0))
        return out;
    out.saturation = out.lightness > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // When red leads and blue exceeds green the quotient is negative, so a full turn is added:
    // 0xFF0080 gives -0.502 + 6 = 5.498, a hue of 0.916.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.hue = h / 6;
    return out;
}

std::uint32_t rgb(double hue, double saturation, double lightness)
{
    double r = lightness, g = lightness, b = lightness;
    if (saturation != 0) {
        const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        const double p = 2 * lightness - q;
        r = hueChannel(p, q, hue + 1.0 / 3);
        g = hueChannel(p, q, hue);
        b = hueChannel(p, q, hue - 1.0 / 3);
    }
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

std::uint32_t readable(std::uint32_t text, std::uint32_t background, std::uint32_t fallback)
{
    text &= 0xFFFFFF;
    background &= 0xFFFFFF;
    if (contrast(text, background) >= kMinimumContrast)
        return text;
    const HSL c = hsl(text);
    if (c.saturation < 0.2)
        return fallback & 0xFFFFFF;
    double low = 0, high = c.lightness;
    // The search starts with a lightness that failed as high, and low moves only to ones that
    // passed; 24 halvings leave a gap far smaller than one channel step.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (contrast(rgb(c.hue, c.saturation, mid), background) >= kMinimumContrast)
            low = mid;
        else
            high = mid;
    }
    return rgb(c.hue, c.saturation, low);
}

} // namespace quorvel::ui::ReadableColor
