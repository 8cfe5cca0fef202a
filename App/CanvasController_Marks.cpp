// The canvas marks that go with a prompt: the block that carries them, with board pictures.

#include "App/CanvasController.h"

#include "App/ToolboxController.h"
#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"
#include "Features/Canvas/Model/PickedBoardSource.h"
#include "Features/Composer/Model/PromptAssembly.h"
#include "Link/MacLink.h"
#include "UI/ImageEncoder.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

// The result keeps the order of the group's marks, not of the ids, and an id with no mark is
// dropped: marks a, b, c with ids c, x, a give a, c.
std::vector<CanvasAnnotate::Mark> CanvasController::canvasMarks(const QString &group, const QStringList &ids) const
{
    std::vector<CanvasAnnotate::Mark> out;
    for (const CanvasAnnotate::Mark &mark : canvasMarks(group))
        if (ids.contains(mark.id))
            out.push_back(mark);
    return out;
}

// A coroutine, so its arguments are taken by value: references could dangle once it suspends.
// Marks, tab and folder are read before the first wait, so later changes to them don't mix into
// this block.
QCoro::Task<QString> CanvasController::annotationsBlock(QString group, QString sessionId, QPointer<MacLink> link, QStringList ids)
{
    QPointer<CanvasController> self(this);
    const std::vector<CanvasAnnotate::Mark> marks = canvasMarks(group, ids);
    const ToolTab tab = canvasTab(group).value_or(ToolTab {Tool::canvas, std::nullopt});
    const QString folder = canvasFolder(tab, group).value_or(QString());
    std::map<QString, QString> pictures;
    for (const auto &[file, board] : CanvasAnnotate::markedBoards(marks)) {
        (void)board;
        // The waits of the previous board may have outlived the controller, and boardPicture needs
        // it.
        if (!self)
            co_return QString();
        const std::optional<QByteArray> png = co_await boardPicture(group, file);
        // A board that can't be pictured, encoded or uploaded only loses its picture; its marks
        // still reach the prompt.
        if (!png || !self || !link)
            continue;
        const QString name = PromptAssembly::boardPictureName(QDateTime::currentDateTimeUtc());
        const auto encoded = co_await ui::ImageEncoder::encode(*png, name);
        if (!encoded || !link)
            continue;
        const MacLink::UploadResult up = co_await link->upload(QUuid::createUuid().toString(QUuid::WithoutBraces), sessionId,
                                                               encoded->name, encoded->mime, encoded->data);
        if (up.kind == MacLink::UploadResult::Kind::saved)
            pictures[file] = up.text;
    }
    // A marked element's line, read from its board; the page's file name is read only inside
    // the canvas folder, and off the main thread, since an agent writes the boards.
    auto reading = QtConcurrent::run([marks, folder] {
        std::map<QString, int> lines;
        for (const CanvasAnnotate::Mark &mark : marks) {
            if (!mark.element)
                continue;
            // A mark whose board or element can't be read gets no entry, rather than a line of 0.
            if (const auto text = boardText(folder, mark.file))
                if (const auto line = CanvasAnnotate::line(*mark.element, *text))
                    lines[mark.id] = *line;
        }
        return lines;
    });
    // The worker holds copies and no pointer to the controller, so it can finish even if the
    // controller goes during this wait.
    const std::map<QString, int> lines = co_await std::move(reading);
    if (!self)
        co_return QString();
    co_return canvasAnnotationsPrompt(marks, folder, pictures, lines);
}

} // namespace quorvel
