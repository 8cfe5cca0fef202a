/*
 * Keeps a capped list of sent prompts without repeats and lets a cursor step through it. record
 * changes the list, saves it, rebuilds the derived forms and then signals. Walk stores just a
 * position and a draft and is handed the entries on each call, so it has to cope with a list that
 * changed between steps.
 */
#include "Features/Composer/Model/PromptHistory.h"

#include "Features/Composer/Model/PromptAssembly.h"
#include "Link/LinkBudget.h"

namespace quorvel {

namespace {

// Canonically equivalent texts count as one prompt.
bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

PromptHistory::PromptHistory(SettingsStore *defaults, QStringList entries, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_entries(std::move(entries))
{
    formSent();
}

void PromptHistory::formSent()
{
    m_sentForms = m_entries;
    for (const QString &entry : m_entries)
        if (entry.size() > LinkBudget::kMaxTextChars)
            if (QString line = PromptAssembly::flattened(entry); line != entry)
                m_sentForms << line;
}

PromptHistory *PromptHistory::load(SettingsStore *defaults, QObject *parent)
{
    QStringList stored;
    if (defaults)
        stored = settings::promptHistory.value(defaults);
    return new PromptHistory(defaults, std::move(stored), parent);
}

void PromptHistory::record(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // A repeat of the newest entry ends here, with no write and no signal.
    if (!m_entries.isEmpty() && sameText(m_entries.last(), trimmed))
        return;
    // An older copy moves to the end: a, b, c with a recorded again becomes b, c, a.
    m_entries.removeIf([&](const QString &e) { return sameText(e, trimmed); });
    m_entries.append(trimmed);
    if (m_entries.size() > kLimit)
        m_entries.remove(0, m_entries.size() - kLimit);
    if (m_defaults)
        settings::promptHistory.set(m_entries, m_defaults);
    // Rebuilt before the signal, so that listeners read forms that match the entries.
    formSent();
    emit entriesChanged();
}

std::optional<QString> PromptHistory::Walk::back(const QString &current, const QStringList &entries)
{
    if (entries.isEmpty())
        return std::nullopt;
    qsizetype start;
    // An index outside the list starts a new walk from the newest entry, with the current text as
    // its draft.
    if (!index || *index >= entries.size() || *index < 0) {
        draft = current;
        start = entries.size();
    } else if (*index < 1) {
        return std::nullopt;
    } else {
        start = *index;
    }
    index = start - 1;
    return entries.at(*index);
}

std::optional<QString> PromptHistory::Walk::forward(const QStringList &entries)
{
    if (!index)
        return std::nullopt;
    if (*index + 1 < entries.size()) {
        index = *index + 1;
        return entries.at(*index);
    }
    index.reset();
    return draft;
}

} // namespace quorvel
