/*
 * Classifies a session's start screen from its text lines alone, keeping no state between calls.
 * The entry point of() looks for the trust question, then for the input box, and otherwise reports
 * starting. For a trust question, the same lines also yield the key presses that accept it.
 */
#include "Features/Session/Model/ClaudeStartup.h"

namespace quorvel {

bool ClaudeStartup::isTrustPrompt(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("Yes, I trust this folder")) || line.contains(QLatin1String("Do you trust the files in this folder"))
            || line.trimmed() == QLatin1String("Accessing workspace:"))
            return true;
    }
    return false;
}

std::optional<std::vector<KeyName>> ClaudeStartup::trustKeysFor(const QStringList &lines)
{
    enum class Option { yes, other };
    std::vector<Option> options;
    std::optional<size_t> marked;
    std::optional<size_t> yes;
    for (const QString &raw : lines) {
        QString line = raw.trimmed();
        bool isMarked = false;
        if (line.startsWith(QStringLiteral("❯"))) {
            isMarked = true;
            line = line.mid(1).trimmed();
        }
        // A number with a dot, as in "2. Yes,", is dropped so that the option's wording starts the
        // line. Digits without a dot stay, and such a line is no option.
        qsizetype digits = 0;
        while (digits < line.size() && line.at(digits).isDigit())
            ++digits;
        if (digits > 0 && digits < line.size() && line.at(digits) == u'.')
            line = line.mid(digits + 1).trimmed();
        std::optional<Option> option;
        if (line.startsWith(QLatin1String("Yes,")))
            option = Option::yes;
        else if (line.startsWith(QLatin1String("No,")))
            option = Option::other;
        // Other lines are not counted, so positions are in options, not screen rows.
        if (!option)
            continue;
        // The first marked option is the current one.
        if (isMarked && !marked)
            marked = options.size();
        if (*option == Option::yes && !yes)
            yes = options.size();
        options.push_back(*option);
    }
    if (!marked || !yes)
        return std::nullopt;
    std::vector<KeyName> keys;
    const KeyName step = *yes < *marked ? KeyName::up : KeyName::down;
    // The sizes are unsigned, so the smaller is subtracted from the larger. Marked 2 and yes 0
    // give up, up, enter; equal positions give enter alone.
    const size_t distance = *yes < *marked ? *marked - *yes : *yes - *marked;
    keys.insert(keys.end(), distance, step);
    keys.push_back(KeyName::enter);
    return keys;
}

bool ClaudeStartup::isReady(const QStringList &lines)
{
    // The input box: a prompt line right below a rule.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if ((line.startsWith(QStringLiteral("❯")) || line.startsWith(u'>')) && lines.at(i - 1).trimmed().startsWith(QStringLiteral("───")))
            return true;
    }
    return false;
}

ClaudeStartup ClaudeStartup::of(const std::optional<QStringList> &lines)
{
    if (!lines)
        return starting();
    // This comes before isReady(), which a marked option right below a rule would also satisfy.
    if (isTrustPrompt(*lines))
        return trustFolder(trustKeysFor(*lines));
    if (isReady(*lines))
        return ready();
    return starting();
}

} // namespace quorvel
