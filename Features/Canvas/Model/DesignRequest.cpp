/*
 * Decides from single words and their direct neighbours whether a prompt asks for visual design.
 * isDesignRequest() gets its words from designWords(), lets mentionsClaudeArtifacts() veto the
 * prompt, then scans for the first word that qualifies. The word sets are compared with folded
 * words, so their entries must be lower case, without accents or apostrophes.
 */
#include "Features/Canvas/Model/DesignRequest.h"

#include "Features/Canvas/Model/CanvasBuildPrompts.h"

#include <QSet>

namespace quorvel {

namespace {

// The second half of a term written as two words, or with a hyphen, which designWords() splits.
const QSet<QString> &frameWords()
{
    static const QSet<QString> words {"frame", "frames", "framed", "framing"};
    return words;
}

const QSet<QString> &negationWords()
{
    // Spelled without apostrophes because designWords() drops them: "can't" arrives as "cant".
    static const QSet<QString> words {"cant", "cannot", "couldnt", "dont"};
    return words;
}

// A word before "design" that makes it a noun or a kind of design.
const QSet<QString> &designNounLeads()
{
    static const QSet<QString> words {"a",       "an",      "the",     "this",     "that",    "these",    "those",  "my",
                                      "our",     "your",    "his",     "her",      "their",   "its",      "whose",  "new",
                                      "old",     "current", "same",    "good",     "bad",     "great",    "nice",   "final",
                                      "first",   "initial", "original", "overall", "whole",   "ui",       "ux",     "web",
                                      "graphic", "product", "visual",  "system",   "api",     "database", "schema", "of",
                                      "in",      "by",      "with",    "from",     "about",   "on"};
    return words;
}

// A word after "design" that makes the phrase non-visual.
const QSet<QString> &designNonVisualFollowers()
{
    static const QSet<QString> words {"system",    "systems",   "doc",     "docs",       "document", "documents", "token", "tokens",
                                      "review",    "reviews",   "pattern", "patterns",   "decision", "decisions", "choice", "choices",
                                      "canvas",    "mode",      "spec",    "specs",      "principle", "principles", "language", "file",
                                      "files",     "team",      "is",      "was",        "looks",    "seems",     "of"};
    return words;
}

// Compatibility decomposition splits an accented letter into its base and a combining mark, and
// the marks are then left out: "Café" becomes "cafe". Decomposing must come first, since a
// precomposed "é" is one letter with no mark to drop.
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

QString joinedSiteWord() { return QString(canvasChatSite).remove(QLatin1Char('.')); }
QString siteTopLabel() { return canvasChatSite.section(QLatin1Char('.'), -1); }

} // namespace

// "Can't we re-design it?" gives "cant", "we", "re", "design", "it". Empty text, or text of
// punctuation alone, gives an empty list.
QStringList designWords(const QString &text)
{
    QString t = folded(text);
    // Joined before the split, which would otherwise break the site's name at its dots. The search
    // is case-sensitive on folded text, so canvasChatSite has to be in folded form to be found.
    t.replace(canvasChatSite, joinedSiteWord());
    t.remove(QChar(0x0027));
    t.remove(QChar(0x2019));
    QStringList words;
    QString word;
    // Surrogate pairs are taken whole, so letters outside the basic plane stay letters.
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t code = t[i].unicode();
        qsizetype width = 1;
        // A surrogate without its partner stays a single unit, is no letter, and so ends the word.
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(t[i], t[i + 1]);
            width = 2;
        }
        if (QChar::isLetterOrNumber(code) || QChar::isMark(code)) {
            word += t.mid(i, width);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        // The loop adds one itself, so this skips just the second half of a pair.
        i += width - 1;
    }
    // The last word has no separator after it to store it.
    if (!word.isEmpty())
        words << word;
    return words;
}

bool mentionsClaudeArtifacts(const QStringList &words)
{
    const QString joined = joinedSiteWord();
    const QString label = siteTopLabel();
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == QLatin1String("artifact") || w == QLatin1String("artifacts") || w == joined)
            return true;
        // This word alone is not enough: the site's last label must follow, directly or after a
        // spoken "dot". The index checks let the name stand at the very end of the text.
        if (w == QLatin1String("claude") && i + 1 < words.size()) {
            if (words[i + 1] == label)
                return true;
            if (words[i + 1] == QLatin1String("dot") && i + 2 < words.size() && words[i + 2] == label)
                return true;
        }
    }
    return false;
}

bool isDesignRequest(const QString &text)
{
    const QStringList words = designWords(text);
    // The veto covers the whole prompt, so it holds even when a clear request stands beside the
    // mention.
    if (words.isEmpty() || mentionsClaudeArtifacts(words))
        return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        const QString *previous = i > 0 ? &words[i - 1] : nullptr;
        const QString *next = i + 1 < words.size() ? &words[i + 1] : nullptr;
        if (w == QLatin1String("wireframe") || w == QLatin1String("wireframes") || w == QLatin1String("wireframed")
            || w == QLatin1String("wireframing"))
            return true;
        // Neither word counts by itself; a form of "frame" must come directly after it.
        if (w == QLatin1String("wire") || w == QLatin1String("pink")) {
            if (next && frameWords().contains(*next))
                return true;
        } else if (w == QLatin1String("visualize") || w == QLatin1String("visualise")) {
            // Needs no following word, so "visualize" alone is a request, while "don't visualize"
            // is not.
            if (!previous || !negationWords().contains(*previous))
                return true;
        } else if (w == QLatin1String("design") || w == QLatin1String("redesign")) {
            // Skips this occurrence and not the prompt: in "the design is off, redesign the
            // header" the first hit is passed over and "redesign" still qualifies.
            if (previous && designNounLeads().contains(*previous))
                continue;
            // A following word is required, so "please design" is no request. "Design a login
            // page" is one, and "design tokens" is not.
            if (next && !designNonVisualFollowers().contains(*next))
                return true;
        }
    }
    return false;
}

} // namespace quorvel
