/*
 * Decides from the wording of a prompt whether it asks for a plan. The text is first cut into
 * folded words, then a veto phrase anywhere ends the matter with false, and only then is each
 * "plan" or "planning" judged by the words around it. The first occurrence that qualifies gives
 * true. Words are compared exactly, so the entries of the word sets and veto phrases must be lower
 * case, unaccented and without apostrophes.
 */
#include "Features/Plans/Model/PlanIntent.h"

#include <QSet>

#include <array>

namespace quorvel {

namespace {

QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> out;
    for (const char *w : words)
        out.insert(QString::fromLatin1(w));
    return out;
}

// "dont" has no apostrophe because planIntentWords drops it: "Don't plan" arrives as "dont",
// "plan".
const std::array<QStringList, 4> &vetoPhrases()
{
    static const std::array<QStringList, 4> phrases {
        QStringList {QStringLiteral("dont"), QStringLiteral("plan")},
        QStringList {QStringLiteral("no"), QStringLiteral("plan")},
        QStringList {QStringLiteral("without"), QStringLiteral("planning")},
        QStringList {QStringLiteral("skip"), QStringLiteral("the"), QStringLiteral("plan")},
    };
    return phrases;
}

} // namespace

QStringList planIntentWords(const QString &text)
{
    // Decomposing turns "é" into "e" plus a combining accent, which the loop can then drop. Going
    // by code point keeps surrogate pairs whole.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue; // accents go
        // Dropped, not treated as a separator, so that "let's" becomes "lets" and not "let" and
        // "s".
        if (c == U'\'' || c == U'\u2019')
            continue;
        folded.append(QString::fromUcs4(&c, 1));
    }
    folded = folded.toCaseFolded();
    QStringList words;
    QString word;
    for (const char32_t c : folded.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // The last word has no separator after it to push it out.
    if (!word.isEmpty())
        words << word;
    return words;
}

// Tries each start position in turn. An empty phrase matches at the first one, even in an empty
// list.
bool containsPhrase(const QStringList &words, const QStringList &phrase)
{
    if (phrase.size() > words.size())
        return false;
    for (qsizetype i = 0; i + phrase.size() <= words.size(); ++i) {
        bool all = true;
        for (qsizetype j = 0; j < phrase.size() && all; ++j)
            all = words.at(i + j) == phrase.at(j);
        if (all)
            return true;
    }
    return false;
}

bool wantsPlanMode(const QString &text)
{
    static const QSet<QString> starters = wordSet({"start", "begin", "lets", "do", "some", "go"});
    static const QSet<QString> nounLeads = wordSet({"a", "an", "the", "this", "that", "my", "our", "your", "his", "her",
                                                    "their", "its", "whose", "new", "old", "current", "same", "good", "bad",
                                                    "final", "first", "of", "in", "by", "with", "from", "about", "on", "to"});
    static const QSet<QString> makingVerbs = wordSet({"make", "write", "create", "draft", "come", "up", "draw", "put", "build",
                                                      "give", "need", "want", "with"});
    static const QSet<QString> verbLeads = wordSet({"lets", "us", "you", "me", "please", "pls", "hey", "ok", "okay", "so", "now",
                                                    "first", "then", "and", "should", "could", "would", "can", "will", "to",
                                                    "just", "actually"});
    static const QSet<QString> verbFollowers = wordSet({"it", "this", "that", "for", "out", "how", "what", "the", "a", "an",
                                                        "our", "my", "these", "those", "them", "me", "everything", "ahead", "first"});
    const QStringList w = planIntentWords(text);
    if (w.isEmpty())
        return false;
    for (const QStringList &phrase : vetoPhrases())
        if (containsPhrase(w, phrase))
            return false;
    const qsizetype n = w.size();
    for (qsizetype i = 0; i < n; ++i) {
        // At either end of the text the missing neighbour is an empty string, which none of the
        // sets holds.
        const QString prev = i > 0 ? w.at(i - 1) : QString();
        const QString next = i + 1 < n ? w.at(i + 1) : QString();
        // "start planning" counts; "planning" as the first word or after another word does not.
        if (w.at(i) == QLatin1String("planning")) {
            if (i > 0 && starters.contains(prev))
                return true;
            continue;
        }
        if (w.at(i) != QLatin1String("plan"))
            continue;
        // Tested before the noun case, so "the plan mode" counts too.
        if (next == QLatin1String("mode"))
            return true;
        if (i == 0)
            return true;
        // Here "plan" is a noun or follows "to", and needs a making verb two or three words back:
        // "write a new plan" finds "write" at i - 3, while "the plan for today" finds none. The
        // continue keeps the later verb tests from seeing such a case.
        if (nounLeads.contains(prev)) {
            if ((i >= 2 && makingVerbs.contains(w.at(i - 2))) || (i >= 3 && makingVerbs.contains(w.at(i - 3))))
                return true;
            continue;
        }
        if (verbLeads.contains(prev))
            return true;
        // Catches a verb whose subject is in no set, as in "we plan how".
        if (i + 1 < n && verbFollowers.contains(next))
            return true;
    }
    return false;
}

} // namespace quorvel
