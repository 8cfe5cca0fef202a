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

} // namespace quorvel
