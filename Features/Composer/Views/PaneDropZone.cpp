/*
 * Turns drag and drop events on a pane into attachments or session moves, and paints what a drop
 * will do. The zone is an event filter on the pane: a drag is summed up from its mime data and
 * judged by PaneDrop, the result goes out as hoverChanged, and a drop goes through perform, which
 * asks the link to move a session or emits one signal per attachment. The overlay does not call
 * the zone; it takes a finished hover value and keeps itself over its parent.
 */
#include "Features/Composer/Views/PaneDropZone.h"

#include "Features/Sidebar/Model/SidebarDrop.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/DropAnswer.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

namespace {

// Null mime data gives the default summary. URLs that are not local files are left out of the
// count: two local files, one web URL and image data make attachmentItems 2 + 1 = 3.
PaneDrop::DragSummary summary(const QMimeData *mime)
{
    PaneDrop::DragSummary s;
    if (!mime)
        return s;
    s.hasSession = mime->hasFormat(SessionDragItem::mimeType);
    int files = 0;
    for (const QUrl &u : mime->urls())
        if (u.isLocalFile())
            ++files;
    // Image data is an item of its own beside the files (a page's picture with its files).
    s.attachmentItems = files + (mime->hasImage() ? 1 : 0);
    return s;
}

} // namespace

// The pane is the QObject parent, so the zone is destroyed with it.
PaneDropZone::PaneDropZone(MacLink *link, QWidget *pane, const PaneDropHost *host)
    : QObject(pane), m_link(link), m_pane(pane), m_host(host)
{
    Q_ASSERT(host);
    pane->setAcceptDrops(true);
    pane->installEventFilter(this);
}

std::optional<PaneDrop::Hover> PaneDropZone::hover(const QMimeData *mime) const
{
    const Session s = m_host->paneSession();
    return PaneDrop::hover(summary(mime), s.status == SessionStatus::gone);
}

// A session item is tried first and, once it parses, ends the drop, even if the pane's own session
// is gone; attachments are refused for a gone session. If the item does not parse, the same data
// is still searched for files and an image.
bool PaneDropZone::perform(const QMimeData *mime)
{
    if (!mime)
        return false;
    const Session pane = m_host->paneSession();
    if (mime->hasFormat(SessionDragItem::mimeType)) {
        if (const auto item = SessionDragItem::fromJson(mime->data(SessionDragItem::mimeType))) {
            // Taken at once; the move runs on a later turn, as a loaded item would.
            const std::optional<QString> dragged = item->sessionId;
            QPointer<MacLink> link = m_link;
            const QString target = pane.id;
            // The closure holds copies and a guarded link, not the zone, so it does not depend on
            // the zone still being there. The session list is read when it runs, and if moveOnto
            // finds no move, nothing is sent.
            QTimer::singleShot(0, link, [link, dragged, target] {
                if (!link || !dragged)
                    return;
                if (const auto move = SessionDrop::moveOnto(*dragged, target, link->sessions()))
                    link->moveSession(move->sessionId, move->group, move->index);
            });
            return true;
        }
    }
    if (pane.status == SessionStatus::gone)
        return false;
    std::vector<PendingAttachment> items;
    for (const QUrl &u : mime->urls())
        if (u.isLocalFile())
            items.push_back(PendingAttachment::file(u));
    if (mime->hasImage()) {
        // PNG bytes offered by the drag are taken as they are; the image is encoded here only when
        // there are none. A null image leaves `data` empty, and then no image item is added.
        QByteArray data = mime->data(QStringLiteral("image/png"));
        if (data.isEmpty()) {
            const QImage image = qvariant_cast<QImage>(mime->imageData());
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!image.isNull())
                image.save(&buffer, "PNG");
        }
        if (!data.isEmpty()) {
            // Text beside the picture is read as a path for its last part: "pics/cat.png" suggests
            // "cat.png".
            const QString suggested = mime->hasText() ? QFileInfo(mime->text().trimmed()).fileName() : QString();
            items.push_back(PendingAttachment::image({QUuid::createUuid(), data, PaneDrop::droppedImageName(suggested)}));
        }
    }
    if (items.empty())
        return false;
    const QString id = pane.id;
    for (PendingAttachment &item : items)
        Q_EMIT attachmentDropped(id, std::move(item));
    return true;
}

bool PaneDropZone::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pane)
        return QObject::eventFilter(watched, event);
    // The drag events handled here return true, so the pane's own handlers do not get them.
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        const auto h = hover(e->mimeData());
        Q_EMIT hoverChanged(h);
        ui::answerDrop(e, h.has_value());
        return true;
    }
    // Answered again for each move, but without hoverChanged, which goes out on enter, leave and
    // drop.
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        ui::answerDrop(e, hover(e->mimeData()).has_value());
        return true;
    }
    case QEvent::DragLeave:
        Q_EMIT hoverChanged(std::nullopt);
        return true;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        // Sent before the drop is carried out, so a refused drop ends the hover too.
        Q_EMIT hoverChanged(std::nullopt);
        ui::answerDrop(e, perform(e->mimeData()));
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- PaneDropOverlay -------------------------------------------------------------------------

PaneDropOverlay::PaneDropOverlay(PaneDrop::Hover hover, QString sessionName, std::optional<QString> computer, QWidget *parent)
    : QWidget(parent), m_hover(hover), m_sessionName(std::move(sessionName)), m_computer(std::move(computer))
{
    tagComponent(this, QStringLiteral("PaneDropOverlay"), ComponentTagPlace::inside);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // For a session no child widgets are made: m_title and m_hint stay null and paintEvent draws
    // the whole overlay.
    if (m_hover.what == PaneDrop::Hover::Case::attachments) {
        auto *column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        auto *card = new QWidget(this);
        card->setMaximumWidth(320);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(24, 24, 24, 24);
        inner->setSpacing(12);
        auto *disc = new IconButton(Iconoir::download, 24, 56, card);
        disc->setIconColor(Palette::gold);
        disc->setDisc(ThemedColor(Palette::goldLine));
        disc->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(disc, 0, Qt::AlignHCenter);
        m_title = new ToneLabel(title(), Palette::ink, Typography::title.font(), card);
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        inner->addWidget(m_title);
        m_hint = new ToneLabel(hintText(), Palette::inkSecondary, Typography::body.font(), card);
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setWordWrap(true);
        inner->addWidget(m_hint);
        column->addWidget(card, 0, Qt::AlignCenter);
    }
    if (parent) {
        parent->installEventFilter(this);
        followParent();
    }
}

QString PaneDropOverlay::title() const
{
    return QStringLiteral("Drop to attach to ") + m_sessionName;
}

QString PaneDropOverlay::hintText() const
{
    return PaneDrop::hint(m_hover.count, m_computer);
}

void PaneDropOverlay::followParent()
{
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        raise();
    }
}

bool PaneDropOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

void PaneDropOverlay::paintEvent(QPaintEvent *)
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        followParent();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1.5 pen width, so the whole stroke lies inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (m_hover.what == PaneDrop::Hover::Case::session) {
        p.setPen(QPen(Palette::gold.color(), 1.5));
        p.drawRect(r);
        return;
    }
    p.fillRect(rect(), Palette::goldWash.opacity(0.92));
    QPen pen(Palette::gold.color(), 1.5);
    // Qt counts dashes in pen widths: 8 / 1.5 times 1.5 is a dash of 8, and 6 / 1.5 a gap of 6.
    pen.setDashPattern({8 / 1.5, 6 / 1.5});
    p.setPen(pen);
    p.drawRect(r);
}

} // namespace quorvel::views
