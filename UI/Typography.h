#pragma once

// The shared type scale, symbol sizes and animations. Sizes are logical pixels: a font of
// "13 points" is a 13-pixel font. Scalable fonts follow the effective appearance's text-size
// factor; the fixed one never does.

#include <QEasingCurve>
#include <QFont>
#include <QString>

#include <array>
#include <optional>

class QVariantAnimation;

namespace quorvel::ui {

// Loads the application's fonts (from the resources) into QFontDatabase. Safe to call more
// than once; loads once. Returns whether every font file loaded.
bool loadFonts();

// The text style a scalable font grows and shrinks with; `none` is a fixed size.
enum class TextStyle { largeTitle, title2, title3, body, subheadline, footnote, caption, caption2, none };

// A font asked for by its PostScript name.
struct FontSpec {
    const char *postScriptName;
    qreal size;
    TextStyle relativeTo;

    // The size after the text-size factor (the given size when fixed or at factor 1).
    qreal scaledSize(qreal textScale) const;
    QFont font(qreal textScale) const;
    QFont font() const; // at the current text-size factor
    operator QFont() const { return font(); }
};

// A font for one of the application's PostScript names at a pixel size; an unknown name
// gives the application's default family at that size.
QFont fontForPostScriptName(const QString &postScriptName, qreal pixelSize);

namespace Typography {

inline constexpr FontSpec display{"SpaceGrotesk-Bold", 26, TextStyle::largeTitle};
inline constexpr FontSpec title{"SpaceGrotesk-Bold", 15, TextStyle::title3};
inline constexpr FontSpec bodyStrong{"IBMPlexSans-SmBld", 13, TextStyle::body};
inline constexpr FontSpec body{"IBMPlexSans", 13, TextStyle::body};
inline constexpr FontSpec subheadline{"IBMPlexSans", 12, TextStyle::subheadline};
inline constexpr FontSpec bodyFixed{"IBMPlexSans", 13, TextStyle::none};
inline constexpr FontSpec footnote{"IBMPlexSans", 12, TextStyle::footnote};
inline constexpr FontSpec caption{"IBMPlexSans", 11, TextStyle::caption};
inline constexpr FontSpec captionStrong{"IBMPlexSans-SmBld", 11, TextStyle::caption};
inline constexpr FontSpec overline{"IBMPlexSans-SmBld", 10, TextStyle::caption2};
inline constexpr FontSpec mono{"JetBrainsMono-Regular", 11, TextStyle::caption};
inline constexpr FontSpec monoMedium{"JetBrainsMono-Regular", 12, TextStyle::footnote};
inline constexpr FontSpec monoLarge{"JetBrainsMono-Regular", 17, TextStyle::title2};

// Point size of a symbol icon.
enum class IconSize { tiny = 10, small = 13, regular = 17 };

inline constexpr std::array<IconSize, 3> allIconSizes{IconSize::tiny, IconSize::small,
                                                      IconSize::regular};

constexpr int rawValue(IconSize size) { return static_cast<int>(size); }
// Exactly 10, 13 or 17; anything else gives nothing.
std::optional<IconSize> iconSizeFromRaw(int raw);

} // namespace Typography

// ---- motion --------------------------------------------------------------------------------

// The one spring of the view kit: the position (0 at rest, 1 at the target) of a damped
// spring of the given damping fraction, at `progress` of its settling time. Reaches exactly 1
// at progress 1.
qreal springValue(qreal progress, qreal dampingFraction);
// Seconds a spring of this response (its undamped period) and damping takes to settle
// within 0.1 % of its target.
qreal springSettlingTime(qreal response, qreal dampingFraction);
// The spring as an easing curve over its settling time.
QEasingCurve springEasing(qreal dampingFraction);

struct AnimationSpec {
    enum class Kind { spring, easeOut };
    Kind kind;
    qreal seconds;          // response of a spring, duration of an ease-out
    qreal dampingFraction;  // springs only
    bool repeatsForever;    // restarts from the beginning on every cycle

    int durationMs() const;
    QEasingCurve easingCurve() const;
    int loopCount() const { return repeatsForever ? -1 : 1; }
    // Sets duration, easing and loop count of an animation.
    void configure(QVariantAnimation &animation) const;
};

namespace Motion {

inline constexpr AnimationSpec quick{AnimationSpec::Kind::spring, 0.2, 0.85, false};
inline constexpr AnimationSpec standard{AnimationSpec::Kind::spring, 0.25, 0.85, false};
inline constexpr AnimationSpec gentle{AnimationSpec::Kind::spring, 0.5, 0.85, false};
inline constexpr AnimationSpec fade{AnimationSpec::Kind::easeOut, 0.2, 0, false};
inline constexpr AnimationSpec pulse{AnimationSpec::Kind::easeOut, 1.4, 0, true};

} // namespace Motion

} // namespace quorvel::ui
