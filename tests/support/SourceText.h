#pragma once

// Source text as the compiler reads it, for the suite's scans of the product's sources.

#include <QString>

namespace quorvel::test {

// The text with comments blanked and the insides of string and character literals blanked,
// their quotes kept (so that a literal is still seen as one), lines kept where they were.
inline QString codeOnly(const QString &text)
{
    QString out = text;
    enum { code, line, block, string, character } state = code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case code:
            if (c == u'/' && next == u'/')
                state = line;
            else if (c == u'/' && next == u'*')
                state = block;
            else if (c == u'"' && i > 0 && out[i - 1] == u'R') {
                const qsizetype open = out.indexOf(u'(', i);
                if (open < 0)
                    continue;
                const QString close = u')' + out.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = out.indexOf(close, open);
                const qsizetype last = end < 0 ? out.size() - 1 : end + close.size() - 1;
                for (++i; i < last; ++i)
                    if (out[i] != u'\n')
                        out[i] = u' ';
                continue; // the closing quote stays
            } else if (c == u'"') {
                state = string;
                continue;
            } else if (c == u'\'' && !(i > 0 && out[i - 1].isDigit()))
                state = character;
            else
                continue;
            break;
        case line:
            if (c == u'\n') {
                state = code;
                continue;
            }
            break;
        case block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = code;
                continue;
            }
            break;
        case string:
        case character:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n')
                    out[++i] = u' ';
                continue;
            }
            if (c == (state == string ? u'"' : u'\'')) {
                if (state == character)
                    out[i] = u' ';
                state = code;
                continue;
            }
            break;
        }
        if (c != u'\n')
            out[i] = u' ';
    }
    return out;
}

} // namespace quorvel::test
