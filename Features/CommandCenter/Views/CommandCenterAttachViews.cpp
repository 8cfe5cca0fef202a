/*
 * Draws and wires the widgets by which a person hands files and images to the next prompt: a round
 * menu button, a strip of cards, and an overlay shown while something acceptable is dragged over
 * the page. Requests leave as signals (menu picks, card removals, dropped items), and new lists
 * come back to the strip through set(), which rebuilds the cards when an id or the uploading flag
 * has changed. The drop zone filters the target widget's drag events, keeps the hover count that
 * decides whether the overlay shows, and turns a drop into pending attachments while the
 * controller's phase is live.
 */
#include "Features/CommandCenter/Views/CommandCenterAttachViews.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"

#include "UI/Appearance.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/DropAnswer.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;
using ui::Iconoir;

namespace {

void tint(QWidget *w, const ui::ThemedColor &color) { ui::setThemedColor(w, QPalette::WindowText, color); }

// The 40-point tile of a card: a picture cropped to fill, else an icon on the sunken fill.
class Tile : public QWidget {
public:
    Tile(QImage picture, Iconoir symbol, ui::ThemedColor color, QWidget *parent)
        : QWidget(parent), m_picture(std::move(picture)), m_symbol(symbol), m_color(color)
    {
        setFixedSize(40, 40);
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        if (!m_picture.isNull()) {
            // The picture is scaled in device pixels so that it stays sharp on dense screens. At a
            // ratio of 2 the tile is 80 by 80 pixels, and a 160 by 80 picture stays 160 by 80;
            // that is 80 by 40 points, drawn from x = (40 - 80) / 2 = -20, so 20 points are cut
            // off on both sides.
            const QImage scaled = m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QPointF at((width() - scaled.width() / devicePixelRatioF()) / 2, (height() - scaled.height() / devicePixelRatioF()) / 2);
            QImage shown = scaled;
            // Without the ratio the painter would take device pixels for points and draw the
            // picture too large on a dense screen.
            shown.setDevicePixelRatio(devicePixelRatioF());
            p.drawImage(at, shown);
            return;
        }
        p.fillRect(rect(), P::sunken.current());
        // 13.5 + 13 + 13.5 makes the tile's 40 points, so the icon sits in the middle.
        ui::icons::paint(p, m_symbol, QRectF(13.5, 13.5, 13, 13), m_color.current());
    }

private:
    QImage m_picture;
    Iconoir m_symbol;
    ui::ThemedColor m_color;
};

// The raised, outlined plate behind one attachment or problem. Its height is fixed here at the
// strip's own 56; its width is set later by fitCards().
class Card : public QWidget {
public:
    Card(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"talk-attachment"_s);
        setFixedHeight(56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-point inset keeps the one-point outline, which is centred on its path, wholly
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(P::lineStrong.current(), 1));
        p.setBrush(P::raised.current());
        p.drawRoundedRect(r, 12, 12);
    }
};

// Builds one strip entry from a tile, two lines of text and a close button. The card takes the
// tile over as its child, so callers create it without a parent; `close` runs when the button is
// clicked.
QWidget *makeCard(QWidget *parent, QWidget *tile, const QString &title, const QString &detail, const ui::ThemedColor &detailColor,
                  const QString &closeLabel, std::function<void()> close)
{
    auto *card = new Card(parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(12);
    tile->setParent(card);
    row->addWidget(tile);
    auto *texts = new QWidget(card);
    auto *col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // The name gives way from its start, keeping its end, only when the card's room cannot hold it whole.
    auto *titleLabel = new ui::ElidedLabel(title, card);
    titleLabel->setObjectName(u"title"_s);
    titleLabel->setFont(T::captionStrong.font());
    titleLabel->setElidesPath(true);
    // An ignored width hint keeps a long name from widening the card: the label takes what the row
    // leaves it and elides the rest.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tint(titleLabel, P::ink);
    titleLabel->setToolTip(ui::plainTip(title));
    // The kit's line, as the name above it: an ellipsis where the card is short of room.
    auto *detailLabel = new ui::ElidedLabel(detail, card);
    detailLabel->setObjectName(u"detail"_s);
    detailLabel->setFont(T::caption.font());
    detailLabel->setElideMode(Qt::ElideRight);
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tint(detailLabel, detailColor);
    col->addWidget(titleLabel);
    col->addWidget(detailLabel);
    // Name and detail are given to accessibility as one text, for example "notes.txt, 12 kB", on
    // the widget that holds both labels.
    texts->setAccessibleName(title + u", "_s + detail);
    row->addWidget(texts, 1);
    auto *x = new QToolButton(card);
    x->setObjectName(u"close"_s);
    x->setAutoRaise(true);
    x->setFixedSize(32, 32);
    x->setIcon(ui::icons::icon(ui::icons::fromSymbol(u"xmark"), 10));
    x->setToolTip(ui::plainTip(closeLabel));
    x->setAccessibleName(closeLabel);
    // The card is the connection's context object, so the callback is dropped together with the
    // card.
    QObject::connect(x, &QToolButton::clicked, card, std::move(close));
    row->addWidget(x);
    return card;
}


} // namespace

// ---- the attach button ---------------------------------------------------------------------

CommandCenterAttachButton::CommandCenterAttachButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(u"talk-attach"_s);
    ui::tagComponent(this, u"CommandCenterAttachButton"_s);
    setToolTip(u"Attach a file or image to the next prompt Command Center sends"_s);
    setAccessibleName(u"Attach a photo or file"_s);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    // The entries merely emit signals; opening a file dialog or reading the clipboard is left to
    // whoever is connected.
    auto *menu = new QMenu(this);
    menu->setObjectName(u"talk-attach-menu"_s);
    connect(menu->addAction(u"Choose File\u2026"_s), &QAction::triggered, this, &CommandCenterAttachButton::chooseFilesPicked);
    connect(menu->addAction(u"Choose from Photos\u2026"_s), &QAction::triggered, this, &CommandCenterAttachButton::choosePhotosPicked);
    menu->addSeparator();
    connect(menu->addAction(u"Paste"_s), &QAction::triggered, this, &CommandCenterAttachButton::pastePicked);
    setMenu(menu);
    // With an instant popup a press opens the menu straight away, so the button needs no click
    // action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
}

// Narrows the clickable area to the drawn circle of radius 22. In the 44 by 44 box the point (22,
// 0) gives 484, equal to 22 squared, and hits; (3, 3) gives 361 + 361 = 722 and misses.
bool CommandCenterAttachButton::hitButton(const QPoint &pos) const
{
    const QPointF c = QRectF(rect()).center();
    const qreal dx = pos.x() - c.x(), dy = pos.y() - c.y();
    return dx * dx + dy * dy <= 22.0 * 22.0;
}

// Replaces the tool button's own painting altogether, so the disabled state has to be shown here
// too, by a fainter icon.
void CommandCenterAttachButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(P::lineStrong.current(), 1));
    p.setBrush(P::raised.current());
    p.drawEllipse(r);
    const QColor ink = P::ink.current();
    ui::icons::paint(p, Iconoir::attachment, QRectF(15.5, 15.5, 13, 13), isEnabled() ? ink : QColor(ink.red(), ink.green(), ink.blue(), 90));
}

// ---- the cards -----------------------------------------------------------------------------

CommandCenterAttachmentCards::CommandCenterAttachmentCards(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(u"talk-attachments"_s);
    ui::tagComponent(this, u"CommandCenterAttachmentCards"_s);
    setFrameShape(QFrame::NoFrame);
    // The strip is exactly as high as a card, so a visible scroll bar would take its room from the
    // cards.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(56);
    viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // The scroll area takes ownership of the row here, which is why the row was made without a
    // parent. The row is not resized with the viewport; fitCards() sets its size.
    setWidget(m_row);
}

// Shows the given lists, attachments first and problems after them. Nothing happens when the ids,
// their order and the uploading flag equal those last shown, so repeated calls leave the existing
// cards in place.
void CommandCenterAttachmentCards::set(const std::vector<VoiceAttachment> &attachments,
                                       const std::vector<CommandCenterAttaching::Problem> &problems, bool isUploading)
{
    // Two attachments a and b give "-|a|b", and "u|a|b" while uploading. The key is never empty,
    // so the first call gets past the comparison even with empty lists. Names, messages and
    // thumbnails are not part of it: an entry counts as unchanged while its id stays the same.
    QString key = isUploading ? u"u"_s : u"-"_s;
    for (const auto &a : attachments)
        key += u'|' + a.id;
    for (const auto &p : problems)
        key += u'|' + p.id;
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // Taking an item out of the layout removes it from cards() at once, while the widget itself
    // goes later. The delay matters because this call may come from a card's own close button,
    // which must outlive its click signal. The layout item is not owned by the widget and is
    // deleted separately.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const VoiceAttachment &a : attachments) {
        QImage picture;
        if (a.thumbnail)
            picture = QImage::fromData(*a.thumbnail);
        // A file that goes by its path has no thumbnail of its own, so the system's icon for it
        // stands in. If that is null as well, the tile falls back to the document symbol.
        if (picture.isNull() && a.localPath)
            picture = QFileIconProvider().icon(QFileInfo(*a.localPath)).pixmap(40, 40).toImage();
        auto *tile = new Tile(picture, ui::icons::fromSymbol(u"doc"), P::inkSecondary, nullptr);
        // The callback outlives the caller's list, so it captures its own copy of the id.
        const QString id = a.id;
        QWidget *card = makeCard(m_row, tile, a.name, CommandCenterAttaching::cardDetail(a, isUploading), P::inkSecondary,
                                 u"Remove "_s + a.name, [this, id] { emit removeClicked(id); });
        // Disabling the card also disables its remove button, so an attachment can't be taken away
        // during its upload. Problem cards below stay enabled and can still be dismissed.
        card->setEnabled(!isUploading);
        m_layout->addWidget(card);
    }
    for (const auto &pr : problems) {
        auto *tile = new Tile(QImage(), ui::icons::fromSymbol(u"exclamationmark.triangle"), P::red, nullptr);
        const QString id = pr.id;
        m_layout->addWidget(makeCard(m_row, tile, pr.name, pr.message, P::red, u"Dismiss"_s, [this, id] { emit dismissClicked(id); }));
    }
    fitCards();
}

QList<QWidget *> CommandCenterAttachmentCards::cards() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            out << w;
    return out;
}

// A lone card fills the viewport; two or more are 260 wide each. Three cards make a row of 3 * 260
// + 2 * 8 = 796, which scrolls when the viewport is narrower. The row has to be adjusted last,
// once the widths are set.
void CommandCenterAttachmentCards::fitCards()
{
    const QList<QWidget *> all = cards();
    const int single = all.size() == 1 ? viewport()->width() : 260;
    for (QWidget *c : all)
        c->setFixedWidth(single);
    m_row->adjustSize();
}

// A lone card follows the viewport's width, so it must be fitted again after a resize.
void CommandCenterAttachmentCards::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitCards();
}

// ---- the drop zone -------------------------------------------------------------------------

namespace {

// The "Drop to attach" panel laid over the target: a round badge, a title and a note that states
// how many items would go. It keeps no drag state; the drop zone places it, shows it and sets the
// count.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"talk-drop"_s);
        // Mouse input passes through to the page beneath, although the overlay is raised above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *col = new QVBoxLayout(this);
        col->setAlignment(Qt::AlignCenter);
        col->setSpacing(10);
        auto *badge = new QLabel(this);
        badge->setTextFormat(Qt::PlainText);
        badge->setFixedSize(64, 64);
        QImage circle(64, 64, QImage::Format_ARGB32_Premultiplied);
        circle.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is converted to a pixmap below.
            QPainter p(&circle);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(ui::ThemedColor(P::gold).current());
            p.drawEllipse(QRectF(0, 0, 64, 64));
            ui::icons::paint(p, Iconoir::attachment, QRectF(23.5, 23.5, 17, 17), ui::ThemedColor(P::nearBlack).current());
        }
        badge->setPixmap(QPixmap::fromImage(circle));
        col->addWidget(badge, 0, Qt::AlignHCenter);
        auto *title = new QLabel(u"Drop to attach"_s, this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(T::bodyStrong.font());
        tint(title, P::ink);
        col->addWidget(title, 0, Qt::AlignHCenter);
        m_note = new QLabel(this);
        m_note->setTextFormat(Qt::PlainText);
        m_note->setObjectName(u"talk-drop-note"_s);
        m_note->setFont(T::footnote.font());
        m_note->setWordWrap(true);
        m_note->setAlignment(Qt::AlignHCenter);
        m_note->setMaximumWidth(560);
        tint(m_note, P::inkSecondary);
        col->addWidget(m_note, 0, Qt::AlignHCenter);
    }
    void setCount(int n) { m_note->setText(CommandCenterAttaching::summary(n)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5-point outline, so the stroke is not cut at the widget's
        // edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QColor gold = ui::ThemedColor(P::gold).current();
        QColor wash = P::goldWash.current();
        gold.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        p.drawRoundedRect(r, 16, 16);
        // The wash keeps 55 % of its own alpha rather than getting a fixed one: 0.4 would become
        // 0.22. It lies over the faint gold layer, and the outline is drawn last, above both.
        wash.setAlphaF(wash.alphaF() * 0.55);
        p.setBrush(wash);
        p.drawRoundedRect(r, 16, 16);
        QColor edge = ui::ThemedColor(P::gold).current();
        edge.setAlphaF(0.45);
        p.setPen(QPen(edge, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 16, 16);
    }

private:
    QLabel *m_note;
};

} // namespace

// Sorts a drag's data into items. Local files win and come back one item each; otherwise at most
// one image item is returned. A null or unsuitable drag gives an empty list, which the callers
// read as a refusal.
std::vector<CommandCenterDropZone::Item> CommandCenterDropZone::items(const QMimeData *mime)
{
    std::vector<Item> out;
    if (!mime)
        return out;
    // Web addresses are passed over, so a picture dragged out of a browser with its link still
    // reaches the image branch below.
    for (const QUrl &u : mime->urls())
        if (u.isLocalFile())
            out.push_back({u, {}, {}});
    if (!out.empty())
        return out;
    // The first image format in the order offered is taken, since its encoded bytes can be passed
    // on unchanged.
    QString format;
    for (const QString &f : mime->formats())
        if (f.startsWith("image/"_L1)) {
            format = f;
            break;
        }
    if (format.isEmpty() && !mime->hasImage())
        return out;
    Item item;
    // The suggested name is the text a browser gives beside the image, without its extension.
    const QString suggested = mime->hasText() ? QFileInfo(mime->text().trimmed().section(u'/', -1)).completeBaseName() : QString();
    // Text such as "pics/cat.large.png" is cut at the last slash and then at the last dot, giving
    // "cat.large". Text that ends in a slash leaves nothing, and the name becomes "image".
    item.name = suggested.isEmpty() ? u"image"_s : suggested;
    if (!format.isEmpty())
        item.image = mime->data(format);
    // When the encoded bytes are missing or empty, the decoded image, if there is one, is written
    // out as PNG.
    if (item.image.isEmpty() && mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull()) {
            QBuffer buffer(&item.image);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
    }
    // The item is added even when no bytes were found: perform() needs it to report the image as
    // unreadable by its name.
    out.push_back(std::move(item));
    return out;
}

// The zone and its overlay are both children of the target and go with it. m_clock is declared
// ahead of m_presence, whose default initialiser dereferences it, so that member order must be
// kept.
CommandCenterDropZone::CommandCenterDropZone(QWidget *target, CommandCenterController *controller)
    : QObject(target), m_target(target), m_controller(controller),
      m_clock(motionClockOf(controller)), m_overlay(new DropOverlay(target))
{
    m_overlay->hide();
    m_frames = new MotionFrames([this] { return advanceOverlay(); }, this);
    // Qt delivers drag events to widgets that accept drops; the filter then takes them before the
    // target's own handlers.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

// Shows the overlay for a count, or takes it away for none. While it is already visible a new
// count updates the text and position without starting the fade again.
void CommandCenterDropZone::setHovering(std::optional<int> count)
{
    m_hovering = count;
    const bool animated = !ui::EffectiveAppearance::reducesMotion();
    if (count) {
        static_cast<DropOverlay *>(m_overlay)->setCount(*count);
        m_overlay->setGeometry(m_target->rect().adjusted(12, 12, -12, -12));
        m_overlay->raise();
        if (!m_overlay->isVisible()) {
            // It comes with the quick spring, fading in.
            m_presence.restart(0, 1, animated);
            m_overlay->show();
            advanceOverlay();
            m_frames->start();
        }
    } else if (m_overlay->isVisible()) {
        // The track jumps to 0 without motion, so advanceOverlay() clears the unfinished fade-in
        // from the overlay. After that the leaving fade is handed to MotionGhost, and the real
        // overlay is hidden at once, which lets the next drag start afresh from the hidden state.
        m_presence.setTarget(0, false);
        advanceOverlay();
        MotionGhost::leave(m_overlay, m_clock, ui::Motion::quick, MotionGhost::Leave::fade);
        m_overlay->hide();
    }
}

double CommandCenterDropZone::overlayPresence() const
{
    return m_presence.value();
}

// Applies the current fade value while the track moves and no fade at all once it rests. The
// return value tells the frame driver whether there is more to do.
bool CommandCenterDropZone::advanceOverlay()
{
    const bool moving = m_presence.isMoving();
    setFade(m_overlay, moving ? std::optional<double>(m_presence.value()) : std::nullopt);
    return moving;
}

// Emits one signal per item of a drop and returns whether it held anything acceptable; an image
// without bytes still counts. The overlay is cleared first, so it goes away even when the drop is
// refused. The phase is checked here again because it can change between the drag's entry and the
// drop.
bool CommandCenterDropZone::perform(const QMimeData *mime)
{
    setHovering(std::nullopt);
    if (!isOpen())
        return false;
    const auto all = items(mime);
    for (const Item &item : all) {
        if (item.file)
            emit dropped(PendingAttachment::file(*item.file));
        else if (!item.image.isEmpty())
            emit dropped(PendingAttachment::image(PendingImage {QUuid::createUuid(), item.image, item.name}));
        else
            emit unreadable(item.name);
    }
    return !all.empty();
}

// The controller is held by a guarded pointer, so the zone simply counts as closed once the
// controller is gone.
bool CommandCenterDropZone::isOpen() const
{
    return m_controller && m_controller->phase().isLive();
}

// Handles the target's drag events and consumes them, so the target's own drag handlers don't run.
// A resize is noted and then passed on as usual.
bool CommandCenterDropZone::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        const int count = int(items(e->mimeData()).size());
        const bool open = isOpen();
        // A closed zone and a drag without usable items both come to no count, and the answer to
        // the drag follows from that same value, so overlay and reply agree.
        setHovering(open && count > 0 ? std::optional<int>(count) : std::nullopt);
        ui::answerDrop(e, m_hovering.has_value());
        return true;
    }
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        // The answer is worked out afresh on a move, since the talk may have ended while the drag
        // was hovering.
        const bool ok = isOpen() && !items(e->mimeData()).empty();
        ui::answerDrop(e, ok);
        return true;
    }
    case QEvent::DragLeave:
        setHovering(std::nullopt);
        return true;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        ui::answerDrop(e, perform(e->mimeData()));
        return true;
    }
    case QEvent::Resize:
        // The overlay is in no layout, so it has to follow the target's size by hand, with the
        // same 12-point margin that setHovering() uses.
        if (m_hovering)
            m_overlay->setGeometry(m_target->rect().adjusted(12, 12, -12, -12));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel
