#pragma once

// The prompts the person sent, newest last, at most 200, kept under quorvel.mac.promptHistory.
// One history serves every composer of every computer; the arrow keys walk it.

#include "Features/System/Model/Setting.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace quorvel {

namespace settings {
// The prompts the person sent, oldest first.
inline const Setting<QStringList> promptHistory {"quorvel.mac.promptHistory", QStringList()};
} // namespace settings

class PromptHistory : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kLimit = 200;

    // Where a walk through the history stands, and what was typed before it began.
    struct Walk {
        std::optional<qsizetype> index;
        QString draft;

        // Up arrow: an older entry, or nothing when there is none to show.
        std::optional<QString> back(const QString &current, const QStringList &entries);
        // Down arrow: a newer entry, the saved draft when the walk ends, or nothing.
        std::optional<QString> forward(const QStringList &entries);

        bool operator==(const Walk &) const = default;
    };

    // `entries`: what the settings hold under the key (empty when absent or not texts).
    // `defaults` may be null: the history then lives in memory only.
    PromptHistory(SettingsStore *defaults, QStringList entries, QObject *parent = nullptr);
    // Reads the stored list from `defaults` itself.
    static PromptHistory *load(SettingsStore *defaults, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }
    const QStringList &entries() const { return m_entries; }
    // The entries as they may have gone out, where a whole copy is asked for (a stopped turn's
    // Resend, when the link kept only the prompt's beginning): each as recorded, and those longer
    // than the link keeps of a text also on one line, as a service that takes no line breaks
    // was sent them (PromptAssembly::flattened).
    const QStringList &sentForms() const { return m_sentForms; }

    // Keeps the trimmed text as the newest entry, once; writes the list when it changed.
    void record(const QString &text);

signals:
    void entriesChanged();

private:
    void formSent();

    SettingsStore *m_defaults;
    QStringList m_entries;
    QStringList m_sentForms;
};

} // namespace quorvel
