#pragma once

// The person's unsent answers to a question prompt: per question, whether several options
// may be chosen, the labels chosen in the order chosen, and a typed answer.

#include "Protocol/Prompt.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

struct PromptDraft {
    static constexpr qsizetype kTypedLimit = 500;

    std::vector<bool> multiSelect;
    std::vector<QStringList> chosen;
    QStringList typed;

    PromptDraft() = default;
    explicit PromptDraft(const std::vector<Prompt::Question> &questions);

    // A single choice replaces the pick and clears the typed answer; a multiple choice
    // toggles the label. Indexes outside the draft change nothing.
    void choose(const QString &label, qsizetype question);
    // Keeps the first 500 characters (grapheme clusters); text in a single-choice question clears its pick.
    void setTyped(const QString &text, qsizetype question);

    bool isChosen(const QString &label, qsizetype question) const;
    QString typedAnswer(qsizetype question) const;

    // One answer per question, or none while a question has none.
    std::optional<std::vector<QStringList>> answers() const;

    bool operator==(const PromptDraft &) const = default;

private:
    bool has(qsizetype question) const { return question >= 0 && question < qsizetype(chosen.size()); }
};

} // namespace quorvel
