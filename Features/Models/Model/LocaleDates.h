#pragma once

// Date pieces in the locale's own pattern for an ICU skeleton ("EEEE", "MMMd", "jmm"): Qt 6.4
// has no best pattern for a skeleton. Day halves are lower case and narrow no-break spaces
// plain ones.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <memory>

namespace quorvel {

class LocaleDates {
public:
    LocaleDates(const QTimeZone &zone, const QLocale &locale);
    ~LocaleDates();
    LocaleDates(const LocaleDates &) = delete;
    LocaleDates &operator=(const LocaleDates &) = delete;

    // Empty when ICU cannot make the pattern.
    QString format(const QDateTime &at, const char *skeleton) const;

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu;
};

// `at` relative to `now` in the person's locale, in the largest unit that reaches 1. Short:
// a number and an abbreviated unit ("5 min. ago"). Long: full unit names, and the locale's
// named words ("yesterday") where it has them.
enum class RelativeStyle { shortNumeric, longNamed };
QString relativeTime(const QDateTime &at, const QDateTime &now, RelativeStyle style);

} // namespace quorvel
