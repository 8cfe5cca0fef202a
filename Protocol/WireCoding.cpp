#include "Protocol/WireCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVEL_BASE64_AVX2 1
#endif

namespace quorvel::wire {

static std::string describe(const QString &path, const QString &description)
{
    return (path.isEmpty() ? description : path + QStringLiteral(": ") + description).toStdString();
}

DecodeError::DecodeError(DecodeErrorKind kind, QString codingPath, QString description)
    : m_kind(kind), m_path(std::move(codingPath)), m_description(std::move(description)),
      m_what(describe(m_path, m_description))
{
}

EncodeError::EncodeError(QString description)
    : m_description(std::move(description)), m_what(m_description.toStdString())
{
}

QString Path::toString() const
{
    std::vector<const Path *> chain;
    for (const Path *p = this; p; p = p->m_parent)
        chain.push_back(p);
    QString out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path *p = *it;
        QString part;
        if (p->m_ownedKey)
            part = *p->m_ownedKey;
        else if (!p->m_key.isEmpty())
            part = p->m_key.toString();
        else if (p->m_index >= 0)
            part = QString::number(p->m_index);
        else
            continue;
        if (!out.isEmpty())
            out += QLatin1Char('.');
        out += part;
    }
    return out;
}

void Path::fail(DecodeErrorKind kind, const QString &description) const
{
    throw DecodeError(kind, toString(), description);
}

QString jsonKindName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

[[noreturn]] static void mismatch(const Path &p, const char *expected, const QJsonValue &v)
{
    p.fail(DecodeErrorKind::typeMismatch,
           QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1StringView(expected), jsonKindName(v)));
}

// ---- dates ---------------------------------------------------------------------------------

namespace {

struct Cursor {
    QStringView s;
    qsizetype i = 0;
    bool digits(int count, int &out)
    {
        if (i + count > s.size())
            return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = s[i + k];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        i += count;
        out = v;
        return true;
    }
    bool take(char c)
    {
        if (i < s.size() && s[i] == QLatin1Char(c)) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd() const { return i == s.size(); }
};

} // namespace

std::optional<QDateTime> parseDate(QStringView text)
{
    Cursor c {text};
    int year, month, day, hour, minute, second;
    if (!c.digits(4, year) || !c.take('-') || !c.digits(2, month) || !c.take('-') || !c.digits(2, day))
        return std::nullopt;
    if (!c.take('T'))
        return std::nullopt;
    if (!c.digits(2, hour) || !c.take(':') || !c.digits(2, minute) || !c.take(':') || !c.digits(2, second))
        return std::nullopt;
    int millis = 0;
    if (c.take('.')) {
        // Up to nine fractional digits; beyond milliseconds they are dropped.
        int count = 0;
        int frac = 0;
        while (c.i < text.size() && text[c.i].isDigit() && text[c.i].unicode() < 128) {
            if (count < 3)
                frac = frac * 10 + (text[c.i].unicode() - '0');
            ++count;
            ++c.i;
        }
        if (count == 0 || count > 9)
            return std::nullopt;
        for (int k = count; k < 3; ++k)
            frac *= 10;
        millis = frac;
    }
    int offsetSeconds = 0;
    if (c.take('Z')) {
    } else if (c.i < text.size() && (text[c.i] == QLatin1Char('+') || text[c.i] == QLatin1Char('-'))) {
        const int sign = text[c.i] == QLatin1Char('-') ? -1 : 1;
        ++c.i;
        int oh, om;
        if (!c.digits(2, oh) || !c.take(':') || !c.digits(2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (!c.atEnd())
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QDateTime dt(date, QTime(hour, minute, second, millis), Qt::UTC);
    if (!dt.isValid())
        return std::nullopt;
    return dt.addSecs(-offsetSeconds);
}

QString formatDate(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    if (d.year() < 0 || d.year() > 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(),
                                 t.minute(), t.second(), t.msec());
    // Written digit by digit: every session's dates are written whenever its size is counted.
    char16_t text[24];
    const auto digits = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    digits(0, d.year(), 4);
    text[4] = u'-';
    digits(5, d.month(), 2);
    text[7] = u'-';
    digits(8, d.day(), 2);
    text[10] = u'T';
    digits(11, t.hour(), 2);
    text[13] = u':';
    digits(14, t.minute(), 2);
    text[16] = u':';
    digits(17, t.second(), 2);
    text[19] = u'.';
    digits(20, t.msec(), 3);
    text[23] = u'Z';
    return QString(reinterpret_cast<const QChar *>(text), 24);
}

// ---- base64 --------------------------------------------------------------------------------

namespace {

// One table per place in a group of four, each value already shifted to its place; a character
// outside the alphabet has the top bit set.
struct Base64Tables {
    std::array<quint32, 256> at[4] {};
};

constexpr Base64Tables makeBase64Tables()
{
    Base64Tables t {};
    for (int place = 0; place < 4; ++place)
        t.at[place].fill(0x80000000u);
    auto set = [&](int c, quint32 v) {
        for (int place = 0; place < 4; ++place)
            t.at[place][c] = v << (18 - 6 * place);
    };
    for (int i = 0; i < 26; ++i) {
        set('A' + i, quint32(i));
        set('a' + i, quint32(26 + i));
    }
    for (int i = 0; i < 10; ++i)
        set('0' + i, quint32(52 + i));
    set('+', 62);
    set('/', 63);
    return t;
}

constexpr Base64Tables kBase64 = makeBase64Tables();

#ifdef QUORVEL_BASE64_AVX2
// Thirty-two characters at a time where the processor has AVX2 (checked once, at run time, as
// the build targets every x86-64): each character's class is looked up from its two nibbles,
// its value is itself plus an offset looked up the same way, and four values are packed into
// three bytes by two multiply-adds. The tables are the alphabet's own; a block with any other
// character stops the run, and the scalar loop after it goes on from there and finds it.
bool haveAvx2()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

// The 24 bytes of 32 characters, or false when one is outside the alphabet.
__attribute__((target("avx2"))) inline bool decodeBlock(__m256i in, uchar *out)
{
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i lo = _mm256_and_si256(in, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
    // A bit per high nibble, and per low nibble the high nibbles it is not in the alphabet with.
    const __m256i badWithLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1a,
                                               0x1b, 0x1b, 0x1b, 0x1a, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                               0x11, 0x11, 0x13, 0x1a, 0x1b, 0x1b, 0x1b, 0x1a);
    const __m256i hiBit = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(badWithLo, lo), _mm256_shuffle_epi8(hiBit, hi)))
        return false;
    // Value minus character by high nibble: '+' 19, '0'-'9' 4, 'A'-'Z' -65, 'a'-'z' -71; '/'
    // (high nibble 2, like '+') takes the entry before, 16.
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                             -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('/'));
    const __m256i values = _mm256_add_epi8(in, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slash, hi)));
    // Pairs of six bits into twelve, pairs of twelve into 24, each in a 32-bit word, low byte
    // first; then the three bytes of each word in order, and the lanes' twelve bytes together.
    const __m256i twelves = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(twelves, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_shuffle_epi8(words, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                                                       1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 16), _mm256_extracti128_si256(packed, 1));
    return true;
}

// Whole blocks of in[0, n) into out; returns the characters decoded. UTF-16 units are packed
// to bytes with signed saturation, so that one above 255 becomes 255 or 0, neither of which is
// in the alphabet.
template <class Unit>
__attribute__((target("avx2"))) qsizetype decodeBlocks(const Unit *in, qsizetype n, uchar *out)
{
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32, out += 24) {
        __m256i block;
        if constexpr (sizeof(Unit) == 1) {
            block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        } else {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 16));
            block = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
        }
        if (!decodeBlock(block, out))
            break;
    }
    return i;
}
#endif

// One pass straight from the text, no copies: terminal output is the bulk of what a service
// sends. The units are UTF-16 code units or bytes. A bad character is noted, not branched on,
// and the answer dropped at the end: the bytes of a service are almost always good.
template <class Unit>
std::optional<QByteArray> decodeBase64(const Unit *in, qsizetype n)
{
    if (n % 4 != 0)
        return std::nullopt;
    qsizetype pad = 0;
    if (n > 0 && in[n - 1] == Unit('='))
        pad = in[n - 2] == Unit('=') ? 2 : 1;
    const qsizetype body = n - pad;
    QByteArray out(n / 4 * 3 - pad, Qt::Uninitialized);
    auto *o = reinterpret_cast<uchar *>(out.data());
    quint32 bad = 0;  // the table values ORed: the top bit when a character was outside the alphabet
    quint32 wide = 0; // UTF-16 only: a unit above 255 is bad whatever its low byte
    auto value = [&](qsizetype i, int place) -> quint32 {
        const auto c = std::make_unsigned_t<Unit>(in[i]);
        if constexpr (sizeof(Unit) > 1)
            wide |= quint32(c >> 8);
        return kBase64.at[place][uchar(c)];
    };
    qsizetype i = 0;
#ifdef QUORVEL_BASE64_AVX2
    if (haveAvx2()) {
        i = decodeBlocks(in, body, o);
        o += i / 4 * 3;
    }
#endif
    for (; i + 4 <= body; i += 4) {
        const quint32 v = value(i, 0) | value(i + 1, 1) | value(i + 2, 2) | value(i + 3, 3);
        bad |= v;
        o[0] = uchar(v >> 16);
        o[1] = uchar(v >> 8);
        o[2] = uchar(v);
        o += 3;
    }
    if (pad) {
        const quint32 v = value(i, 0) | value(i + 1, 1) | (pad == 1 ? value(i + 2, 2) : 0);
        bad |= v;
        *o++ = uchar(v >> 16);
        if (pad == 1)
            *o++ = uchar(v >> 8);
    }
    if ((bad & 0x80000000u) || wide)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QByteArray> parseBase64(QStringView text)
{
    return decodeBase64(text.utf16(), text.size());
}

std::optional<QByteArray> parseBase64(QByteArrayView text)
{
    return decodeBase64(text.data(), text.size());
}

namespace {

// Two characters for each 12 bits: three bytes become two lookups.
constexpr std::array<std::array<char, 2>, 4096> kBase64Pairs = [] {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::array<char, 2>, 4096> pairs {};
    for (int v = 0; v < 4096; ++v)
        pairs[size_t(v)] = {alphabet[v >> 6], alphabet[v & 63]};
    return pairs;
}();

} // namespace

QByteArray formatBase64(QByteArrayView bytes)
{
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QByteArray out((n + 2) / 3 * 4, Qt::Uninitialized);
    char *o = out.data();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(o, kBase64Pairs[v >> 12].data(), 2);
        std::memcpy(o + 2, kBase64Pairs[v & 0xfff].data(), 2);
    }
    if (i < n) {
        const uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
        std::memcpy(o, kBase64Pairs[v >> 12].data(), 2);
        o[2] = i + 1 < n ? kBase64Pairs[v & 0xfff][0] : '=';
        o[3] = '=';
    }
    return out;
}

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

// ---- scalar codings ------------------------------------------------------------------------

bool Coding<bool>::decode(const QJsonValue &v, const Path &p)
{
    if (!v.isBool())
        mismatch(p, "a boolean", v);
    return v.toBool();
}

qint64 Coding<qint64>::decode(const QJsonValue &v, const Path &p)
{
    if (!v.isDouble())
        mismatch(p, "a whole number", v);
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 n = v.toInteger(sentinel);
    if (n == sentinel) {
        const double d = v.toDouble();
        if (d != double(sentinel))
            p.fail(DecodeErrorKind::dataCorrupted,
                   QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(d));
    }
    return n;
}

int Coding<int>::decode(const QJsonValue &v, const Path &p)
{
    const qint64 n = Coding<qint64>::decode(v, p);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        p.fail(DecodeErrorKind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(n));
    return int(n);
}

double Coding<double>::decode(const QJsonValue &v, const Path &p)
{
    if (!v.isDouble())
        mismatch(p, "a number", v);
    return v.toDouble();
}

QJsonValue Coding<double>::encode(double d)
{
    if (!std::isfinite(d))
        throw EncodeError(QStringLiteral("Unable to encode %1 directly in JSON.").arg(d));
    return d;
}

QString Coding<QString>::decode(const QJsonValue &v, const Path &p)
{
    if (!v.isString())
        mismatch(p, "a string", v);
    return v.toString();
}

QDateTime Coding<QDateTime>::decode(const QJsonValue &v, const Path &p)
{
    const QString s = Coding<QString>::decode(v, p);
    if (auto d = parseDate(s))
        return *d;
    p.fail(DecodeErrorKind::dataCorrupted, QStringLiteral("bad date ") + s);
}

QJsonValue Coding<QDateTime>::encode(const QDateTime &d)
{
    if (!d.isValid())
        throw EncodeError(QStringLiteral("Unable to encode an invalid date."));
    return formatDate(d);
}

QByteArray Coding<QByteArray>::decode(const QJsonValue &v, const Path &p)
{
    const QString s = Coding<QString>::decode(v, p);
    if (auto b = parseBase64(s))
        return *b;
    p.fail(DecodeErrorKind::dataCorrupted, QStringLiteral("Encountered Data is not valid Base64."));
}

QJsonObject Coding<QJsonObject>::decode(const QJsonValue &v, const Path &p)
{
    if (!v.isObject())
        mismatch(p, "a dictionary", v);
    return v.toObject();
}

// ---- text ----------------------------------------------------------------------------------

QJsonObject parseObject(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(DecodeErrorKind::dataCorrupted, QString(),
                          QStringLiteral("The given data was not valid JSON: ") + error.errorString());
    if (!doc.isObject())
        throw DecodeError(DecodeErrorKind::typeMismatch, QString(),
                          QStringLiteral("Expected to decode a dictionary but found another value."));
    return doc.object();
}

QByteArray serialize(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted and Qt never escapes "/", which is what the wire wants.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray serialize(const QJsonValue &value)
{
    if (value.isObject())
        return serialize(value.toObject());
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar: wrap it in an array and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace quorvel::wire
