/*
 * Holds the unsent answers in three parallel lists with one slot per question, which the
 * constructor fills together. choose and setTyped edit a slot, and answers turns the slots into a
 * reply once each of them has content.
 */
#include "Features/Composer/Model/PromptDraft.h"

#include "Protocol/Characters.h"

namespace quorvel {

PromptDraft::PromptDraft(const std::vector<Prompt::Question> &questions)
{
    for (const Prompt::Question &q : questions) {
        multiSelect.push_back(q.multiSelect);
        chosen.emplace_back();
        typed.append(QString());
    }
}

void PromptDraft::choose(const QString &label, qsizetype question)
{
    if (!has(question))
        return;
    QStringList &list = chosen[size_t(question)];
    if (!multiSelect[size_t(question)]) {
        list = QStringList {label};
        // A single-choice slot holds either a pick or typed text, so each clears the other.
        typed[question].clear();
        return;
    }
    const qsizetype at = list.indexOf(label);
    if (at >= 0)
        list.removeAt(at);
    else
        list.append(label);
}

void PromptDraft::setTyped(const QString &text, qsizetype question)
{
    if (!has(question))
        return;
    typed[question] = firstCharacters(text, kTypedLimit);
    // Blank text is stored but leaves the pick standing.
    if (!multiSelect[size_t(question)] && !text.trimmed().isEmpty())
        chosen[size_t(question)].clear();
}

bool PromptDraft::isChosen(const QString &label, qsizetype question) const
{
    return has(question) && chosen[size_t(question)].contains(label);
}

QString PromptDraft::typedAnswer(qsizetype question) const
{
    return has(question) ? typed.at(question) : QString();
}

std::optional<std::vector<QStringList>> PromptDraft::answers() const
{
    std::vector<QStringList> out;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const QString t = typed.at(qsizetype(i)).trimmed();
        QStringList answer;
        if (multiSelect[i]) {
            answer = chosen[i];
            // Typed text follows the picks: A and B with " C " typed give A, B, C.
            if (!t.isEmpty())
                answer << t;
        } else {
            answer = t.isEmpty() ? chosen[i] : QStringList {t};
        }
        // One unanswered question withholds the whole reply, while a draft without questions gives
        // an empty list.
        if (answer.isEmpty())
            return std::nullopt;
        out.push_back(answer);
    }
    return out;
}

} // namespace quorvel
