/*
 * Turns a request and a list of sessions into either one session to route to or a question for the
 * owner. The request is cut into lower-case words and stripped of filler, each eligible candidate
 * is scored by those words, and the sorted ranking goes into the decision. An explicit title is
 * then settled by name alone; without one, the best score is weighed against the next. The current
 * time is passed in and nothing is remembered between calls, so equal inputs give equal decisions.
 */
#include "Features/Voice/Model/VoiceRouter.h"

#include "Protocol/Characters.h"

#include <QSet>

#include <algorithm>

namespace quorvel::VoiceRouter {

namespace {

// Words too common to tell one session from another. They are compared with the output of words(),
// so an entry must be lower case and a single word to have an effect.
const QSet<QString> &stopWords()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w : {"a", "an", "the", "one", "ones", "session", "sessions", "agent", "to", "of", "in", "on", "at", "for", "with",
                 "about", "my", "that", "this", "it", "is", "and", "or", "please", "tell", "ask", "send", "say", "check", "read", "what",
                 "how", "thing", "project", "status"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return set;
}

bool isWordCharacter(const QString &character)
{
    // Takes one whole character, which may be several code units. Its first code point decides, so
    // a letter followed by a combining accent still counts as a letter.
    if (character.isEmpty())
        return false;
    // A surrogate pair is joined first; half a pair is no letter, and words in scripts beyond 16
    // bits would fall apart.
    const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
        ? QChar::surrogateToUcs4(character.at(0), character.at(1))
        : char32_t(character.at(0).unicode());
    return QChar::isLetterOrNumber(first);
}

QSet<QString> wordSet(const QString &text)
{
    const QStringList list = words(text);
    return QSet<QString>(list.begin(), list.end());
}

QString trimmedAll(const QString &text)
{
    return text.trimmed();
}

} // namespace

std::optional<Action> actionFromName(const QString &name)
{
    if (name == QLatin1String("status"))
        return Action::status;
    if (name == QLatin1String("read"))
        return Action::read;
    if (name == QLatin1String("prompt"))
        return Action::prompt;
    return std::nullopt;
}

QString actionName(Action action)
{
    switch (action) {
    case Action::status:
        return QStringLiteral("status");
    case Action::read:
        return QStringLiteral("read");
    case Action::prompt:
        break;
    }
    // Prompt leaves the switch by break, so every path returns a name.
    return QStringLiteral("prompt");
}

QStringList Decision::topTitles() const
{
    QStringList out;
    for (size_t i = 0; i < ranked.size() && i < 3; ++i)
        out << ranked[i].candidate.title;
    return out;
}

// Splits at everything that is not a letter or digit: "Fix API-v2!" gives "fix", "api" and "v2".
QStringList words(const QString &text)
{
    QStringList out;
    QString current;
    // Characters as the person sees them, so an accented letter stays inside its word.
    for (const QString &c : characters(text.toLower())) {
        if (isWordCharacter(c)) {
            current += c;
        } else if (!current.isEmpty()) {
            out << current;
            current.clear();
        }
    }
    // A word that ends the text has no separator behind it to push it out.
    if (!current.isEmpty())
        out << current;
    return out;
}

// Keeps first appearances in order, so a repeated word cannot score twice: "Tell the parser agent
// to fix the parser" leaves "parser" and "fix".
QStringList requestWords(const QString &request)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &w : words(request)) {
        if (stopWords().contains(w) || seen.contains(w))
            continue;
        seen.insert(w);
        out << w;
    }
    return out;
}

// Two title words, a working session and a status 30 minutes old give 16 + 2 + 0.5 = 18.5, with
// words at 16. Status and recency add at most 3, less than the smallest word hit of 4, so they
// order candidates with equal word scores but never outweigh a word.
Scored score(const Candidate &candidate, const QStringList &requestWords, const QDateTime &now)
{
    const QSet<QString> title = wordSet(candidate.title);
    QSet<QString> place = wordSet(candidate.name);
    place.unite(wordSet(candidate.folder));
    const QSet<QString> summary = candidate.summary ? wordSet(*candidate.summary) : QSet<QString> {};
    const QSet<QString> recent = candidate.recentWords ? wordSet(*candidate.recentWords) : QSet<QString> {};
    double wordScore = 0;
    for (const QString &w : requestWords) {
        // A title hit excludes the lower one, so a word counts once per candidate.
        if (title.contains(w))
            wordScore += 8;
        else if (place.contains(w) || summary.contains(w) || recent.contains(w))
            wordScore += 4;
    }
    const double bonus = (candidate.status == SessionStatus::waiting || candidate.status == SessionStatus::working) ? 2 : 0;
    // A status time in the future counts as age 0; after an hour recency is 0 and stays there.
    const double age = std::max(0.0, double(candidate.statusSince.msecsTo(now)) / 1000.0);
    const double recency = std::max(0.0, 1.0 - age / 3600.0);
    return Scored {candidate, wordScore + bonus + recency, wordScore};
}

QString folded(const QString &text)
{
    // Decomposition splits an accented letter into its base and combining marks, which the loop
    // can then drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            out += c;
    return out.toCaseFolded();
}

Decision decide(const QString &request, const std::optional<QString> &explicitTitle, Action action,
                const std::vector<Candidate> &candidates, const QDateTime &now)
{
    std::vector<Candidate> pool;
    // A gone session can still be read or asked for its status, but not prompted.
    for (const Candidate &c : candidates)
        if (!(action == Action::prompt && c.status == SessionStatus::gone))
            pool.push_back(c);

    const QStringList wanted = requestWords(request);
    Decision d;
    d.ranked.reserve(pool.size());
    for (const Candidate &c : pool)
        d.ranked.push_back(score(c, wanted, now));
    // Equal scores fall back to the key, so the order of the candidates passed in does not change
    // the ranking.
    std::stable_sort(d.ranked.begin(), d.ranked.end(), [](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.candidate.key < b.candidate.key;
    });

    // Used after the ranking is filled, so the question can be asked along with the top titles.
    auto confirm = [&](QString reason, double confidence) {
        d.outcome = Outcome {Outcome::Confirm {std::move(reason)}};
        d.confidence = confidence;
        return d;
    };

    // A blank title counts as none given. A real one must match a title or name as a whole, and a
    // miss asks the owner instead of falling back to the scores.
    if (explicitTitle && !trimmedAll(*explicitTitle).isEmpty()) {
        const QString title = trimmedAll(*explicitTitle);
        const QString want = folded(title);
        std::vector<const Candidate *> matches;
        for (const Candidate &c : pool)
            if (folded(trimmedAll(c.title)) == want || folded(trimmedAll(c.name)) == want)
                matches.push_back(&c);
        if (matches.size() == 1) {
            d.outcome = Outcome {Outcome::Route {*matches.front()}};
            d.confidence = 1;
            return d;
        }
        if (matches.empty())
            return confirm(QStringLiteral("No session is called ") + title + QLatin1Char('.'), 0);
        return confirm(QStringLiteral("Several sessions are called ") + title + QLatin1Char('.'), 0);
    }

    // Since 3 is the most a candidate can have without a word hit, a front entry without one means
    // nobody has one. Past this line top.score is at least 4, so the division below is sound.
    if (d.ranked.empty() || d.ranked.front().words <= 0)
        return confirm(QStringLiteral("Nothing in the request matched a session."), 0);

    const Scored &top = d.ranked.front();
    const Scored *runnerUp = nullptr;
    // Candidates that only have status or recency points are no rivals.
    for (size_t i = 1; i < d.ranked.size(); ++i)
        if (d.ranked[i].words > 0) {
            runnerUp = &d.ranked[i];
            break;
        }
    const double separation = runnerUp ? (top.score - runnerUp->score) / top.score : 1.0;
    // A lone match on one folder word gives 0.5 * 0.4 + 0.6 = 0.8 and is routed. Scores of 8
    // against 6 give 0.4 + 0.25 * 0.6 = 0.55, which asks.
    const double confidence = std::clamp(std::min(top.words * 0.125, 1.0) * 0.4 + separation * 0.6, 0.0, 1.0);
    // Scores of 18 and 17 are separated by about 0.06, so both titles are named in the question.
    if (runnerUp && separation < 0.1)
        return confirm(top.candidate.title + QStringLiteral(" and ") + runnerUp->candidate.title + QStringLiteral(" match about equally."), confidence);
    if (confidence < 0.6)
        return confirm(QStringLiteral("The match is not sure enough."), confidence);
    d.outcome = Outcome {Outcome::Route {top.candidate}};
    d.confidence = confidence;
    return d;
}

} // namespace quorvel::VoiceRouter
