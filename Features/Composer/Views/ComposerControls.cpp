/*
 * Draws the prompt composer's controls: the rounded field frame, one round button that is either
 * Send or Stop, the tray of attachment tiles, and the attach button. Hosts push state in through
 * setters that restyle or repaint, and clicks go back out as signals; nothing here sends, stops or
 * uploads by itself. The tray matches the attachment list to tiles by id, and each tile hands its
 * record to a picture box that paints the upload state. A tile's remove click goes up to the tray,
 * which adds the id; the tile itself goes only when a later list lacks that id.
 */
#include "Features/Composer/Views/ComposerControls.h"

#include "UI/Controls/OffscreenReport.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QDateTime>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

// ---- ComposerField ---------------------------------------------------------------------------

ComposerField::ComposerField(QWidget *parent) : RoundedFrame(22, Palette::background, Palette::lineStrong, parent)
{
    tagComponent(this, QStringLiteral("ComposerField"), ComponentTagPlace::below);
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(6, 6, 6, 6);
    m_content->setSpacing(4);
    setMinimumHeight(40);
    // With a Maximum policy the size hint is the upper limit, so spare height in the host's layout
    // does not stretch the field beyond its content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    restyle();
}

void ComposerField::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle();
}

void ComposerField::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    restyle();
}

ThemedColor ComposerField::fillColor() const
{
    return m_selected ? ThemedColor(Palette::sunken) : ThemedColor(Palette::background);
}

// Selection drives only the fill and focus only the outline, so the two states combine freely.
// Both are set on each call, so the order in which the flags change does not matter.
void ComposerField::restyle()
{
    setFill(fillColor());
    setOutline(m_focused ? ThemedColor(Palette::gold.opacity(0.45)) : ThemedColor(Palette::lineStrong));
}

// ---- ComposerSendButton ----------------------------------------------------------------------

ComposerSendButton::ComposerSendButton(QString sessionId, QWidget *parent)
    : QAbstractButton(parent), m_sessionId(std::move(sessionId))
{
    tagComponent(this, QStringLiteral("ComposerSendButton"), ComponentTagPlace::onBottomEdge, Qt::RightEdge);
    setFixedSize(28, 28);
    // Clicking the button leaves the keyboard focus where it was, for instance in the text being
    // written.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // At the end of a composer the pane row cuts, it says when it is out of sight.
    ui::reportOffscreen(this, QAccessible::Button);
    // The face is read at the moment of the click, so one connection serves both signals. Stop
    // wins over Send: while it shows, a click never sends, even when canSend is true.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_showsStop)
            Q_EMIT stopClicked();
        else if (m_canSend)
            Q_EMIT sendClicked();
    });
    refresh();
}

void ComposerSendButton::setShowsStop(bool stop)
{
    if (m_showsStop == stop)
        return;
    m_showsStop = stop;
    refresh();
}

// The value is kept while Stop shows, though it has no visible effect then. When Stop goes away,
// refresh() enables or disables the Send face from it.
void ComposerSendButton::setCanSend(bool canSend)
{
    if (m_canSend == canSend)
        return;
    m_canSend = canSend;
    refresh();
}

void ComposerSendButton::setKeymap(KeymapSettings *keymap)
{
    m_keymap = keymap;
    refresh();
}

// Without a keymap the text is just "Stop"; with one, the hint for the interrupt command follows
// directly, with no separator added here.
QString ComposerSendButton::stopToolTip() const
{
    return QStringLiteral("Stop") + (m_keymap ? m_keymap->menuHint(QStringLiteral("session.interrupt")) : QString());
}

// Brings the enabled state, texts and object name in line with the two flags. Any change to a flag
// or to the keymap must end here, or the button would look and act differently.
void ComposerSendButton::refresh()
{
    // The Stop face never disables itself; the Send face follows canSend.
    setEnabled(m_showsStop || m_canSend);
    if (m_showsStop) {
        setToolTip(ui::plainTip(stopToolTip()));
        setAccessibleName(QStringLiteral("Stop"));
        // The name exists only while Stop shows and differs per session; the Send face clears it
        // again, so a lookup by this name finds no button that would send.
        setObjectName(QStringLiteral("stop-") + m_sessionId);
    } else {
        setToolTip(QStringLiteral("Send"));
        setAccessibleName(QStringLiteral("Send"));
        setObjectName(QString());
    }
    update();
}

bool ComposerSendButton::event(QEvent *event)
{
    // The hint is read when the tooltip shows, so a changed shortcut shows at once.
    if (event->type() == QEvent::ToolTip && m_showsStop)
        setToolTip(ui::plainTip(stopToolTip()));
    // The base class shows the tooltip from the current text, so the fresh text has to be set
    // before this call.
    return QAbstractButton::event(event);
}

// Limits clicks to the disc. The centre is (14, 14) because the rectangle is converted to QRectF
// first; QRect's own centre would round to 13. The corner (0, 0) gives 196 + 196 = 392, more than
// 196, and misses.
bool ComposerSendButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 14.0 * 14.0;
}

void ComposerSendButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.setOpacity(0.7);
    const QRectF box(0, 0, 28, 28);
    p.setPen(Qt::NoPen);
    if (m_showsStop) {
        p.setBrush(QColor(Palette::ink.current()));
        p.drawEllipse(box);
        QPainterPath square;
        square.addRoundedRect(QRectF(9, 9, 10, 10), 3, 3);
        p.fillPath(square, QColor(Palette::background.current()));
        return;
    }
    p.setBrush(m_canSend ? Palette::gold.color() : QColor(Palette::line.current()));
    p.drawEllipse(box);
    // The side comes to about 17.3, which leaves about 5.3 on each side of the arrow in the 28
    // wide disc.
    const qreal side = 13.0 * 4 / 3;
    icons::paint(p, Iconoir::arrowUp, QRectF((28 - side) / 2, (28 - side) / 2, side, side),
                 m_canSend ? Palette::nearBlack.color() : QColor(Palette::inkMuted.current()),
                 icons::strokeWidthForWeight(QFont::DemiBold));
}

// ---- AttachmentTile --------------------------------------------------------------------------

namespace {

// The picture of a tile: the image, or the file's icon on the raised colour, with the
// upload's state over it.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(168, 96);
    }
    void set(const ComposerAttachment &a)
    {
        m_attachment = a;
        // The icon is looked up once and then kept, so progress updates do not ask the provider
        // again. An attachment without a path gets the generic file icon.
        if (a.kind == PaneDrop::Kind::file && m_fileIcon.isNull()) {
            QFileIconProvider provider;
            const QIcon icon = a.path ? provider.icon(QFileInfo(*a.path)) : provider.icon(QFileIconProvider::File);
            m_fileIcon = icon.pixmap(48, 48, QIcon::Normal);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 0, 168, 96);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        p.save();
        p.setClipPath(clip);
        if (m_attachment.kind == PaneDrop::Kind::image) {
            p.fillRect(box, QColor(Palette::raised.current()));
            if (!m_attachment.thumbnail.isNull()) {
                // Scales the image until it covers the whole box and lets the clip cut the rest.
                // It is anchored at the top left: a 400 by 400 thumbnail becomes 168 by 168, and
                // its lower 72 are cut off.
                const QSizeF s = QSizeF(m_attachment.thumbnail.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                if (m_attachment.state == ComposerAttachment::State::uploading)
                    p.setOpacity(0.38);
                p.drawImage(QRectF(QPointF(0, 0), s), m_attachment.thumbnail);
                p.setOpacity(1);
            }
        } else {
            p.fillRect(box, QColor(Palette::raised.current()));
            // The provider's icon may yield no pixmap; the drawn page then takes the same 48 by 48
            // place.
            if (!m_fileIcon.isNull())
                p.drawPixmap(QRectF(60, 24, 48, 48), m_fileIcon, QRectF(m_fileIcon.rect()));
            else
                icons::paint(p, Iconoir::page, QRectF(60, 24, 48, 48), QColor(Palette::inkMuted.current()));
        }
        // Ends the rounded clip before the border and the state marks are drawn, so the clip does
        // not cut into the border's stroke.
        p.restore();
        p.setPen(QPen(QColor(Palette::lineStrong.current()), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the one pixel line on whole pixels, and the radius shrinks by
        // the same half to stay parallel to the clip.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        if (m_attachment.state == ComposerAttachment::State::uploading) {
            QPen pen(QColor(Palette::ink.current()), 2, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            // One turn in 0.6 s, from the clock; only the spinner's square is repainted.
            const int angle = int(QDateTime::currentMSecsSinceEpoch() % 600 * 360 / 600);
            const QRectF spinner(box.center().x() - 8, box.center().y() - 8, 16, 16);
            // Qt counts arcs in sixteenths of a degree, counterclockwise, so the negative start
            // turns the three-quarter arc clockwise. At 150 ms into a turn the angle is 90.
            p.drawArc(spinner, -angle * 16, 270 * 16);
            // Each paint asks for the next frame, so the animation stops by itself once the state
            // is no longer uploading. The margin of 2 covers the pen, which reaches 1 beyond the
            // arc's square.
            ui::AnimationTick::requestFrame(this, spinner.toAlignedRect().adjusted(-2, -2, 2, 2));
        } else if (m_attachment.state == ComposerAttachment::State::failed) {
            const qreal side = 22;
            icons::paint(p, Iconoir::warningTriangleSolid, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                         Palette::red.color());
        }
    }

private:
    ComposerAttachment m_attachment;
    QPixmap m_fileIcon;
};

} // namespace

AttachmentTile::AttachmentTile(ComposerAttachment attachment, QWidget *parent)
    : QWidget(parent), m_attachment(std::move(attachment))
{
    // Room above and to the right for the remove button that sticks out of the box.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 6, 0);
    column->setSpacing(6);
    m_box = new PictureBox(this);
    column->addWidget(m_box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new ToneLabel(QString(), Palette::ink, Typography::captionStrong.font(), this);
    m_name->setElide(Qt::ElideLeft);
    m_name->setElidesPath(true);
    // The same width as the picture, so a long name is shortened instead of widening the tile.
    m_name->setFixedWidth(168);
    m_caption = new ToneLabel(QString(), Palette::inkMuted, Typography::caption.font(), this);
    m_caption->setElide(Qt::ElideRight);
    m_caption->setFixedWidth(168);
    texts->addWidget(m_name);
    texts->addWidget(m_caption);
    column->addLayout(texts);
    m_remove = new IconButton(Iconoir::xmark, 10, 20, this);
    m_remove->setIconColor(Palette::ink);
    m_remove->setDisc(ThemedColor(Palette::line), ThemedColor(Palette::lineStrong));
    m_remove->setToolTip(QStringLiteral("Remove"));
    // Placed by hand, outside the layout: x is 154, so the 20 wide button ends at 174, the tile's
    // right edge. It stands 6 out of the picture at the top and the right, matching the column's
    // margins.
    m_remove->move(168 + 6 - 20, 0);
    m_remove->raise();
    connect(m_remove, &QAbstractButton::clicked, this, &AttachmentTile::removeClicked);
    refresh();
}

void AttachmentTile::setAttachment(const ComposerAttachment &attachment)
{
    if (m_attachment == attachment)
        return;
    m_attachment = attachment;
    refresh();
}

void AttachmentTile::refresh()
{
    const ComposerAttachment &a = m_attachment;
    // The cast holds because the constructor puts nothing but a PictureBox in this field.
    static_cast<PictureBox *>(m_box)->set(a);
    m_name->setFullText(a.name);
    m_caption->setFullText(a.caption);
    m_caption->setTone(a.state == ComposerAttachment::State::failed ? ThemedColor(Palette::red) : ThemedColor(Palette::inkMuted));
    m_remove->setAccessibleName(a.kind == PaneDrop::Kind::image ? QStringLiteral("Remove image") : QStringLiteral("Remove file"));
    setToolTip(ui::plainTip(a.path.value_or(a.name)));
    setAccessibleName(a.name + QStringLiteral(", ") + a.caption);
}

// ---- AttachmentTray --------------------------------------------------------------------------

AttachmentTray::AttachmentTray(QWidget *parent) : QScrollArea(parent)
{
    tagComponent(this, QStringLiteral("AttachmentTray"), ComponentTagPlace::above);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area takes ownership of the row here and switches its background fill on, so the
    // fill must be switched off after this call, not only before it.
    setWidget(m_row);
    // The scroll area fills its widget and viewport by default; the tray stands on the pane.
    m_row->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Makes the tiles match the list in content and order. From A, B, C to C, A, D, the tiles of C and
// A are reused, D gets a new one and B's is deleted. Ids must differ within a list, since the map
// holds one tile per id.
void AttachmentTray::setAttachments(const std::vector<ComposerAttachment> &attachments)
{
    // Keyed by id: a tile that stays keeps its widget.
    std::map<QUuid, AttachmentTile *> old;
    for (AttachmentTile *t : m_tiles)
        old[t->attachment().id] = t;
    std::vector<AttachmentTile *> next;
    for (const ComposerAttachment &a : attachments) {
        auto it = old.find(a.id);
        AttachmentTile *tile = nullptr;
        if (it != old.end()) {
            tile = it->second;
            old.erase(it);
            tile->setAttachment(a);
        } else {
            // Copied because the lambda outlives the loop's reference into the caller's list. The
            // id stays right for the tile's lifetime, as a tile is reused only for the same id.
            const QUuid id = a.id;
            tile = new AttachmentTile(a, m_row);
            connect(tile, &AttachmentTile::removeClicked, this, [this, id] { Q_EMIT removeClicked(id); });
        }
        next.push_back(tile);
    }
    for (auto &[id, tile] : old) {
        m_layout->removeWidget(tile);
        // The list may change in answer to this tile's own remove click, while its signal is still
        // running, so deletion waits for the event loop.
        tile->deleteLater();
    }
    // Kept tiles are taken out as well and then added again in sequence; otherwise they would stay
    // in their old places and new ones would land at the end.
    for (AttachmentTile *t : next)
        m_layout->removeWidget(t);
    for (AttachmentTile *t : next) {
        m_layout->addWidget(t);
        // A new child starts hidden and the layout leaves hidden widgets out of its size, so this
        // must come before adjustSize().
        t->show();
    }
    m_tiles = next;
    // The scroll area does not resize the row, so the row must take its new size itself. The call
    // after it tells the host's layout that the tray's hints changed.
    m_row->adjustSize();
    updateGeometry();
}

std::vector<AttachmentTile *> AttachmentTray::tiles() const
{
    return m_tiles;
}

// Replaces QScrollArea's own hint, which is capped, with the row's full size.
QSize AttachmentTray::sizeHint() const
{
    return {m_row->sizeHint().width(), m_row->sizeHint().height()};
}

QSize AttachmentTray::minimumSizeHint() const
{
    // A width of 0 lets the composer become narrower than its tiles, while the height never drops
    // below a whole row.
    return {0, m_row->sizeHint().height()};
}

// ---- ComposerAttachButton --------------------------------------------------------------------

ComposerAttachButton::ComposerAttachButton(QWidget *parent)
    : IconButton(Iconoir::attachment, 13, 28, parent)
{
    tagComponent(this, QStringLiteral("ComposerAttachButton"), ComponentTagPlace::onEdge);
    setIconColor(Palette::inkMuted);
    setToolTip(QStringLiteral("Attach files"));
    // The button shows only an icon, so screen readers need the name given here.
    setAccessibleName(QStringLiteral("Attach files"));
    // At the start of a composer the pane row cuts, it says when it is out of sight.
    ui::reportOffscreen(this, QAccessible::Button);
}

} // namespace quorvel::views
