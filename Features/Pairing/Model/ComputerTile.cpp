/*
 * Derives what a computer's tile shows from plain values: its ink, its mark, its status text and
 * its letters. Stored ink names and enum values are matched through a single table, used in both
 * directions. Session states are first reduced to one mark, which is then put into words, so the
 * order of urgency is decided in one place. Nothing here keeps state between calls.
 */
#include "Features/Pairing/Model/ComputerTile.h"

#include "Protocol/Characters.h"

#include <algorithm>

namespace quorvel::ComputerTile {

namespace {

struct InkFacts {
    Ink ink;
    const char *raw;
};

// The raw names are what computers.json stores, so renaming one makes existing entries with that
// ink fail to decode.
constexpr InkFacts kInks[] = {
    {Ink::teal, "teal"}, {Ink::clay, "clay"}, {Ink::violet, "violet"},
    {Ink::sand, "sand"}, {Ink::rose, "rose"}, {Ink::slate, "slate"},
};

// A value outside the table falls back to the first row, teal, so callers always get a row with a
// name that is not empty; title() relies on that for its first character.
const InkFacts &facts(Ink ink)
{
    for (const InkFacts &f : kInks)
        if (f.ink == ink)
            return f;
    return kInks[0];
}

// Line breaks are excluded before isSpace(), which would accept them, so they stay part of a word.
bool isWordBreak(QChar c)
{
    if (c == u'-' || c == u'_' || c == u'.')
        return true;
    // White space in the Unicode sense, but not line breaks.
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
        return false;
    return c.isSpace();
}

} // namespace

QString rawName(Ink ink) { return QString::fromLatin1(facts(ink).raw); }

std::optional<Ink> inkNamed(const QString &name)
{
    for (const InkFacts &f : kInks)
        if (name == QLatin1String(f.raw))
            return f.ink;
    return std::nullopt;
}

QString title(Ink ink)
{
    QString raw = rawName(ink);
    raw[0] = raw[0].toUpper();
    return raw;
}

Ink next(const std::vector<Ink> &avoiding)
{
    for (Ink ink : kAllInks)
        if (std::find(avoiding.begin(), avoiding.end(), ink) == avoiding.end())
            return ink;
    // With six different inks in use the index is 0, teal; a seventh entry in the list gives 1,
    // clay.
    return kAllInks[avoiding.size() % 6];
}

// The checks after the loop set the priority: needing the person, then waiting, then working. Two
// sessions waiting for an answer beside one working give needsYou(2). A session waiting for
// anything other than an answer or a stop counts as finished, and gone sessions are ignored.
Mark mark(const std::vector<Session> &sessions, bool connected)
{
    if (!connected)
        return Mark::offline();
    int needing = 0;
    bool waiting = false;
    bool working = false;
    for (const Session &s : sessions) {
        if (s.status == SessionStatus::gone)
            continue;
        if (s.status == SessionStatus::waiting) {
            waiting = true;
            if (s.waitingFor == WaitingFor::answer || s.waitingFor == WaitingFor::stopped)
                ++needing;
        }
        if (s.status == SessionStatus::working)
            working = true;
    }
    if (needing > 0)
        return Mark::needsYou(needing);
    if (waiting)
        return Mark::finished();
    if (working)
        return Mark::working();
    return Mark::none();
}

QString statusWord(const Mark &mark, bool viaRelay)
{
    switch (mark.kind) {
    case Mark::Kind::needsYou:
        return mark.count == 1 ? QStringLiteral("1 needs you") : QString::number(mark.count) + QStringLiteral(" need you");
    case Mark::Kind::finished:
        return QStringLiteral("Done, waiting for you to look");
    case Mark::Kind::working:
        return QStringLiteral("Working");
    // The relay is mentioned only when no session has anything to report; the other marks read the
    // same on either route.
    case Mark::Kind::none:
        return viaRelay ? QStringLiteral("via relay") : QStringLiteral("Connected");
    case Mark::Kind::offline:
        return QStringLiteral("Can\u2019t be reached");
    }
    return {};
}

QString letters(const QString &name)
{
    QStringList words;
    QString word;
    for (QChar c : name) {
        if (isWordBreak(c)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    // Possessives are dropped so that the letters come from the thing named: "Kitchen's Mac mini"
    // gives "MM". The minimum of three characters keeps a bare "'s" as a word.
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const QString &w) {
                                   return characters(w).size() >= 3
                                       && (w.endsWith(QStringLiteral("'s")) || w.endsWith(QStringLiteral("\u2019s")));
                               }),
                words.end());
    QString out;
    if (words.size() >= 2) {
        out = characters(words[0]).value(0) + characters(words[1]).value(0);
    } else if (words.size() == 1) {
        out = characters(words[0]).mid(0, 2).join(QString());
    } else {
        // Reached when no word is left, as with "Kitchen's" alone, which gives "KI". A name that
        // is empty or only spaces has no pieces and gives "?".
        const QStringList pieces = name.split(u' ', Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            return QStringLiteral("?");
        out = characters(pieces[0]).mid(0, 2).join(QString());
    }
    return out.toUpper();
}

} // namespace quorvel::ComputerTile

namespace quorvel {

// The match is exact, so an absent os or any other spelling yields "computer".
ComputerWord ComputerWord::of(const PairedDaemon &daemon)
{
    return {daemon.os && *daemon.os == QStringLiteral("macos")};
}

} // namespace quorvel
