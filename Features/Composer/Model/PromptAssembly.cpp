/*
 * Builds the text of a prompt and chooses the route it leaves by. Typed text and blocks are joined
 * first, line breaks are removed if the receiver cannot take them, and the attachment lists come
 * last. Plan feedback follows a separate path: it has a length limit, carries no attachments, and
 * gives up queued comments until it fits. Nothing is stored here; callers pass in all inputs.
 */
#include "Features/Composer/Model/PromptAssembly.h"

#include "Connection/HealthCheck.h"
#include "Protocol/Characters.h"

namespace quorvel::PromptAssembly {

namespace {

const QString kPartSeparator = QStringLiteral("\n\n");

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

void appendList(QString &out, const QStringList &paths, const char *one, const char *many)
{
    if (paths.isEmpty())
        return;
    const QString label = QLatin1String(paths.size() == 1 ? one : many);
    const QString joined = paths.join(QStringLiteral(", "));
    // The wording depends on what is already in the text, so the second list sees the first. Empty
    // text, images a.png and b.png and file c.txt give "Look at the attached images: a.png, b.png
    // (attached file: c.txt)".
    if (out.isEmpty())
        out = QStringLiteral("Look at the ") + label + QStringLiteral(": ") + joined;
    else
        out += QStringLiteral(" (") + label + QStringLiteral(": ") + joined + QLatin1Char(')');
}

} // namespace

QString attachmentPrompt(const QString &text, const QStringList &images, const QStringList &files)
{
    QString out = text.trimmed();
    appendList(out, images, "attached image", "attached images");
    appendList(out, files, "attached file", "attached files");
    return out;
}

QString flattened(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (isLineBreak(c)) {
            // Skipping empty pieces makes a CR LF pair or a blank line collapse into a single
            // space.
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces.join(QLatin1Char(' '));
}

bool takesMultiLine(const std::optional<QString> &localDaemonVersion)
{
    return localDaemonVersion && versionAtLeast(*localDaemonVersion, kMultiLineVersion);
}

QString compose(const QString &promptText, const QStringList &blocks, bool multiLine,
                const QStringList &images, const QStringList &files)
{
    QStringList parts;
    const QString typed = promptText.trimmed();
    if (!typed.isEmpty())
        parts << typed;
    for (const QString &b : blocks) {
        if (!b.isEmpty())
            parts << b;
    }
    QString joined = parts.join(kPartSeparator);
    // Flattening must follow the joining, since the separators between the parts are line breaks
    // themselves.
    if (!multiLine)
        joined = flattened(joined);
    return attachmentPrompt(joined, images, files);
}

QString promptText(const QString &typed, const std::optional<QString> &shareText)
{
    if (shareText && typed.trimmed().isEmpty())
        return kShareCommentsPrompt;
    return typed;
}

QString boardPictureName(const QDateTime &now)
{
    return QStringLiteral("annotated-") + QString::number(now.toSecsSinceEpoch());
}

QString elementScreenshotName(const QDateTime &now)
{
    return QStringLiteral("element-") + QString::number(now.toSecsSinceEpoch());
}

Way chooseWay(const WayInputs &in)
{
    // Plan mode is tested first and wins when a plan is shown as well. Attachments and elements do
    // not prevent it, but they do rule out plan feedback; marks rule out both.
    if (in.showsPlanModeChip && !in.hasMarks)
        return Way::planMode;
    if (!in.agentIsShell && !in.planDismissed && in.showsPlan && !in.hasAttachments && !in.hasElements && !in.hasMarks)
        return Way::planFeedback;
    return Way::ordinary;
}

PlanFeedback planFeedback(const QString &typed, qsizetype queuedComments,
                          const std::function<std::optional<QString>(qsizetype)> &shareTextFor)
{
    // The answer trims the feedback before it counts, so measure it the same way.
    auto fits = [](const QString &t) { return characterCount(t.trimmed()) <= kPlanFeedbackLimit; };
    // Counts down from the whole queue, so the first fit takes the most comments. With 100 typed
    // characters and blocks of 2500 for three comments and 1500 for two, three fail and two give
    // 100+2+1500=1602, within 2000.
    for (qsizetype n = queuedComments; n > 0; --n) {
        const std::optional<QString> share = shareTextFor ? shareTextFor(n) : std::nullopt;
        if (!share)
            continue;
        const QString text = promptText(typed, share) + kPartSeparator + *share;
        if (fits(text))
            return {text, n};
    }
    // No comment fits: the typed text alone, when there is any; the sentence that stands in
    // for empty text would say nothing without its comments.
    if (typed.trimmed().isEmpty() && queuedComments > 0)
        return {std::nullopt, 0};
    if (!fits(typed))
        return {std::nullopt, 0};
    // With nothing typed and nothing queued this returns an empty text, not none.
    return {typed, 0};
}

QString planFeedbackTooLong(qsizetype length)
{
    return QStringLiteral("Plan feedback can be at most %1 characters; this one has %2. Shorten it, or send fewer comments with it.")
        .arg(kPlanFeedbackLimit)
        .arg(length);
}

} // namespace quorvel::PromptAssembly
