/*
 * Builds Qt fonts and easing curves from the header's specs. A font spec is scaled first, then its
 * PostScript name is looked up in a fixed table for family and weight. A spring is a closed-form
 * function of time whose settling time is stretched over progress 0 to 1, so curve and duration
 * are worked out apart but clamp the damping alike. The dampings in use sit in process-wide slots,
 * claimed under a mutex and never given back.
 */
#include "UI/Typography.h"

#include "UI/Appearance.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QPointF>
#include <QVariantAnimation>

#include <array>
#include <cmath>

namespace quorvel::ui {

// ---- fonts ---------------------------------------------------------------------------------

namespace {

struct FaceName {
    const char *postScriptName;
    const char *family;
    QFont::Weight weight;
};

// The families and weights the font files register under.
constexpr std::array<FaceName, 4> kFaces{{
    {"SpaceGrotesk-Bold", "Space Grotesk", QFont::Bold},
    {"IBMPlexSans", "IBM Plex Sans", QFont::Normal},
    {"IBMPlexSans-SmBld", "IBM Plex Sans", QFont::DemiBold},
    {"JetBrainsMono-Regular", "JetBrains Mono", QFont::Normal},
}};

} // namespace

bool loadFonts()
{
    // Held while the files load, so a second caller waits for the result. A failure is remembered
    // too and not tried again.
    static QMutex mutex;
    static std::optional<bool> loaded;
    QMutexLocker lock(&mutex);
    if (loaded)
        return *loaded;
    const QDir dir(QStringLiteral(":/Fonts"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // An empty font directory counts as a failure.
    bool all = !files.isEmpty();
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0) {
            qWarning("Could not load the font %s", qPrintable(file));
            all = false;
        }
    }
    loaded = all;
    return all;
}

QFont fontForPostScriptName(const QString &postScriptName, qreal pixelSize)
{
    QFont font;
    for (const FaceName &face : kFaces) {
        if (postScriptName == QLatin1StringView(face.postScriptName)) {
            font.setFamilies({QString::fromLatin1(face.family)});
            font.setWeight(face.weight);
            break;
        }
    }
    font.setStyle(QFont::StyleNormal);
    // Qt refuses pixel sizes of zero or less, hence the floor of 1. Rounding comes after scaling:
    // 11 at factor 1.25 is 13.75, so 14.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

qreal FontSpec::scaledSize(qreal textScale) const
{
    if (relativeTo == TextStyle::none)
        return size;
    return size * textScale;
}

QFont FontSpec::font(qreal textScale) const
{
    return fontForPostScriptName(QString::fromLatin1(postScriptName), scaledSize(textScale));
}

QFont FontSpec::font() const
{
    // The factor is read at this call; a QFont already handed out does not follow later changes.
    return font(EffectiveAppearance::currentTextScale());
}

namespace Typography {

std::optional<IconSize> iconSizeFromRaw(int raw)
{
    // A new size must also join allIconSizes, or its raw value gives nothing here.
    for (IconSize size : allIconSizes) {
        if (rawValue(size) == raw)
            return size;
    }
    return std::nullopt;
}

} // namespace Typography

// ---- motion --------------------------------------------------------------------------------

namespace {

// The spring's envelope has fallen to this fraction of the distance when it counts as settled.
constexpr double kSettleFraction = 0.001;

// Position of a unit spring (natural angular frequency 1) at time t, from 0 towards 1.
double unitSpring(double t, double zeta)
{
    // Three cases, because the first formula divides by wd and the last by r2 - r1, and both are
    // zero at a damping of exactly 1.
    if (zeta < 1.0) {
        const double wd = std::sqrt(1.0 - zeta * zeta);
        return 1.0 - std::exp(-zeta * t) * (std::cos(wd * t) + zeta / wd * std::sin(wd * t));
    }
    if (zeta == 1.0)
        return 1.0 - std::exp(-t) * (1.0 + t);
    const double s = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -zeta + s; // slow root
    const double r2 = -zeta - s;
    return 1.0 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

// Settling time of the unit spring: when its slowest decaying term is below the threshold.
double unitSettlingTime(double zeta)
{
    // For damping 0.85 this gives ln(1000) / 0.85, about 8.13. Above 1 the slow root decides:
    // damping 2 decays at about 0.27.
    const double rate = zeta <= 1.0 ? zeta : zeta - std::sqrt(zeta * zeta - 1.0);
    return std::log(1.0 / kSettleFraction) / rate;
}

double clampDamping(double zeta)
{
    // Zero would make the settling time infinite, and a NaN, equal to nothing, would claim a new
    // slot at every call.
    if (!std::isfinite(zeta) || zeta <= 0.01)
        return 0.01;
    return std::min(zeta, 10.0);
}

// QEasingCurve takes a plain function pointer, so each distinct damping gets a slot.
constexpr int kSpringSlots = 8;
// An entry is written before any curve using it is handed out and then stays unchanged; springSlot
// reads it without the mutex.
std::array<double, kSpringSlots> g_slotDamping{};
int g_slotsUsed = 0;
QMutex g_slotMutex;

// The slot number is part of the function's type, so a plain pointer still finds its damping.
template <int Slot>
qreal springSlot(qreal progress)
{
    return springValue(progress, g_slotDamping[Slot]);
}

template <int... Slots>
constexpr std::array<QEasingCurve::EasingFunction, kSpringSlots>
slotFunctions(std::integer_sequence<int, Slots...>)
{
    return {&springSlot<Slots>...};
}

constexpr auto kSlotFunctions = slotFunctions(std::make_integer_sequence<int, kSpringSlots>());

} // namespace

qreal springValue(qreal progress, qreal dampingFraction)
{
    if (progress <= 0)
        return 0;
    // The formula only approaches 1, so the end is pinned.
    if (progress >= 1)
        return 1;
    const double zeta = clampDamping(dampingFraction);
    return unitSpring(progress * unitSettlingTime(zeta), zeta);
}

qreal springSettlingTime(qreal response, qreal dampingFraction)
{
    const double omega = 2.0 * M_PI / std::max(response, 1e-6);
    return unitSettlingTime(clampDamping(dampingFraction)) / omega;
}

QEasingCurve springEasing(qreal dampingFraction)
{
    const double zeta = clampDamping(dampingFraction);
    QMutexLocker lock(&g_slotMutex);
    int slot = -1;
    for (int i = 0; i < g_slotsUsed; ++i) {
        if (g_slotDamping[size_t(i)] == zeta)
            slot = i;
    }
    if (slot < 0 && g_slotsUsed < kSpringSlots) {
        slot = g_slotsUsed++;
        g_slotDamping[size_t(slot)] = zeta;
    }
    if (slot < 0) {
        // Out of slots: the nearest damping already in use.
        slot = 0;
        // The strict comparison keeps the lower slot on a tie. The duration still follows the
        // damping asked for.
        for (int i = 1; i < g_slotsUsed; ++i) {
            if (std::abs(g_slotDamping[size_t(i)] - zeta) < std::abs(g_slotDamping[size_t(slot)] - zeta))
                slot = i;
        }
    }
    QEasingCurve curve;
    curve.setCustomType(kSlotFunctions[size_t(slot)]);
    return curve;
}

int AnimationSpec::durationMs() const
{
    // For a spring, seconds is the response, not the duration: 0.25 at damping 0.85 settles in
    // about 323 ms.
    const double s = kind == Kind::spring ? springSettlingTime(seconds, dampingFraction) : seconds;
    return int(std::lround(s * 1000.0));
}

QEasingCurve AnimationSpec::easingCurve() const
{
    if (kind == Kind::spring)
        return springEasing(dampingFraction);
    // The standard ease-out curve: cubic Bézier (0, 0) (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Two control points, then the end point; the start at (0, 0) is implied.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

void AnimationSpec::configure(QVariantAnimation &animation) const
{
    animation.setDuration(durationMs());
    animation.setEasingCurve(easingCurve());
    animation.setLoopCount(loopCount());
}

} // namespace quorvel::ui
