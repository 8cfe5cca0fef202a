// The command center page's highlight viewer sheet, shown while a reel is being viewed.

#include "Features/CommandCenter/Views/CommandCenterPage.h"

#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Link/MacLink.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;

MacLink *CommandCenterPage::link(const QString &macId) const
{
    // Null entries are passed over and the first match wins, so the order of allLinks decides
    // between equal ids.
    for (MacLink *l : m_context.allLinks())
        if (l && l->id() == macId)
            return l;
    return nullptr;
}

void CommandCenterPage::openHighlights(const CommandCenterLine &line, const std::optional<QString> &tileId)
{
    setHighlightOpening(HighlightOpening {line, tileId});
}

// Changes the opening and the sheet together, so that a sheet is up just while an opening is set.
// The same value again does nothing; a different one replaces the sheet instead of updating it.
void CommandCenterPage::setHighlightOpening(std::optional<HighlightOpening> opening)
{
    if (opening == m_highlightOpening)
        return;
    m_highlightOpening = std::move(opening);
    if (QDialog *old = m_highlightSheet) {
        // The pointer is cleared and the signals are cut before hiding, so nothing the old sheet
        // emits while it closes can come back here and wipe an opening that was just set.
        m_highlightSheet = nullptr;
        // An action of the viewer inside it may be running: it goes once that returns.
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (m_highlightOpening) {
        m_highlightSheet = makeHighlightSheet(*m_highlightOpening);
        m_highlightSheet->open();
    }
}

QDialog *CommandCenterPage::makeHighlightSheet(const HighlightOpening &opening)
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(u"talk-highlight-sheet"_s);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(880, 550);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CommandCenterPage> self(this);
    // The viewer's actions close the sheet first and go on only if the page still exists. Closing
    // merely schedules the sheet's deletion, so the running closure and the values it holds
    // outlast the call.
    auto closeFirst = [self] {
        if (!self)
            return false;
        self->setHighlightOpening(std::nullopt);
        return true;
    };
    const CommandCenterLine &line = opening.line;
    MacLink *link = this->link(line.macId);
    if (!link) {
        // The computer went (unpaired) while its line was on screen.
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addStretch(1);
        auto *text = new views::ToneText(u"The computer these highlights came from is no longer linked."_s, P::inkSecondary, T::body.font(), sheet);
        text->setObjectName(u"talk-highlight-gone"_s);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *close = new QPushButton(u"Close"_s, sheet);
        close->setObjectName(u"talk-highlight-close"_s);
        connect(close, &QPushButton::clicked, this, [closeFirst] { closeFirst(); });
        layout->addWidget(close, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    } else {
        // Route and session are copied into the closures because closing resets
        // m_highlightOpening, which `line` refers into. The session is the one known when the
        // sheet was made; without one, the changes action just closes the sheet.
        const auto route = line.route();
        const std::optional<Session> sessionNow = route ? link->session(route->sessionId) : std::nullopt;
        auto *viewer = new HighlightViewerView(line, link->client<MacHighlights>(), opening.tileId, sessionNow, sheet);
        connect(viewer, &HighlightViewerView::sessionAsked, this, [self, closeFirst, route] {
            if (closeFirst() && route)
                self->m_context.openSession(route->macId, route->sessionId);
        });
        // The board opens only for a tile with both a group and a canvas; for another tile the
        // sheet still closes.
        connect(viewer, &HighlightViewerView::boardAsked, this, [self, closeFirst](const HighlightTile &tile) {
            if (closeFirst() && tile.group && tile.canvas)
                self->m_context.openBoard(*tile.group, *tile.canvas);
        });
        connect(viewer, &HighlightViewerView::changesAsked, this, [self, closeFirst, sessionNow] {
            if (closeFirst() && sessionNow)
                self->m_context.toggleChanges(*sessionNow);
        });
        connect(viewer, &HighlightViewerView::closeAsked, this, [closeFirst] { closeFirst(); });
        layout->addWidget(viewer);
    }
    // Escape or the window's close clears the opening too.
    connect(sheet, &QDialog::finished, this, [this] { setHighlightOpening(std::nullopt); });
    return sheet;
}

} // namespace quorvel
