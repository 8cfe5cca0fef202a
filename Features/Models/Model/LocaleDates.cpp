/*
 * Turns instants into text through ICU, either as date pieces for a skeleton or as a distance from
 * now. LocaleDates builds its locale, zone and pattern generator once, and format() reuses them
 * for each piece. relativeTime() stands apart: it takes the application's default locale and
 * builds its formatter on each call. ICU reports failure through a status value, and both paths
 * answer it with an empty string.
 */
#include "Features/Models/Model/LocaleDates.h"

#include <cmath>

#include <unicode/dtfmtsym.h>
#include <unicode/reldatefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace quorvel {

namespace {

QString fromIcu(const icu::UnicodeString &s)
{
    // Both sides hold UTF-16, so the units are copied as they are. The explicit length matters
    // because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

} // namespace

// Keeps the ICU types out of the header. The constructor fills it as an aggregate, so the order of
// the fields must match the order of its initialisers.
struct LocaleDates::Icu {
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::DateTimePatternGenerator> generator;
};

LocaleDates::LocaleDates(const QTimeZone &zone, const QLocale &locale)
    : m_icu(new Icu {icu::Locale(locale.name().toLatin1().constData()),
          std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(zone.id())))), nullptr})
{
    UErrorCode status = U_ZERO_ERROR;
    m_icu->generator.reset(icu::DateTimePatternGenerator::createInstance(m_icu->locale, status));
    // Without a generator format() still works: it then uses the skeleton itself as the pattern.
    if (U_FAILURE(status))
        m_icu->generator.reset();
}

LocaleDates::~LocaleDates() = default;

QString LocaleDates::format(const QDateTime &at, const char *skeleton) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = m_icu->generator ? m_icu->generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status)
                                                  : icu::UnicodeString(skeleton, -1, US_INV);
    if (U_FAILURE(status))
        return {};
    // ICU calls do nothing when handed a failed status, so each stage starts from a clean one.
    status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, m_icu->locale, status);
    if (U_FAILURE(status))
        return {};
    // This overload copies the zone, so m_icu keeps its own for the next call.
    formatter.setTimeZone(*m_icu->zone);
    // The formatter hands out its symbols as const, so a copy is changed and then set back.
    icu::DateFormatSymbols symbols(*formatter.getDateFormatSymbols());
    const icu::UnicodeString halves[2] = {icu::UnicodeString("am", -1, US_INV), icu::UnicodeString("pm", -1, US_INV)};
    symbols.setAmPmStrings(halves, 2);
    formatter.setDateFormatSymbols(symbols);
    icu::UnicodeString out;
    formatter.format(UDate(at.toMSecsSinceEpoch()), out);
    return fromIcu(out).replace(QChar(0x202F), QLatin1Char(' '));
}

QString relativeTime(const QDateTime &at, const QDateTime &now, RelativeStyle style)
{
    using namespace icu;
    UErrorCode status = U_ZERO_ERROR;
    // The C and POSIX locales name no language: ICU would read its root data, whose plural
    // rules know no "one" ("1 minutes ago"); the application's own words are English.
    const QLocale chosen;
    const QString name = chosen.language() == QLocale::C ? QStringLiteral("en_US") : chosen.name();
    const Locale locale(name.toUtf8().constData());
    const bool longNamed = style == RelativeStyle::longNamed;
    RelativeDateTimeFormatter formatter(locale, nullptr, longNamed ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
                                        UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    // Negative seconds are in the past; the unit is the largest that reaches 1.
    const double seconds = double(now.msecsTo(at)) / 1000.0;
    const double magnitude = std::fabs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double value = seconds;
    // The tests run from the largest unit down, with a month taken as 30 days and a year as 365.
    // So 45 days is 1.5 months, shown as 1, and 360 days is still 12 months.
    if (magnitude >= 365.0 * 86400) { unit = UDAT_REL_UNIT_YEAR; value = seconds / (365.0 * 86400); }
    else if (magnitude >= 30.0 * 86400) { unit = UDAT_REL_UNIT_MONTH; value = seconds / (30.0 * 86400); }
    else if (magnitude >= 7.0 * 86400) { unit = UDAT_REL_UNIT_WEEK; value = seconds / (7.0 * 86400); }
    else if (magnitude >= 86400) { unit = UDAT_REL_UNIT_DAY; value = seconds / 86400; }
    else if (magnitude >= 3600) { unit = UDAT_REL_UNIT_HOUR; value = seconds / 3600; }
    else if (magnitude >= 60) { unit = UDAT_REL_UNIT_MINUTE; value = seconds / 60; }
    // Cutting toward zero never claims more time than has passed. Less than a second ends as zero
    // seconds.
    value = std::trunc(value);
    UnicodeString out;
    // format() may pick a named word, such as "yesterday" for -1 day in English, while
    // formatNumeric() keeps the number.
    if (longNamed)
        formatter.format(value, unit, out, status);
    else
        formatter.formatNumeric(value, unit, out, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace quorvel
