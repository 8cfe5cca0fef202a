#pragma once

// Readable text colours: the WCAG 2.0 luminance and contrast of packed 0xRRGGBB colours, the
// conversions to and from hue, saturation and lightness, and a darker shade of a text colour
// when its contrast on a background is below 5. Pure, allocation-free, any thread.

#include <cstdint>

namespace quorvel::ui::ReadableColor {

struct HSL {
    double hue = 0; // 0 to 1
    double saturation = 0;
    double lightness = 0;
};

double luminance(std::uint32_t rgb);
double contrast(std::uint32_t a, std::uint32_t b);
HSL hsl(std::uint32_t rgb);
std::uint32_t rgb(double hue, double saturation, double lightness);
std::uint32_t readable(std::uint32_t text, std::uint32_t background, std::uint32_t fallback);

} // namespace quorvel::ui::ReadableColor
