#include "Features/Models/Model/LocaleDates.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace quorvel {

namespace {

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

} // namespace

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
    status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, m_icu->locale, status);
    if (U_FAILURE(status))
        return {};
    formatter.setTimeZone(*m_icu->zone);
    icu::DateFormatSymbols symbols(*formatter.getDateFormatSymbols());
    const icu::UnicodeString halves[2] = {icu::UnicodeString("am", -1, US_INV), icu::UnicodeString("pm", -1, US_INV)};
    symbols.setAmPmStrings(halves, 2);
    formatter.setDateFormatSymbols(symbols);
    icu::UnicodeString out;
    formatter.format(UDate(at.toMSecsSinceEpoch()), out);
    return fromIcu(out).replace(QChar(0x202F), QLatin1Char(' '));
}

} // namespace quorvel
