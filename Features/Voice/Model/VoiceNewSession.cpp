/*
 * Validates the arguments for a new session and derives its agent, its name and the project labels
 * offered to the model. Text is flattened to one line before it is measured, so line breaks
 * neither count towards a limit nor make a blank field look filled.
 */
#include "Features/Voice/Model/VoiceNewSession.h"

#include "Features/Composer/Model/PromptAssembly.h"
#include "Link/SessionNames.h"
#include "Protocol/Characters.h"

#include <map>

namespace quorvel {

namespace {

constexpr qsizetype kTitleLimit = 60;
// Title and purpose are refused above their limits, whereas a first prompt is cut to its limit.
constexpr qsizetype kPurposeLimit = 200;
constexpr qsizetype kPromptLimit = 1000;

} // namespace

QString voiceOneLineText(const QString &text)
{
    return PromptAssembly::flattened(text).trimmed();
}

QString VoiceNewSession::Problem::message() const
{
    if (kind == Kind::missing)
        return QStringLiteral("create_session needs ") + what + QLatin1Char('.');
    return QStringLiteral("The ") + what + QStringLiteral(" is longer than ") + QString::number(limit) + QStringLiteral(" characters. Shorten it.");
}

// The first problem found is the one reported, in the order title, purpose, project. A title of 61
// characters gives "The title is longer than 60 characters. Shorten it."
std::variant<VoiceNewSession, VoiceNewSession::Problem> VoiceNewSession::check(const std::optional<QString> &title,
    const std::optional<QString> &purpose, const std::optional<QString> &project, const std::optional<QString> &initialPrompt)
{
    const QString t = voiceOneLineText(title.value_or(QString()));
    const QString p = voiceOneLineText(purpose.value_or(QString()));
    const QString proj = project.value_or(QString()).trimmed();
    if (t.isEmpty())
        return Problem {Problem::Kind::missing, QStringLiteral("a title"), 0};
    if (characterCount(t) > kTitleLimit)
        return Problem {Problem::Kind::tooLong, QStringLiteral("title"), kTitleLimit};
    if (p.isEmpty())
        return Problem {Problem::Kind::missing, QStringLiteral("a purpose"), 0};
    if (characterCount(p) > kPurposeLimit)
        return Problem {Problem::Kind::tooLong, QStringLiteral("purpose"), kPurposeLimit};
    if (proj.isEmpty())
        return Problem {Problem::Kind::missing, QStringLiteral("a project_context"), 0};
    VoiceNewSession out {t, p, proj, std::nullopt};
    // A blank prompt counts as none, so firstPrompt is never an empty string.
    if (initialPrompt) {
        const QString line = voiceOneLineText(*initialPrompt);
        if (!line.isEmpty())
            out.firstPrompt = firstCharacters(line, kPromptLimit);
    }
    return out;
}

std::optional<QString> VoiceNewSession::agent(const QString &preferred, const QStringList &available)
{
    // The shell is taken out first, so even a preferred "shell" falls through to the other
    // choices.
    QStringList left;
    for (const QString &a : available)
        if (a != QLatin1String("shell"))
            left << a;
    if (left.contains(preferred))
        return preferred;
    if (left.contains(QStringLiteral("claude")))
        return QStringLiteral("claude");
    if (left.isEmpty())
        return std::nullopt;
    return left.first();
}

QString VoiceNewSession::sessionName(const QString &title, const QSet<QString> &taken)
{
    const QString base = sessionSlug(title);
    // Names are compared by the id made from them, since `taken` holds ids and not slugs.
    if (!taken.contains(sessionIdFor(base)))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString suffix = QLatin1Char('-') + QString::number(n);
        // The base is shortened to make room for the suffix: with a limit of 40, "-2" leaves 38
        // characters of it and "-10" leaves 37.
        const QString candidate = base.left(kSessionNameLimit - suffix.size()) + suffix;
        if (!taken.contains(sessionIdFor(candidate)))
            return candidate;
    }
}

QStringList VoiceProject::labels(const std::vector<VoiceProject> &projects)
{
    // Names are counted before any label is made, so the first of two namesakes is qualified too:
    // "Site" on A and "site" on B become "Site (on A)" and "site (on B)". Namesakes on one
    // computer share a label, which is listed once.
    std::map<QString, int> counts;
    for (const VoiceProject &p : projects)
        ++counts[p.name.toLower()];
    QStringList out;
    for (const VoiceProject &p : projects) {
        const QString label = counts[p.name.toLower()] == 1 ? p.name : p.name + QStringLiteral(" (on ") + p.computer + QLatin1Char(')');
        if (!out.contains(label))
            out << label;
    }
    return out;
}

std::optional<QString> VoiceProject::listText(const std::vector<VoiceProject> &projects)
{
    const QStringList l = labels(projects);
    if (l.isEmpty())
        return std::nullopt;
    return QStringLiteral("Projects a new session can be started in (project_context of create_session): ") + l.join(QStringLiteral(", "))
        + QLatin1Char('.');
}

bool VoiceProject::looksLikePath(const QString &text)
{
    // A tilde counts only at the start, but two dots count anywhere, so "a..b" is taken for a
    // path.
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.startsWith(QLatin1Char('~'))
        || text.contains(QLatin1String(".."));
}

} // namespace quorvel
