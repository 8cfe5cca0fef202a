/*
 * Composes the English texts that tell an agent what to do with a canvas folder. The build and
 * carry-on prompts both name their boards through `boardsPhrase`, so the two word a revision
 * alike. `designCanvasBlock` stands apart: it takes a folder and a revision number instead of
 * boards, and wraps its instructions in a tag. Nothing here reads the boards or the disk; the
 * texts depend on the arguments alone.
 */
#include "Features/Canvas/Model/CanvasBuildPrompts.h"

#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Protocol/SessionTexts.h"

#include <QDir>

namespace quorvel {

namespace {

QString attributeEscaped(QString value)
{
    // The ampersand must go first. Replaced later, it would also hit the entities written by the
    // other steps, and "<" would end up as "&amp;lt;".
    return value.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

} // namespace

QString boardsPhrase(const std::vector<CanvasBoard> &boards)
{
    QStringList names;
    for (const CanvasBoard &b : boards)
        names << b.file;
    const QString joined = names.join(QStringLiteral(", "));
    // The first board alone decides the wording, so the number fits the whole list when its boards
    // share a revision, as those from `newestBoards` do. An empty list, an unnumbered first board
    // and revision 0 all give 0 and so take the second form. With "R3 a.html" and "R3 b.html" the
    // result is "revision R3 (R3 a.html, R3 b.html)".
    const int first = boards.empty() ? 0 : boardRevision(boards.front().file).value_or(0);
    if (first >= 1)
        return QStringLiteral("revision R") + QString::number(first) + QStringLiteral(" (") + joined + QLatin1Char(')');
    return QStringLiteral("the boards (") + joined + QLatin1Char(')');
}

// The opening is what the turn kind recognises as a build turn.
QString canvasBuildPrompt(const QString &path, const std::vector<CanvasBoard> &boards)
{
    return QStringLiteral("Build the design on the canvas:") + QStringLiteral(" implement ") + boardsPhrase(boards)
        + QStringLiteral(" in this project's code. The boards are ") + QStringLiteral("self-contained HTML files in ") + homeShortened(path)
        + QStringLiteral("; treat them as the design to build, read each one first, and don't change ") + QStringLiteral("the board files.");
}

QString canvasCarryOnPrompt(const QString &path, const std::vector<CanvasBoard> &boards)
{
    return QStringLiteral("We're carrying on a design on the canvas in a new session. Read the boards in ") + homeShortened(path)
        + QStringLiteral(", newest ") + boardsPhrase(boards)
        + QStringLiteral(", then say in a line or two what they show and wait for what to change next. Don't ")
        + QStringLiteral("change any code or board yet.");
}

QString designCanvasBlock(const QString &folder, int revision, const std::optional<QString> &name)
{
    const QString n = QString::number(revision);
    QString block = QStringLiteral("<design-canvas folder=\"") + folder + QStringLiteral("\" revision=\"R") + n + QLatin1Char('"');
    // Without a name the attribute is left out; a name that is set but empty is still written, as
    // name="".
    if (name)
        block += QStringLiteral(" name=\"") + attributeEscaped(*name) + QLatin1Char('"');
    block += QStringLiteral(">\nDesign on the canvas: write each design as one self-contained HTML file in that folder (its CSS in a "
                            "<style>, no build step; an image goes beside it in the folder, linked by a relative path), and give its "
                            "size with <meta name=\"board\" content=\"1280x800\">. Work in revisions: this request is revision R")
        + n;
    block += QStringLiteral(". Name each file R") + n + QStringLiteral(" plus a letter per idea, then what it is: \"R") + n
        + QStringLiteral("A \u00B7 Cards.html\", \"R") + n + QStringLiteral("B \u00B7 Table.html\"");
    block += QStringLiteral(". Never edit or delete the files of earlier revisions; to change a board, copy it into this revision and "
                            "change the copy. Only when asked to start over, delete the old files and begin again at R1A. The canvas "
                            "shows each revision as a row, the newest at the bottom, and redraws a board as soon as its file is saved. "
                            "Design only here: never as a ")
        + canvasChatSite + QStringLiteral(" artifact or page, unless asked for one there by name.\n</design-canvas>");
    return block;
}

} // namespace quorvel
