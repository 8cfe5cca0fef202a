#pragma once

// The shared colours of every view. Adaptive colours carry a light and a dark value and are
// resolved against the effective appearance each time they are read, so a repaint after an
// appearance switch picks up the other values without any code of the views.

#include <QColor>
#include <QRgb>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvel::ui {

enum class ColorScheme { light, dark };

// A colour that changes with the appearance: 24-bit sRGB per side and an alpha per side.
struct AdaptiveColor {
    QRgb light;
    QRgb dark;
    qreal lightAlpha = 1.0;
    qreal darkAlpha = 1.0;

    // Light values only when the appearance best matches light; dark otherwise, and also
    // when it matches neither.
    QColor resolve(std::optional<ColorScheme> bestMatch) const;
    // Resolved against the application's effective appearance.
    QColor current() const;
    // The current colour with its alpha multiplied by `opacity`.
    QColor opacity(qreal opacity) const;
    operator QColor() const { return current(); }
};

// A colour that is the same in both appearances, opaque.
struct FixedColor {
    QRgb rgb;

    QColor color() const;
    QColor opacity(qreal opacity) const;
    QColor resolve(std::optional<ColorScheme>) const { return color(); }
    operator QColor() const { return color(); }
};

// Any colour a view may be given: a palette colour (resolved when painted, so it follows the
// appearance) or a plain colour, with an opacity applied.
class ThemedColor {
public:
    ThemedColor(const AdaptiveColor &c) : m_adaptive(c) {}
    ThemedColor(const FixedColor &c) : m_plain(c.color()) {}
    ThemedColor(const QColor &c) : m_plain(c) {}
    ThemedColor(Qt::GlobalColor c) : m_plain(c) {}

    ThemedColor opacity(qreal opacity) const
    {
        ThemedColor out = *this;
        out.m_opacity *= opacity;
        return out;
    }
    QColor resolve(std::optional<ColorScheme> bestMatch) const;
    QColor current() const;
    // The colour as words are drawn in it: a fixed status colour becomes its text tone
    // (Palette::goldText, ...), which reads on the light grounds too; any other stays.
    ThemedColor forWords() const;

    bool operator==(const ThemedColor &other) const;

private:
    std::optional<AdaptiveColor> m_adaptive;
    QColor m_plain;
    qreal m_opacity = 1.0;
};

namespace Palette {

inline constexpr AdaptiveColor background{0xF7F6F3, 0x0F1113};
inline constexpr AdaptiveColor surface{0xFFFFFF, 0x141719};
inline constexpr AdaptiveColor raised{0xFFFFFF, 0x181B1F};
inline constexpr AdaptiveColor sunken{0xEFEEEA, 0x1A1D21};
inline constexpr AdaptiveColor line{0xE6E4DF, 0x23272C};
inline constexpr AdaptiveColor well{0xE4E2DD, 0x1E2227};
inline constexpr AdaptiveColor lineStrong{0xD6D4CE, 0x2A2E34};
inline constexpr AdaptiveColor lineBold{0xBDBBB5, 0x3A3F46};
inline constexpr AdaptiveColor ink{0x16181B, 0xE8E6E1};
inline constexpr AdaptiveColor inkSecondary{0x4A5058, 0xA9AEB5};
// Every ink of words reads at 4.5:1 on the grounds it is drawn on (background, surface,
// raised, sunken) in both appearances; muted and faint text stay apart by a step.
inline constexpr AdaptiveColor inkMuted{0x5C626A, 0x8A9099};
inline constexpr AdaptiveColor inkFaint{0x656B73, 0x858B93};
inline constexpr AdaptiveColor inkDisabled{0xB4B8BD, 0x4A5058};
inline constexpr AdaptiveColor goldLine{0xE8CF94, 0x4A3A16};
inline constexpr AdaptiveColor goldWash{0xFBF1DA, 0x1F1A10};
inline constexpr AdaptiveColor blueWash{0xCFDFF7, 0x25344B};
inline constexpr AdaptiveColor menuBarIcon{0x8A9099, 0xFFFFFF, 1.0, 0.3};

// Words in a status colour: the fixed colour reads at 4.5:1 on the dark grounds only, so on the
// light ones words take a deeper tone of it (marks, fills and dots keep the fixed colour). The
// tones read at 4.5:1 on the selected row's wash (blueWash) too.
inline constexpr AdaptiveColor goldText{0x865700, 0xF0B341};
inline constexpr AdaptiveColor blueText{0x235DB8, 0x5B9CF6};
inline constexpr AdaptiveColor greenText{0x186E44, 0x4CC38A};
inline constexpr AdaptiveColor tealText{0x186C5E, 0x3DBFA8};
inline constexpr AdaptiveColor orangeText{0xA34227, 0xDE876B};
inline constexpr AdaptiveColor redText{0xB23034, 0xE97E81};

inline constexpr FixedColor gold{0xF0B341};
inline constexpr FixedColor blue{0x5B9CF6};
inline constexpr FixedColor green{0x4CC38A};
inline constexpr FixedColor teal{0x3DBFA8};
inline constexpr FixedColor orange{0xD97757};
inline constexpr FixedColor red{0xE5676B};
inline constexpr FixedColor white{0xFFFFFF};
inline constexpr FixedColor nearBlack{0x0F1113};
inline constexpr FixedColor black{0x000000};

} // namespace Palette

// The colours a paired computer's tile can wear. The ink enumeration itself belongs to the
// computers feature, which sits above the view kit; it asks here by case index (teal, clay,
// violet, sand, rose, slate) or by raw name. Teal and clay are values of their own even
// though they equal Palette::teal and Palette::orange.
namespace ComputerInkColors {

inline constexpr FixedColor teal{0x3DBFA8};
inline constexpr FixedColor clay{0xD97757};
inline constexpr FixedColor violet{0xA493F0};
inline constexpr FixedColor sand{0xC9B78F};
inline constexpr FixedColor rose{0xE08AA8};
inline constexpr FixedColor slate{0xA9AEB5};

// Index in case order; out of range gives nothing.
std::optional<FixedColor> byIndex(int caseIndex);
// Raw name ("teal", "clay", ...), exact; unknown gives nothing.
std::optional<FixedColor> byName(QStringView rawName);

} // namespace ComputerInkColors

} // namespace quorvel::ui
