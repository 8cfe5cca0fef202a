#pragma once

// The one text a composer hands to a session: the typed text, then the design-canvas block,
// one block per picked element, the share-comments block and the annotations block, blank
// lines between them, then the lists of attached images and files. Agents read it and the
// sent-prompt view reads it back, so order and separators are fixed.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel::PromptAssembly {

// The oldest local service that takes line breaks as they are.
inline const QString kMultiLineVersion = QStringLiteral("1.0.3");
// Stands in for empty typed text when share-link comments go along.
inline const QString kShareCommentsPrompt = QStringLiteral("Reviewers commented on this on the share link. Address their comments.");
// Plan feedback beyond this many characters would be cut by the answer.
inline constexpr qsizetype kPlanFeedbackLimit = 2000;

// Trims the text and appends "(attached image: ...)" / "(attached files: ...)", or starts
// "Look at the attached ...: " when nothing else is there.
QString attachmentPrompt(const QString &text, const QStringList &images, const QStringList &files);

// One line: split at every line-break character, empty pieces dropped, joined with a space.
QString flattened(const QString &text);

// Whether the local service takes multi-line prompts; unknown counts as no.
bool takesMultiLine(const std::optional<QString> &localDaemonVersion);

// The parts (trimmed prompt text, then the blocks) without empty ones, two line breaks
// apart, flattened unless multi-line, then the attachment lists.
QString compose(const QString &promptText, const QStringList &blocks, bool multiLine,
                const QStringList &images, const QStringList &files);

// The typed text as typed, or the share-comments sentence when comments go and nothing
// was typed.
QString promptText(const QString &typed, const std::optional<QString> &shareText);

// "annotated-" and the whole seconds since 1970: the name of a board picture.
QString boardPictureName(const QDateTime &now);
// "element-" and the whole seconds since 1970: the name of a picked element's screenshot.
QString elementScreenshotName(const QDateTime &now);

enum class Way { planMode, planFeedback, ordinary };

struct WayInputs {
    bool showsPlanModeChip = false;
    bool hasMarks = false;
    bool agentIsShell = false;
    bool planDismissed = false;
    bool showsPlan = false;
    bool hasAttachments = false;
    bool hasElements = false;
};
Way chooseWay(const WayInputs &in);

// Feedback on the agent's plan, fitted to the limit. The comments are taken from the front
// of the queue for as long as the text still fits; those that do not fit stay queued.
struct PlanFeedback {
    // The text to send; none when even the typed text alone is over the limit.
    std::optional<QString> text;
    // How many queued comments went into it.
    qsizetype commentsTaken = 0;
};
// `shareTextFor(n)`: the share-comments block of the first n queued comments (none for 0).
PlanFeedback planFeedback(const QString &typed, qsizetype queuedComments,
                          const std::function<std::optional<QString>(qsizetype)> &shareTextFor);

// What the person is told when the feedback cannot fit.
QString planFeedbackTooLong(qsizetype length);

} // namespace quorvel::PromptAssembly
