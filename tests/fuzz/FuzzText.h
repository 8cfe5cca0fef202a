#pragma once

// What the text fuzz targets share: a check that stops the run where a result breaks its shape,
// and the two readings of the input bytes as text.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel::fuzz {

inline void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The bytes as UTF-8, then the same bytes as UTF-16, so that lone surrogates reach the reader too.
template<class Parse>
void eachReading(const uint8_t *data, size_t size, Parse parse)
{
    parse(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    parse(units);
}

} // namespace quorvel::fuzz
