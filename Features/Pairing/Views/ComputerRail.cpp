/*
 * Keeps a column of tiles in step with the computers the context lists, paints them and turns
 * mouse input into requests to that context. State flows one way: a click or menu choice asks the
 * context for something, the context announces a change, and the rail queues a rebuild that reuses
 * or creates tiles and has the reused ones read everything again. Between rebuilds a tile also
 * follows the signals of its own link. Tiles hold the link weakly, so they check it before use and
 * draw nothing once it is gone.
 */
#include "Features/Pairing/Views/ComputerRail.h"

#include "Features/Pairing/Views/ComputersContext.h"
#include "Features/Pairing/Views/PairingText.h"
#include "Link/MacLink.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Where the 48-point tile square sits in its row.
QRectF tileSquare(const QWidget *row) { return QRectF((row->width() - 48) / 2.0, 0, 48, 48); }

// The pen is 1.5 wide and Qt measures dash patterns in pen widths, so dividing by 1.5 gives dashes
// of 4 and gaps of 3. The inset of 0.75, half the pen, keeps the whole stroke inside the shape.
void dashedBorder(QPainter &p, const QRectF &shape)
{
    QPen pen(ui::Palette::lineBold.current(), 1.5);
    pen.setDashPattern({4 / 1.5, 3 / 1.5});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(shape.adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
}

} // namespace

// ---- a computer's tile -----------------------------------------------------------------------------

ComputerTileButton::ComputerTileButton(ComputersContext *context, MacLink *link, int index, QWidget *parent)
    : QWidget(parent), m_context(context), m_link(link), m_index(index), m_bar(new QVariantAnimation(this))
{
    ui::tagComponent(this, QStringLiteral("ComputerTile"), ui::ComponentTagPlace::inside, Qt::LeftEdge);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    m_bar->setEasingCurve(ui::springEasing(0.85));
    // The settling time is in seconds and the animation wants milliseconds. The damping of 0.85
    // has to match the one given to the easing curve, or the motion and its duration drift apart.
    m_bar->setDuration(int(ui::springSettlingTime(0.25, 0.85) * 1000));
    connect(m_bar, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_barHeight = v.toReal();
        update();
    });
    // Set before the first refresh, which then finds the bar already at its target and starts no
    // animation for a new tile.
    m_barHeight = targetBarHeight();
    // These signals cover what the link itself reports. A change of selection, nickname or ink is
    // no link signal; it reaches the tile through the rail's rebuild.
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::connectionStateChanged, &MacLink::routeChanged, &MacLink::daemonChanged})
        connect(link, signal, this, &ComputerTileButton::refresh);
    refresh();
}

// Refreshes even when the index is the same, because the rail's rebuild relies on this call to
// make a kept tile read its name, colour and selection again.
void ComputerTileButton::setIndex(int index)
{
    m_index = index;
    refresh();
}

QString ComputerTileButton::name() const { return m_link ? m_context->computerName(m_link->id()) : QString(); }

ComputerTile::Mark ComputerTileButton::mark() const
{
    return m_link ? ComputerTile::mark(m_link->sessions(), m_link->isConnected()) : ComputerTile::Mark::offline();
}

bool ComputerTileButton::isShown() const { return m_link && m_context->shownId() == m_link->id(); }

// Compares ids, and is false while there is no local link.
bool ComputerTileButton::isThisComputer() const
{
    return m_link && m_context->localLink() && m_context->localLink()->id() == m_link->id();
}

bool ComputerTileButton::isViaRelay() const { return m_link && m_link->route() == ConnectionRoute::Kind::relay; }

// Only the needs-you mark has a badge: a count of 9 gives "9", 10 gives "9+", and the other kinds
// give an empty string.
QString ComputerTileButton::badgeText() const
{
    const auto m = mark();
    if (m.kind != ComputerTile::Mark::Kind::needsYou)
        return {};
    return m.count >= 10 ? QStringLiteral("9+") : QString::number(m.count);
}

// Selection wins over the mark: a shown computer gets 32 even if it needs the person. Otherwise
// needs-you and finished get 8, while working and offline get 0, which hides the bar.
qreal ComputerTileButton::targetBarHeight() const
{
    if (isShown())
        return 32;
    const auto kind = mark().kind;
    return kind == ComputerTile::Mark::Kind::needsYou || kind == ComputerTile::Mark::Kind::finished ? 8 : 0;
}

// Two lines: the name, with the shortcut in brackets if this place of the rail has one, then the
// status. For this computer the relay flag is passed as false whatever the route.
QString ComputerTileButton::helpText() const
{
    QString help = name();
    if (const auto keys = m_context->computerShortcut(m_index))
        help += QStringLiteral(" (") + *keys + u')';
    help += u'\n';
    if (isThisComputer())
        help += QStringLiteral("This computer \u00b7 ") + ComputerTile::statusWord(mark(), false);
    else
        help += ComputerTile::statusWord(mark(), isViaRelay());
    return help;
}

void ComputerTileButton::refresh()
{
    if (!m_link)
        return;
    setToolTip(ui::plainTip(helpText()));
    setAccessibleName(name() + QStringLiteral(", ") + ComputerTile::statusWord(mark(), isViaRelay()));
    setAccessibleDescription(isShown() ? QStringLiteral("selected") : QString());
    const qreal target = targetBarHeight();
    // While an animation runs, the current height lies between two targets, so the new target is
    // compared with the animation's end value. A refresh halfway from 0 to 32 thus leaves the
    // motion alone instead of restarting it. Before an end value was ever set, the height itself
    // is compared.
    if (m_bar->endValue().isValid() ? m_bar->endValue().toReal() != target : m_barHeight != target) {
        m_bar->stop();
        if (isVisible()) {
            // Starting from the height reached so far lets a bar that changes its target midway
            // turn round without a jump.
            m_bar->setStartValue(m_barHeight);
            m_bar->setEndValue(target);
            m_bar->start();
        } else {
            // An unseen tile takes the new height at once. The end value is recorded as well,
            // since the next refresh compares against it.
            m_bar->setEndValue(target);
            m_barHeight = target;
        }
    }
    update();
}

void ComputerTileButton::paintEvent(QPaintEvent *)
{
    if (!m_link)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square = tileSquare(this);
    // The 4 on each side turn the 48 square into a tile of 40 and leave room for the selection
    // ring and the outer part of the badge.
    const QRectF tile = square.adjusted(4, 4, -4, -4);
    const auto m = mark();
    const bool offline = m.kind == ComputerTile::Mark::Kind::offline;
    p.setOpacity(m_hovered || isShown() ? 1.0 : 0.92);
    QPainterPath shape;
    shape.addRoundedRect(tile, 11, 11);
    p.fillPath(shape, offline ? ui::Palette::sunken.current() : pairingviews::inkColor(int(m_context->ink(m_link->id()))));
    if (offline)
        dashedBorder(p, tile);
    p.setFont(ui::fontForPostScriptName(QStringLiteral("SpaceGrotesk-Bold"), 14.4));
    p.setPen(offline ? ui::Palette::inkFaint.current() : ui::Palette::nearBlack.color());
    p.drawText(tile, Qt::AlignCenter, ComputerTile::letters(name()));
    // Back to full opacity, so that the 0.92 of a resting tile dims its face and letters but not
    // the badge, dot or bar.
    p.setOpacity(1.0);
    if (isShown()) {
        p.setPen(QPen(ui::Palette::ink.current(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(square.adjusted(1, 1, -1, -1), 15, 15);
    }
    // The badge at the bottom-trailing corner of the padded square.
    const QPointF corner = square.bottomRight();
    if (m.kind == ComputerTile::Mark::Kind::needsYou) {
        QFont font = ui::Typography::overline.font();
        p.setFont(font);
        const QString count = badgeText();
        // At least as wide as it is high, so a single digit sits in a circle of 18; wider text
        // gets 4 of padding on each side.
        const qreal w = std::max<qreal>(18, QFontMetricsF(font).horizontalAdvance(count) + 8);
        const QRectF capsule(corner.x() - w, corner.y() - 18, w, 18);
        p.setPen(Qt::NoPen);
        // The larger capsule in the background colour goes first. The gold one is inset by 2,
        // which leaves a rim that separates the badge from the tile.
        p.setBrush(ui::Palette::background.current());
        p.drawRoundedRect(capsule, 9, 9);
        p.setBrush(ui::Palette::gold.color());
        p.drawRoundedRect(capsule.adjusted(2, 2, -2, -2), 7, 7);
        p.setPen(ui::Palette::nearBlack.color());
        p.drawText(capsule, Qt::AlignCenter, count);
    } else if (m.kind == ComputerTile::Mark::Kind::finished || m.kind == ComputerTile::Mark::Kind::working) {
        // The dot spans 13 to 2 before the corner on both axes. Its coloured centre is 7 wide
        // after the same rim of 2.
        const QRectF dot(corner.x() - 13, corner.y() - 13, 11, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Palette::background.current());
        p.drawEllipse(dot);
        p.setBrush(m.kind == ComputerTile::Mark::Kind::finished ? ui::Palette::green.color() : ui::Palette::blue.color());
        p.drawEllipse(dot.adjusted(2, 2, -2, -2));
    }
    if (m_barHeight > 0.5) {
        const qreal h = m_barHeight;
        QPainterPath bar;
        // Centred on the middle of the 48 high row: a height of 32 runs from 8 to 40, a height of
        // 8 from 20 to 28. Only the right-hand corners are curved, and their vertical radius is
        // capped at half the height so the two curves cannot cross while the bar is still short.
        const QRectF r(0, 24 - h / 2, 4, h);
        bar.moveTo(r.topLeft());
        bar.lineTo(r.right() - 4, r.top());
        bar.quadTo(r.topRight(), QPointF(r.right(), r.top() + std::min<qreal>(4, h / 2)));
        bar.lineTo(r.right(), r.bottom() - std::min<qreal>(4, h / 2));
        bar.quadTo(r.bottomRight(), QPointF(r.right() - 4, r.bottom()));
        bar.lineTo(r.bottomLeft());
        bar.closeSubpath();
        p.fillPath(bar, ui::Palette::ink.current());
    }
}

void ComputerTileButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ComputerTileButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void ComputerTileButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_link)
        return;
    QPainterPath shape;
    shape.addRoundedRect(tileSquare(this).adjusted(4, 4, -4, -4), 11, 11);
    // The widget is wider than its tile, so presses beside the rounded shape, or in its cut
    // corners, are ignored.
    if (!shape.contains(event->position()))
        return;
    m_context->showComputer(m_link->id());
}

// The menu deletes itself when closed; one that is never opened lives as long as the tile. Without
// a link it has no entries.
QMenu *ComputerTileButton::makeMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!m_link)
        return menu;
    // The actions capture the id and the context by value, so they don't need the link when they
    // run. With the tile as their receiver, they are disconnected if it is destroyed.
    const QString id = m_link->id();
    ComputersContext *context = m_context;
    if (isThisComputer()) {
        menu->addAction(QStringLiteral("Pair a Phone or Computer\u2026"), this, [context] { context->setPairingPhone(true); });
        menu->addAction(QStringLiteral("Add Computer\u2026"), this, [context] { context->setAddingComputer(true); });
        return menu;
    }
    menu->addAction(QStringLiteral("Rename and Color\u2026"), this, [context, id] { context->setRestylingComputer(id); });
    const auto &computers = context->remoteComputers();
    // Places are judged in the paired list, which decides the order, not by the tile's index. With
    // A, B and C, A cannot move up and C cannot move down; a lone computer can do neither.
    const bool first = !computers.empty() && computers.front().daemon.id == id;
    const bool last = !computers.empty() && computers.back().daemon.id == id;
    menu->addAction(QStringLiteral("Move Up"), this, [context, id] { context->moveComputer(id, -1); })->setEnabled(!first);
    menu->addAction(QStringLiteral("Move Down"), this, [context, id] { context->moveComputer(id, +1); })->setEnabled(!last);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove from This Computer\u2026"), this, &ComputerTileButton::confirmRemoval);
    return menu;
}

void ComputerTileButton::contextMenuEvent(QContextMenuEvent *event)
{
    makeMenu()->popup(event->globalPos());
}

// A second call while the box is open does nothing. The box deletes itself on closing, which
// clears the weak pointer and allows the next confirmation.
void ComputerTileButton::confirmRemoval()
{
    if (!m_link || m_confirm)
        return;
    const QString id = m_link->id();
    auto *box = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Remove ") + name() + QStringLiteral(" from this computer?"),
                                QStringLiteral("Its sessions keep running there. To see them here again, add it again with a new code."),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("RemoveComputerConfirmation"));
    QPushButton *remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    ComputersContext *context = m_context;
    // The receiver is the context, not the tile. The box belongs to the window, so a confirmed
    // removal still goes through if a rebuild has dropped the tile meanwhile.
    connect(remove, &QPushButton::clicked, context, [context, id] { context->removeComputer(id); });
    m_confirm = box;
    box->open();
}

// ---- the add tile ---------------------------------------------------------------------------------

AddComputerTile::AddComputerTile(ComputersContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("AddComputerTile"), ui::ComponentTagPlace::inside, Qt::LeftEdge);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    setToolTip(ui::plainTip(QStringLiteral("Add a computer") + context->menuHint(QStringLiteral("computer.add"))));
    setAccessibleName(QStringLiteral("Add a computer"));
}

void AddComputerTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileSquare(this).adjusted(4, 4, -4, -4);
    if (m_hovered) {
        QPainterPath shape;
        shape.addRoundedRect(tile, 11, 11);
        p.fillPath(shape, ui::Palette::line.current());
    }
    dashedBorder(p, tile);
    const QRectF icon(tile.center().x() - 8, tile.center().y() - 8, 16, 16);
    ui::icons::paint(p, ui::Iconoir::plus, icon, m_hovered ? ui::Palette::ink.current() : ui::Palette::inkMuted.current(),
                     ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

void AddComputerTile::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void AddComputerTile::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void AddComputerTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_context->setAddingComputer(true);
}

// ---- the rail ---------------------------------------------------------------------------------------

ComputerRail::ComputerRail(ComputersContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("ComputerRail"), ui::ComponentTagPlace::inside, Qt::LeftEdge);
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    // The free unit on the right keeps the scroll area off the separator line that the rail paints
    // there.
    outer->setContentsMargins(0, 0, 1, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Computers"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget(scroll);
    m_column->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    // A layout of its own for the computer tiles lets a rebuild empty and refill it without
    // touching the rule and the add tile below.
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(12);
    column->addLayout(m_tiles);
    auto *rule = new QWidget(m_column);
    rule->setFixedSize(24, 1);
    rule->setAutoFillBackground(true);
    ui::setThemedColor(rule, QPalette::Window, ui::Palette::lineStrong);
    column->addWidget(rule, 0, Qt::AlignHCenter);
    m_add = new AddComputerTile(context, m_column);
    column->addWidget(m_add);
    column->addStretch(1);
    scroll->setWidget(m_column);
    outer->addWidget(scroll);
    connect(context, &ComputersContext::changed, this, [this] {
        // One rebuild per event-loop turn, whatever changed.
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change announced during it queues another turn
            // instead of being lost.
            m_pending = false;
            rebuild();
        });
    });
    rebuild();
}

std::vector<ComputerTileButton *> ComputerRail::tiles() const
{
    std::vector<ComputerTileButton *> out;
    for (const auto &tile : m_tileWidgets)
        if (tile)
            out.push_back(tile);
    return out;
}

// Takes the order from the context's ids and pairs each with its link. Existing tiles are matched
// by link object, so a new link under an old id gets a new tile.
void ComputerRail::rebuild()
{
    // Tiles are kept per link, so that hover and an open confirmation survive a redraw.
    std::vector<QPointer<ComputerTileButton>> next;
    const std::vector<QString> ids = m_context->computerIds();
    const std::vector<MacLink *> links = m_context->allLinks();
    for (size_t index = 0; index < ids.size(); ++index) {
        MacLink *link = nullptr;
        for (MacLink *l : links)
            if (l->id() == ids[index])
                link = l;
        // An id without a link gets no tile but still uses up its index. If B of A, B, C has none,
        // C keeps index 2, the place its shortcut is looked up by.
        if (!link)
            continue;
        ComputerTileButton *tile = nullptr;
        for (auto &old : m_tileWidgets)
            if (old && old->link() == link) {
                tile = old;
                // Emptying the entry marks the tile as taken; whatever is still set after the loop
                // belongs to no listed computer and is deleted.
                old = nullptr;
            }
        if (tile)
            tile->setIndex(int(index));
        else
            tile = new ComputerTileButton(m_context, link, int(index), m_column);
        next.push_back(tile);
    }
    for (auto &old : m_tileWidgets)
        if (old)
            old->deleteLater();
    m_tileWidgets = next;
    while (m_tiles->count())
        m_tiles->takeAt(0);
    for (auto &tile : m_tileWidgets) {
        m_tiles->addWidget(tile);
        // A child created under a parent that is already visible stays hidden until it is shown.
        tile->show();
    }
}

void ComputerRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
    p.fillRect(QRect(width() - 1, 0, 1, height()), ui::Palette::well.current());
}

} // namespace quorvel
