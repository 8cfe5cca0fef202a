/*
 * Finds web addresses by scanning UTF-16 units from left to right. A prefix match opens a
 * candidate, which runs to the next stop unit, is trimmed from its end, and counts only if QUrl
 * accepts it strictly. For screen rows, full rows are first joined into one string, the same scan
 * runs over that string, and each result is cut back into one piece per row. Both searches
 * therefore agree on what an address is.
 */
#include "Features/Terminal/Model/LinkFinder.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace quorvel {

using namespace Qt::StringLiterals;


namespace {

bool isWordUnit(char16_t u)
{
    // Half of a surrogate pair has no letter category of its own, so it never counts as part of a
    // word.
    if (QChar::isSurrogate(u))
        return false;
    const QChar c(u);
    return c.isLetter() || c.isNumber();
}

bool isStopUnit(char16_t u)
{
    // Besides spaces and controls, box drawing and block elements (U+2500 to U+259F) stop an
    // address, so one drawn inside a frame ends at the border.
    if (u < 0x21 || u == 0x7F || (u >= 0x2500 && u <= 0x259F))
        return true;
    if (!QChar::isSurrogate(u) && QChar(u).isSpace())
        return true;
    return u == u'"' || u == u'\'' || u == u'`' || u == u'<' || u == u'>';
}

bool isTrailingPunctuation(char16_t u)
{
    return u == u'?' || u == u'!' || u == u'.' || u == u',' || u == u':' || u == u'*' || u == u'_'
           || u == u'~';
}

} // namespace

QList<LinkFinder::Found> LinkFinder::find(const QString &text)
{
    static const QLatin1StringView prefixes[] = {"https://"_L1, "http://"_L1, "www."_L1};
    QList<Found> out;
    const qsizetype n = text.size();
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    // Each candidate costs the length of its word; a text that packs many rejected candidates
    // into one long word would cost its length squared. Past this much work the rest of the
    // text is left without links.
    qsizetype budget = 4 * n + 65536;
    qsizetype s = 0;
    while (s < n && budget > 0) {
        std::optional<Found> found;
        for (const auto &p : prefixes) {
            if (s + p.size() > n)
                continue;
            bool equal = true;
            for (qsizetype k = 0; k < p.size() && equal; ++k) {
                char16_t c = u[s + k];
                if (c >= u'A' && c <= u'Z')
                    c = c - u'A' + u'a';
                equal = c == char16_t(p.at(k).unicode());
            }
            if (!equal)
                continue;
            // The first prefix that matches decides.
            if (s > 0) {
                const char16_t before = u[s - 1];
                if (isWordUnit(before))
                    break;
                if (p == "www."_L1 && (before == u'.' || before == u'/' || before == u'@' || before == u'-'))
                    break;
            }
            const qsizetype e = s + p.size();
            if (e >= n || !isWordUnit(u[e]))
                break;
            qsizetype j = e;
            while (j < n && !isStopUnit(u[j]))
                ++j;
            // Charged whether or not the candidate becomes a link. For 1000 units the budget
            // starts at 69536.
            budget -= j - s;
            // Brackets inside the candidate, kept up to date as its end moves back.
            static constexpr char16_t closers[] = {u')', u']', u'}'};
            static constexpr char16_t openers[] = {u'(', u'[', u'{'};
            int closing[3] = {};
            int opening[3] = {};
            for (qsizetype k = s; k < j; ++k) {
                for (int b = 0; b < 3; ++b) {
                    closing[b] += u[k] == closers[b];
                    opening[b] += u[k] == openers[b];
                }
            }
            auto drop = [&](char16_t c) {
                for (int b = 0; b < 3; ++b) {
                    closing[b] -= c == closers[b];
                    opening[b] -= c == openers[b];
                }
            };
            // Trims the sentence around the address. A closing bracket goes only while the
            // candidate holds more closers than openers of its kind: "x_(y))." first loses the
            // dot, then one bracket (2 against 1), and stops at "x_(y)" (1 against 1).
            qsizetype end = j;
            while (end > s) {
                const char16_t last = u[end - 1];
                if (isTrailingPunctuation(last)) {
                    drop(last);
                    --end;
                    continue;
                }
                // An index of 3 means that the last unit is no closing bracket, so the end stands;
                // the test for 3 must come before closing[b] is read.
                const int b = int(std::find(std::begin(closers), std::end(closers), last) - std::begin(closers));
                if (b == 3 || closing[b] <= opening[b])
                    break;
                drop(last);
                --end;
            }
            QString address = text.mid(s, end - s);
            // Only the URL gets the scheme; start and end still cover the text as written.
            if (p == "www."_L1)
                address.prepend("http://"_L1);
            const QUrl url(address, QUrl::StrictMode);
            if (url.isValid() && !url.host().isEmpty())
                found = Found{s, end, url};
            break;
        }
        if (found && found->end > s) {
            out.append(*found);
            // Going on behind the link keeps results in order and apart; a rejected candidate
            // moves the scan by one unit only.
            s = found->end;
        } else {
            ++s;
        }
    }
    return out;
}

QList<LinkFinder::TerminalLink> LinkFinder::terminalLinks(const QStringList &rows, int cols)
{
    QList<TerminalLink> out;
    int r = 0;
    while (r < rows.size()) {
        QString joined = rows.at(r);
        QList<qsizetype> starts {0};
        int last = r;
        while (cols >= 1 && last + 1 < rows.size()) {
            const QString &row = rows.at(last);
            const QString &next = rows.at(last + 1);
            // Width is counted in code points, while starts and pieces count UTF-16 units. A row
            // that ends in a stop unit, or a next row that begins with one, ends the join, since
            // no address could cross there.
            if (row.toUcs4().size() != cols || joined.isEmpty() || isStopUnit(joined.back().unicode()) || next.isEmpty()
                || isStopUnit(next.front().unicode()))
                break;
            starts.append(joined.size());
            joined += next;
            ++last;
        }
        for (const Found &f : find(joined)) {
            TerminalLink link;
            link.url = f.url;
            for (int k = 0; k < starts.size(); ++k) {
                // Clips the link to each joined row. With starts 0 and 80, a link from 70 to 95
                // gives 70 to 80 in the first row and 0 to 15 in the second.
                const qsizetype rowStart = starts.at(k);
                const qsizetype rowEnd = k + 1 < starts.size() ? starts.at(k + 1) : joined.size();
                if (f.end <= rowStart || f.start >= rowEnd)
                    continue;
                link.pieces.append(Piece {r + k, std::max(rowStart, f.start) - rowStart, std::min(rowEnd, f.end) - rowStart});
            }
            out.append(link);
        }
        // Rows already joined are not searched again, so an address is reported once.
        r = last + 1;
    }
    return out;
}

} // namespace quorvel
