// Of the application it uses: `computers()`, `keymap()`, `links()`, `shelfApp()`.

#include "App/ShelfPanel.h"
#include "Protocol/FrameCoalescer.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Controls/ComponentTag.h"

#include "App/Application.h"
#include "App/ShelfCoordinator.h"
#include "App/ComputersController.h"
#include "App/ShelfTalkField.h"
#include "Features/Composer/Model/PromptDraft.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Link/MacLink.h"
#include "UI/Controls/Dots.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;

namespace {

// Resolves the colour at the moment of the call. Paint code asks again on every paint and stores
// no result, which is how a repaint picks up a changed appearance.
QColor colorOf(ui::ThemedColor c)
{
    return c.current();
}

// The ink's integer value is the index into the colour table, so the order of the enum and the
// order of ComputerInkColors must stay in step. An index the table does not answer falls back to
// teal.
QColor inkColor(ComputerTile::Ink ink)
{
    const auto c = ui::ComputerInkColors::byIndex(int(ink));
    return c ? colorOf(*c) : colorOf(ui::ComputerInkColors::teal);
}

// A label inside a button draws with the button's text role, so both roles carry the tone.
void setTone(QLabel *l, ui::ThemedColor color)
{
    ui::setThemedColors(l, {{QPalette::WindowText, color}, {QPalette::ButtonText, color}});
}

// The label keeps its tone through changes of the appearance, however long it lives.
QLabel *label(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setTone(l, color);
    return l;
}

// The count badge: a gold capsule cut free from what is under it by a ring of the background.
void paintCountBadge(QPainter &p, const QPointF &corner, bool topRight, const QString &text)
{
    QFont f = ui::Typography::captionStrong.font();
    f.setPointSizeF(10);
    // The capsule is at least as wide as it is high. A text 5 points wide would need 13 and gets
    // 14, which makes a round badge; one 12 points wide gets 20.
    const qreal w = std::max<qreal>(14, QFontMetricsF(f).horizontalAdvance(text) + 8);
    // The corner fixes the right edge in both cases and the capsule grows to the left. With the
    // corner at (36, 36) and topRight false, the box runs from y 22 to 36; with (46, 0) and
    // topRight true, from y 0 to 14.
    const QRectF r(topRight ? corner.x() - w : corner.x() - w, topRight ? corner.y() : corner.y() - 14, w, 14);
    p.setPen(QPen(colorOf(ui::Palette::background), 2));
    p.setBrush(colorOf(ui::Palette::gold));
    // Half of the 2-point ring falls outside the path, so the path is pulled in by 1 to keep the
    // ring inside the 14-point box and unclipped at the widget's edge.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    p.setPen(colorOf(ui::Palette::nearBlack));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text);
}

// The tile's 28-point square: the letters on the ink, or dashed and faint when offline.
void paintTileSquare(QPainter &p, const QString &name, ComputerTile::Ink ink, bool offline)
{
    // The 4-point margin leaves room in the 36-point tile for the ring around the shown computer,
    // which takes the outermost 2 points.
    const QRectF square(4, 4, 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(offline ? colorOf(ui::Palette::sunken) : inkColor(ink));
    p.drawRoundedRect(square, 8, 8);
    if (offline) {
        QPen dash(colorOf(ui::Palette::lineBold), 1.5);
        // Qt measures a dash pattern in pen widths. Dividing by the 1.5-point width gives dashes
        // of 4 points and gaps of 3; a new pen width needs the same divisor here.
        dash.setDashPattern({4 / 1.5, 3 / 1.5});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        // The inset is half the pen width, so the dashed line stays within the filled square.
        p.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    QFont f(QStringLiteral("SpaceGrotesk-Bold"));
    f.setPointSizeF(11.2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(offline ? colorOf(ui::Palette::inkFaint) : colorOf(ui::Palette::nearBlack));
    p.drawText(square, Qt::AlignCenter, ComputerTile::letters(name));
}

// Gives no colour for an offline mark or a mark with nothing to report. The tile then paints no
// dot and the head hides its own, so a new kind of mark stays without a dot until it gets a case
// here.
std::optional<ui::ThemedColor> dotColor(const ComputerTile::Mark &mark)
{
    switch (mark.kind) {
    case ComputerTile::Mark::Kind::needsYou: return ui::ThemedColor(ui::Palette::gold);
    case ComputerTile::Mark::Kind::working: return ui::ThemedColor(ui::Palette::blue);
    case ComputerTile::Mark::Kind::finished: return ui::ThemedColor(ui::Palette::green);
    default: return std::nullopt;
    }
}

// Kinds other than needsYou and finished share the blue, background work among them.
ui::ThemedColor kindColor(DockCounts::Kind kind)
{
    switch (kind) {
    case DockCounts::Kind::needsYou: return ui::Palette::gold;
    case DockCounts::Kind::finished: return ui::Palette::green;
    default: return ui::Palette::blue;
    }
}

QString titleOf(const Session &s)
{
    return s.title.value_or(s.name);
}

// A session's group name (when it has one) over its title, as rows and prompt cards show them.
QLabel *addGroupAndTitle(QVBoxLayout *texts, const std::optional<QString> &group, const Session &session, const QString &titleName,
                         QWidget *parent)
{
    if (group) {
        auto *g = label(*group, ui::Palette::inkMuted, ui::Typography::caption.font(), parent);
        g->setObjectName(QStringLiteral("ShelfGroupName"));
        texts->addWidget(g);
    }
    auto *title = label(titleOf(session), ui::Palette::ink, ui::Typography::bodyStrong.font(), parent);
    title->setObjectName(titleName);
    texts->addWidget(title);
    // The title label goes back to the caller, which takes the accessible name from its text. The
    // session row also measures its font to line up the dot and the chevron.
    return title;
}

} // namespace

// ---- reach --------------------------------------------------------------------------------

ShelfHead::Reach ShelfHead::reach(const Links &links, const QString &computerId)
{
    // The local link is tested first and may be null. An id that matches no link at all is
    // reported as network, so callers get an answer even for a computer that has just gone.
    if (links.localLink() && links.localLink()->id() == computerId)
        return Reach::thisMac;
    for (MacLink *link : links.allLinks())
        if (link->id() == computerId)
            return link->route() == ConnectionRoute::Kind::relay ? Reach::relay : Reach::network;
    return Reach::network;
}

// ---- tiles --------------------------------------------------------------------------------

ShelfTile::ShelfTile(QString name, ComputerTile::Ink ink, ComputerTile::Mark mark, bool isShown, QWidget *parent)
    : QAbstractButton(parent), m_name(std::move(name)), m_ink(ink), m_mark(mark), m_shown(isShown)
{
    ui::tagComponent(this, QStringLiteral("ShelfTile"));
    setObjectName(QStringLiteral("ShelfTile"));
    setFixedSize(36, 36);
    // A click leaves the keyboard with the talk field; the tiles are rebuilt on every change.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(ui::plainTip(m_name));
}

QString ShelfTile::badgeText(int count)
{
    // Keeps the badge to two characters: 9 gives "9", while 10 and 250 both give "9+".
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

void ShelfTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTileSquare(p, m_name, m_ink, m_mark.kind == ComputerTile::Mark::Kind::offline);
    if (m_shown) {
        p.setPen(QPen(colorOf(ui::Palette::ink), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-point pen is centred on a path from 1 to 35, so the ring covers 0 to 2 and 34 to
        // 36. It touches the tile's edge without being clipped and leaves a 2-point gap to the
        // square.
        p.drawRoundedRect(QRectF(1, 1, 34, 34), 12, 12);
    }
    // The badge and the dot exclude each other. Only needsYou carries a number; working and
    // finished get the small dot, and an offline tile gets neither because dotColor has no colour
    // for it.
    if (m_mark.kind == ComputerTile::Mark::Kind::needsYou) {
        paintCountBadge(p, QPointF(36, 36), false, badgeText(m_mark.count));
    } else if (const auto c = dotColor(m_mark)) {
        p.setPen(QPen(colorOf(ui::Palette::background), 2));
        p.setBrush(colorOf(*c));
        // The numbers come to an ellipse from 25 to 34 on both axes. The background pen covers the
        // outermost point of it, which leaves a 7-point dot from 26 to 33 with a clear ring around
        // it.
        p.drawEllipse(QRectF(36 - 2 - 9 + 1, 36 - 2 - 9 + 1, 7, 7).adjusted(-1, -1, 1, 1));
    }
}

ShelfFoldedTile::ShelfFoldedTile(QString name, ComputerTile::Ink ink, bool isConnected, int elsewhere, QWidget *parent)
    : QAbstractButton(parent), m_name(std::move(name)), m_ink(ink), m_connected(isConnected), m_elsewhere(elsewhere)
{
    ui::tagComponent(this, QStringLiteral("ShelfFoldedTile"));
    setObjectName(QStringLiteral("ShelfFoldedTile"));
    // The width is the 36 points of a plain tile plus 10 for the cards that peek out on the right.
    setFixedSize(46, 36);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Switch computer"));
    setAccessibleName(m_name + QStringLiteral(". Switch computer"));
    // The description is empty when nothing waits elsewhere, so a screen reader gets no zero count
    // read to it.
    setAccessibleDescription(elsewhereText(elsewhere));
}

QString ShelfFoldedTile::elsewhereText(int elsewhere)
{
    if (elsewhere <= 0)
        return {};
    if (elsewhere == 1)
        return QStringLiteral("1 needs you on another computer");
    return QString::number(elsewhere) + QStringLiteral(" need you on other computers");
}

void ShelfFoldedTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The two cards behind: the farther peeks 10 points past the tile, the nearer 5.
    p.setBrush(colorOf(ui::Palette::line));
    // Painted from back to front. The tile's square ends at x 32, the nearer card at 37 and the
    // farther at 42, and each later shape covers most of the one before.
    p.drawRoundedRect(QRectF(14, 4, 28, 28), 8, 8);
    p.setBrush(colorOf(ui::Palette::lineBold));
    p.drawRoundedRect(QRectF(9, 4, 28, 28), 8, 8);
    paintTileSquare(p, m_name, m_ink, !m_connected);
    // This badge counts what waits on the other computers, not on the one the tile names, and sits
    // at the top right over the peeking cards.
    if (m_elsewhere > 0)
        paintCountBadge(p, QPointF(46, 0), true, ShelfTile::badgeText(m_elsewhere));
}

// ---- head ---------------------------------------------------------------------------------

ShelfHeadView::ShelfHeadView(Application *app, QWidget *parent)
    : QWidget(parent), m_links(app->links()), m_keymap(app->keymap()), m_computersController(*app->computers())
{
    ui::tagComponent(this, QStringLiteral("ShelfHead"));
    setObjectName(QStringLiteral("ShelfHead"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *description = new QVBoxLayout;
    description->setSpacing(2);
    // The labels start empty and no tile exists yet. The first call of set() builds the tiles and
    // fills in the texts, so the head has nothing to show before it.
    m_name = label(QString(), ui::Palette::ink, ui::Typography::bodyStrong.font(), this);
    m_name->setObjectName(QStringLiteral("shelf-head-name"));
    description->addWidget(m_name);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    m_dot = new ui::Dot(ui::Palette::gold, 8, false, this);
    line->addWidget(m_dot);
    m_summary = label(QString(), ui::Palette::inkMuted, ui::Typography::caption.font(), this);
    m_summary->setObjectName(QStringLiteral("shelf-head-summary"));
    line->addWidget(m_summary);
    line->addStretch(1);
    description->addLayout(line);
    row->addLayout(description);
    row->addStretch(1);
    QFont mono(QStringLiteral("JetBrainsMono-Regular"));
    mono.setPointSizeF(11);
    m_hint = label(QString(), ui::Palette::inkFaint, mono, this);
    m_hint->setObjectName(QStringLiteral("shelf-head-hint"));
    row->addWidget(m_hint);
}

// Takes the state for the next display and does as little as it can: the tiles are made again only
// when the computers, the choice or the folding changed, while the texts are refreshed on each
// call.
void ShelfHeadView::set(const std::vector<DockComputer> &computers, const DockComputer &chosen, bool isOpen)
{
    const bool folded = m_open && !isOpen;
    // Folding removes the tiles under the pointer. A hover kept past that point would make the
    // next unfolding start by describing the tile last pointed at instead of the chosen computer.
    if (folded)
        m_hovered.reset();
    // Keeping the tiles when nothing changed leaves the hovered one in place under the pointer.
    // The test of m_tiles forces the first build even when the arguments equal the initial
    // members. The texts still need describe(), because the key hint, the reach and the tones are
    // not part of the comparison.
    if (computers == m_computers && chosen == m_chosen && isOpen == m_open && m_tiles) {
        describe();
        return;
    }
    m_computers = computers;
    m_chosen = chosen;
    m_open = isOpen;
    build();
    describe();
}

// The computer the head's texts speak of. A hovered tile wins while the head is unfolded; if its
// computer has left the list in the meantime, the loop finds no match and the chosen one is
// described again.
const DockComputer &ShelfHeadView::described() const
{
    if (m_open && m_hovered)
        for (const DockComputer &c : m_computers)
            if (c.id == *m_hovered)
                return c;
    return m_chosen;
}

QString ShelfHeadView::describedName() const
{
    return described().name;
}

QString ShelfHeadView::describedSummary() const
{
    const DockComputer &c = described();
    // The reach is looked up in the links on each call, so a change of route shows at the next
    // describe() without new tiles.
    return ShelfController::summary(c, ShelfHead::reach(m_links, c.id));
}

std::optional<QString> ShelfHeadView::keyHint() const
{
    if (const auto combo = m_keymap->combo(QStringLiteral("computer.show")))
        return combo->displayText();
    return std::nullopt;
}

QList<ShelfTile *> ShelfHeadView::tiles() const
{
    // A folded head gives an empty list, since m_tiles is then the folded tile and holds no
    // ShelfTile.
    return m_tiles ? m_tiles->findChildren<ShelfTile *>() : QList<ShelfTile *> {};
}

ShelfFoldedTile *ShelfHeadView::foldedTile() const
{
    // Null while the head is unfolded, because m_tiles is then the tray, and null before the first
    // build.
    return qobject_cast<ShelfFoldedTile *>(m_tiles);
}

// Replaces whatever stands at the left of the head with one folded tile or with a tray of one tile
// per computer. It reads m_computers, m_chosen and m_open, so set() must store them before calling
// it.
void ShelfHeadView::build()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    delete m_tiles;
    if (!m_open) {
        auto *tile = new ShelfFoldedTile(m_chosen.name, m_computersController.ink(m_chosen.id), m_chosen.isConnected,
                                         ShelfController::needsYouElsewhere(m_chosen.id, m_computers), this);
        connect(tile, &QAbstractButton::clicked, this, [this] { emit openRequested(true); });
        m_tiles = tile;
    } else {
        auto *tray = new RoundedFrame(12, ui::Palette::sunken, ui::Palette::well, this);
        tray->setObjectName(QStringLiteral("shelf-head-tray"));
        auto *tiles = new QHBoxLayout;
        tiles->setContentsMargins(2, 2, 2, 2);
        tiles->setSpacing(6);
        for (const DockComputer &c : m_computers) {
            auto *tile = new ShelfTile(c.name, m_computersController.ink(c.id), ShelfController::mark(c), c.id == m_chosen.id, tray);
            tile->setAccessibleName(c.name + QStringLiteral(", ") + ShelfController::summary(c, ShelfHead::reach(m_links, c.id)));
            tile->setAccessibleDescription(QStringLiteral("Shows this computer on the shelf"));
            // The handlers below keep a copy of the id, because c refers into m_computers and
            // set() replaces that list.
            const QString id = c.id;
            connect(tile, &ShelfTile::hovered, this, [this, id](bool inside) {
                // When the pointer moves from tile A to tile B, B may report its entry before A
                // reports its exit. Comparing the ids keeps A's late exit from clearing B's hover.
                if (inside)
                    m_hovered = id;
                else if (m_hovered == id)
                    m_hovered.reset();
                describe();
            });
            connect(tile, &QAbstractButton::clicked, this, [this, id] {
                emit chosen(id);
                emit openRequested(false);
            });
            tiles->addWidget(tile);
        }
        tray->setLayout(tiles);
        m_tiles = tray;
    }
    // Index 0 puts the tiles back in front of the name and summary, which stay in the row
    // throughout.
    row->insertWidget(0, m_tiles);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    m_tiles->show();
}

// Fills the texts, the dot and the hint from described(). It makes no widgets, so it can run on
// every hover.
void ShelfHeadView::describe()
{
    const DockComputer &c = described();
    // Tones are resolved again on each redraw, so the head follows the appearance.
    setTone(m_name, ui::Palette::ink);
    setTone(m_summary, ui::Palette::inkMuted);
    setTone(m_hint, ui::Palette::inkFaint);
    m_name->setText(c.name);
    m_summary->setText(describedSummary());
    const auto color = dotColor(ShelfController::mark(c));
    // Hidden rather than left in its old colour when the mark has no dot, as for an offline
    // computer.
    m_dot->setVisible(color.has_value());
    if (color)
        static_cast<ui::Dot *>(m_dot)->setColor(*color);
    // With no key bound to computer.show, the hint loses both its text and its spoken name and is
    // hidden.
    const auto hint = keyHint();
    m_hint->setText(hint.value_or(QString()));
    m_hint->setAccessibleName(hint ? *hint + QStringLiteral(" switch computer") : QString());
    m_hint->setVisible(hint.has_value());
}

// ---- rows and cards -----------------------------------------------------------------------

QWidget *makeShelfEmpty(const QString &title, const std::optional<QString> &detail, QWidget *parent)
{
    // The fill is fully transparent, so the panel's own surface shows through and only the dashed
    // outline marks the card.
    auto *card = new RoundedFrame(12, ui::ThemedColor(ui::Palette::background).opacity(0), ui::Palette::well, parent);
    card->setObjectName(QStringLiteral("ShelfEmpty"));
    ui::tagComponent(card, QStringLiteral("ShelfEmpty"));
    card->setDashes(std::pair<qreal, qreal>(4, 3));
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(10, 12, 10, 12);
    texts->setSpacing(2);
    auto *t = label(title, ui::Palette::inkSecondary, ui::Typography::subheadline.font(), card);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    texts->addWidget(t);
    if (detail) {
        auto *d = label(*detail, ui::Palette::inkMuted, ui::Typography::caption.font(), card);
        d->setAlignment(Qt::AlignCenter);
        d->setWordWrap(true);
        texts->addWidget(d);
    }
    card->setLayout(texts);
    // The frame carries both lines as one name, so a screen reader gets the whole message from the
    // card itself.
    card->setAccessibleName(detail ? title + QLatin1Char(' ') + *detail : title);
    return card;
}

ShelfSessionRow::ShelfSessionRow(const Session &session, const std::optional<QString> &group, DockCounts::Kind kind, QWidget *parent)
    : QAbstractButton(parent), m_id(session.id), m_kind(kind)
{
    ui::tagComponent(this, QStringLiteral("ShelfSessionRow"));
    setObjectName(QStringLiteral("ShelfSessionRow"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open in Quorvel"));
    setAccessibleDescription(QStringLiteral("Opens it in Quorvel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *dot = new ui::Dot(kindColor(kind), 8, kind == DockCounts::Kind::background, this);
    // The dot says the session's state by colour alone, so it also carries the state in words: the
    // long status where the session has one, the short label otherwise.
    dot->setAccessibleName(session.longStatus(false).value_or(session.statusLabel(false)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QLabel *title = addGroupAndTitle(texts, group, session, QStringLiteral("shelf-row-title"), this);
    // A screen reader names the row as it reads: the session's title.
    setAccessibleName(title->text());
    // The last line of the session stands in when it has no summary.
    auto *second = label(session.summary.value_or(session.lastLine), ui::Palette::inkSecondary, ui::Typography::subheadline.font(), this);
    second->setObjectName(QStringLiteral("shelf-row-line"));
    second->setWordWrap(true);
    // The text wraps to the row's width and is cut after about three lines, so one long summary
    // cannot fill the list.
    second->setMaximumHeight(QFontMetrics(second->font()).lineSpacing() * 3 + 2);
    texts->addWidget(second);
    // The dot and the chevron stand level with the title line, whatever is above or below it.
    const int titleTop = group ? QFontMetrics(ui::Typography::caption.font()).lineSpacing() + 2 : 0;
    // Example: with a caption line of 14 and a title line of 18, a row with a group has its title
    // at 14 + 2 = 16 and the middle at 25. Without a group the middle is at 9. The 2 is the
    // spacing of the text column and must change with it.
    const int titleMiddle = titleTop + QFontMetrics(title->font()).lineSpacing() / 2;
    auto *dotBox = new QVBoxLayout;
    // The 4 is half the dot's size of 8, so the dot is centred on the title: a middle of 25 puts
    // its top at 21. The chevron does the same below with half its own height.
    dotBox->addSpacing(std::max(0, titleMiddle - 4));
    dotBox->addWidget(dot);
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    row->addLayout(texts, 1);
    auto *chevronBox = new QVBoxLayout;
    auto *chevron = label(QStringLiteral("›"), ui::Palette::inkMuted, ui::Typography::caption.font(), this);
    chevronBox->addSpacing(std::max(0, titleMiddle - chevron->sizeHint().height() / 2));
    chevronBox->addWidget(chevron);
    chevronBox->addStretch(1);
    row->addLayout(chevronBox);
    // The labels and the dot let the mouse through, so the row itself gets the press and the hover
    // wherever the pointer is on it.
    for (QWidget *w : findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ShelfSessionRow::sizeHint() const
{
    return layout()->sizeHint();
}

void ShelfSessionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colorOf(underMouse() ? ui::ThemedColor(ui::Palette::line) : ui::ThemedColor(ui::Palette::raised)));
    p.setPen(QPen(m_kind == DockCounts::Kind::needsYou ? colorOf(ui::ThemedColor(ui::Palette::gold).opacity(0.45)) : colorOf(ui::Palette::well), 1));
    // Half a point of inset puts the 1-point border wholly inside the widget instead of cutting
    // its outer half off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

ShelfPromptCard::ShelfPromptCard(const Session &session, const std::optional<QString> &group, const Prompt &prompt, MacLink *link,
                                 QWidget *parent)
    : QWidget(parent), m_session(session.id), m_prompt(prompt.promptId)
{
    ui::tagComponent(this, QStringLiteral("ShelfPromptCard"));
    setObjectName(QStringLiteral("ShelfPromptCard"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *head = new QPushButton(this);
    head->setObjectName(QStringLiteral("shelf-card-head"));
    head->setFlat(true);
    head->setCursor(Qt::PointingHandCursor);
    head->setToolTip(QStringLiteral("Open in Quorvel"));
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ui::Dot(ui::Palette::gold, 8, false, head));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QLabel *title = addGroupAndTitle(texts, group, session, QStringLiteral("shelf-card-title"), head);
    // It opens the session: a screen reader names it by the session's title.
    head->setAccessibleName(title->text());
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(label(QStringLiteral("›"), ui::Palette::inkMuted, ui::Typography::caption.font(), head));
    for (QWidget *w : head->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button works out its size from its own text and icon and ignores a layout placed
    // inside it. Without this minimum the heading would be too low for its labels.
    head->setMinimumHeight(row->sizeHint().height());
    const QString id = session.id;
    connect(head, &QPushButton::clicked, this, [this, id] { Q_EMIT sessionOpenRequested(id); });
    m_head = head;
    stack->addWidget(head);

    // The card can outlive the link it was made for. The guarded pointer turns null when the link
    // is destroyed, and an answer given after that is dropped.
    QPointer<MacLink> held(link);
    // The card starts in its sending state if an answer to this prompt is already on its way. The
    // number is how many other prompts of the session wait behind it: 3 prompts give 2, and a
    // count of 0 stays at 0 rather than going to -1.
    m_card = new PanePromptCard(prompt, link->answering().count(prompt.promptId) > 0,
                                std::max(0, link->prompts().count(session.id) - 1), false, this);
    // The handler holds its own copy of the prompt, since the one passed to the constructor is
    // only borrowed.
    connect(m_card, &PanePromptCard::answered, this,
            [held, prompt](bool allow, std::optional<std::vector<QStringList>> answers, std::optional<QString> typed) {
                // The typed words go as the answer's feedback; the shelf sends no build choice or note.
                if (held)
                    held->answer(prompt, allow, PanePromptSlot::answerLists(answers), std::move(typed));
            });
    // The list's width holds the card: it wraps to it rather than widening the panel.
    m_card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PanePromptSlot::showLinkState(m_card, link);
    stack->addWidget(m_card);
}

// Refreshes a card that stays in the list, touching just the sending state and the number waiting,
// so words being typed are left alone. The link must not be null; rebuildNow() gets here only with
// a prompt that the link itself supplied.
void ShelfPromptCard::update(const Session &, const std::optional<QString> &, MacLink *link)
{
    m_card->setSending(link->answering().count(m_prompt) > 0);
    m_card->setWaiting(std::max(0, link->prompts().count(m_session) - 1));
}

// ---- panel --------------------------------------------------------------------------------

ShelfPanel::ShelfPanel(Application *app, QWidget *parent)
    : QWidget(parent), m_links(app->links()), m_shelfApp(*app->shelfApp()), m_keymap(app->keymap())
{
    ui::tagComponent(this, QStringLiteral("ShelfPanel"));
    setObjectName(QStringLiteral("ShelfPanel"));
    setFixedWidth(kWidth);
    // Leaves the area outside the rounded corners that paintEvent() draws see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    // Ties the panel's size to its layout. Setting the list's height in fitHeight() is therefore
    // enough to resize the whole panel.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    m_unreachable = label(QStringLiteral("No computer can be reached."), ui::Palette::inkMuted, ui::Typography::subheadline.font(), this);
    stack->addWidget(m_unreachable);

    m_head = new ShelfHeadView(app, this);
    connect(m_head, &ShelfHeadView::openRequested, this, &ShelfPanel::setHeadOpen);
    connect(m_head, &ShelfHeadView::chosen, this, &ShelfPanel::choose);
    stack->addWidget(m_head);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("shelf-list"));
    m_scroll->setAccessibleName(QStringLiteral("Sessions"));
    ui::keepFocusInSight(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setPalette(clear);
    // Made without a parent because setWidget() below hands it over to the scroll area, which then
    // owns it.
    m_listContent = new QWidget;
    m_listContent->setAutoFillBackground(false);
    m_listContent->setAttribute(Qt::WA_NoSystemBackground);
    m_listStack = new QVBoxLayout(m_listContent);
    m_listStack->setContentsMargins(0, 0, 0, 0);
    m_listStack->setSpacing(8);
    m_scroll->setWidget(m_listContent);
    // A card that grows or shrinks (an answer typed, a prompt's sending line) refits the list.
    m_listContent->installEventFilter(this);
    // The panel's width less its two side margins of 16; the talk field below uses the same sum.
    m_scroll->setFixedWidth(kWidth - 32);
    stack->addWidget(m_scroll);

    m_field = new ShelfTalkField(app, this);
    connect(m_field, &ShelfTalkField::sessionOpenRequested, this, &ShelfPanel::sessionOpenRequested);
    connect(m_field, &ShelfTalkField::mainWindowRequested, this, &ShelfPanel::mainWindowRequested);
    m_field->setFixedWidth(kWidth - 32);
    m_field->installEventFilter(this);
    // Key events go to the child that has the focus, so each child of the field needs the filter
    // for the panel to see Escape and Ctrl with a digit first. The children must exist by now;
    // ones added later would not be covered.
    for (QWidget *w : m_field->findChildren<QWidget *>())
        w->installEventFilter(this);
    stack->addWidget(m_field);

    m_foot = label(QString(), ui::Palette::inkFaint, ui::Typography::caption.font(), this);
    m_foot->setObjectName(QStringLiteral("shelf-foot"));
    stack->addWidget(m_foot);

    // A change in the set of links needs new connections as well as a redraw, so these two go to
    // watchLinks(), which ends by scheduling the rebuild.
    connect(&m_links, &Links::localLinkChanged, this, &ShelfPanel::watchLinks);
    connect(&m_links, &Links::remoteLinksChanged, this, &ShelfPanel::watchLinks);
    connect(&m_links, &Links::remoteComputersChanged, this, &ShelfPanel::scheduleRebuild);
    connect(&m_shelfApp, &ShelfCoordinator::shelfComputerChanged, this, &ShelfPanel::scheduleRebuild);
    connect(m_keymap, &KeymapSettings::keymapChanged, this, &ShelfPanel::scheduleRebuild);
    // Rows, tiles and the frame are painted in the tones of the appearance of the moment.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, [this] {
        scheduleRebuild();
        update();
    });
    // Each opening starts with the head folded and rebuilds at once, without waiting for the next
    // frame, so the panel does not appear with the contents of its last showing.
    connect(&m_shelfApp, &ShelfCoordinator::shelfOpeningsChanged, this, [this] {
        m_headOpen = false;
        rebuildNow();
    });
    watchLinks();
    // The panel is filled before the constructor returns. This also clears the flag set by
    // watchLinks(), so the frame it asked for finds nothing left to do.
    rebuildNow();
}

// Gives the list its own height, or what the other parts leave of kMaxStack if that is less, and
// at least 1 in either case. The panel's outer margins are not counted here.
int ShelfPanel::listHeight(int sessions, std::optional<int> head, std::optional<int> field, int foot)
{
    // One 12-point gap stands between the list and the foot, and one more for each of the head and
    // the field that is shown. Example: head 40, field 60 and foot 14 make 3 gaps, so the list may
    // take kMaxStack - 36 - 114. The 12 must match the spacing of the panel's layout.
    const int gaps = 1 + (head ? 1 : 0) + (field ? 1 : 0);
    const int room = kMaxStack - 12 * gaps - head.value_or(0) - field.value_or(0) - foot;
    return std::min(std::max(sessions, 1), std::max(room, 1));
}

QString ShelfPanel::footText(const std::optional<QString> &glyphs)
{
    if (!glyphs)
        return QStringLiteral("Esc closes");
    return QStringLiteral("Esc closes · ") + *glyphs + QStringLiteral(" opens it from any app");
}

void ShelfPanel::choose(const QString &computerId)
{
    // Set before the head folds, because folding rebuilds at once and must already read the new
    // choice. When the head is folded already, as with a key, setHeadOpen() returns early and the
    // coordinator's change signal brings the rebuild.
    m_shelfApp.setShelfComputer(computerId);
    setHeadOpen(false);
}

void ShelfPanel::setHeadOpen(bool open)
{
    // Returning early on no change spares a full rebuild, as callers may ask for a state the head
    // is already in.
    if (open == m_headOpen)
        return;
    m_headOpen = open;
    rebuildNow();
}

QString ShelfPanel::draft() const
{
    return m_field->text();
}

namespace {

// Entries taken out of the list are hidden at once and deleted later: they are not listed.
template<typename Entry>
QList<Entry *> listed(const QWidget *content)
{
    QList<Entry *> out;
    // Asks whether the entry itself was hidden, not whether it is on screen, so the rows of a
    // closed panel are still listed.
    for (Entry *e : content->findChildren<Entry *>())
        if (!e->isHidden())
            out << e;
    return out;
}

} // namespace

QList<ShelfSessionRow *> ShelfPanel::rows() const
{
    return listed<ShelfSessionRow>(m_listContent);
}

QList<ShelfPromptCard *> ShelfPanel::promptCards() const
{
    return listed<ShelfPromptCard>(m_listContent);
}

QString ShelfPanel::footLine() const
{
    return m_foot->text();
}

QString ShelfPanel::emptyLine() const
{
    // Visibility is asked relative to the panel, so the text can be read while the panel itself is
    // closed.
    if (!m_empty || !m_empty->isVisibleTo(this))
        return {};
    QStringList words;
    for (QLabel *l : m_empty->findChildren<QLabel *>())
        words << l->text();
    return words.join(QLatin1Char('\n'));
}

// Drops the old connections before making new ones. Without that, a link that stays in the set
// would be connected once more at each change and would signal several times.
void ShelfPanel::watchLinks()
{
    for (const auto &c : std::as_const(m_linkWatch))
        disconnect(c);
    m_linkWatch.clear();
    for (MacLink *link : m_links.allLinks())
        m_linkWatch << connect(link, &MacLink::sessionsChanged, this, &ShelfPanel::scheduleRebuild)
                    << connect(link, &MacLink::promptsChanged, this, &ShelfPanel::scheduleRebuild)
                    << connect(link, &MacLink::answeringChanged, this, &ShelfPanel::scheduleRebuild)
                    << connect(link, &MacLink::connectionStateChanged, this, &ShelfPanel::scheduleRebuild)
                    << connect(link, &MacLink::routeChanged, this, &ShelfPanel::scheduleRebuild)
                    << connect(link, &MacLink::groupOrderChanged, this, &ShelfPanel::scheduleRebuild);
    scheduleRebuild();
}

void ShelfPanel::scheduleRebuild()
{
    // Many changes in one frame make one redraw: the rows need only the latest state.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // The coalescer is made at the first request and belongs to the panel.
    if (!m_frame)
        m_frame = new FrameCoalescer([this] {
            // A direct rebuildNow() may have run since the frame was requested. It clears the
            // flag, and this frame then does nothing.
            if (m_rebuildQueued)
                rebuildNow();
        }, this);
    m_frame->request();
}

// Brings every part of the panel to the current state: foot, head, talk field, list, then the
// height. It can run while the panel is closed. The flag is cleared first, so a change that
// arrives during the rebuild queues another one. The height comes last because it depends on which
// parts are visible and on what the list holds.
void ShelfPanel::rebuildNow()
{
    m_rebuildQueued = false;
    const std::vector<DockComputer> computers = m_shelfApp.dockComputers();
    // Empty when there is no computer to show. The head, the field and the list are then all
    // hidden, and the line about no reachable computer takes their place.
    m_shown = ShelfController::chosenComputer(m_shelfApp.shelfComputer(), computers);

    const auto toggle = m_keymap->combo(QStringLiteral("shelf.toggle"));
    // Named as this desktop writes shortcuts, as the shelf's notice does.
    m_foot->setText(footText(toggle ? std::optional(toggle->displayText()) : std::nullopt));

    setTone(m_unreachable, ui::Palette::inkMuted);
    setTone(m_foot, ui::Palette::inkFaint);
    m_unreachable->setVisible(!m_shown);
    // With a single computer there is nothing to switch between, so the head appears from two
    // upward.
    const bool showsHead = m_shown && computers.size() >= 2;
    m_head->setVisible(showsHead);
    if (showsHead)
        m_head->set(computers, *m_shown, m_headOpen);
    m_scroll->setVisible(m_shown.has_value());

    MacLink *link = nullptr;
    bool isThisComputer = false;
    if (m_shown) {
        // The link is found by id in the current set and stays null if none matches. The talk
        // field is then hidden, and sessions that need the person get plain rows, since prompts
        // are read from the link.
        for (MacLink *l : m_links.allLinks())
            if (l->id() == m_shown->id) {
                link = l;
                break;
            }
        isThisComputer = m_links.localLink() && m_links.localLink()->id() == m_shown->id;
    }
    m_field->setVisible(link != nullptr);
    if (link)
        m_field->setComputer(link, m_shown->id, m_shown->name, isThisComputer);

    // The list: needs-you first, then finished, then at work; idle and gone sessions not at all.
    std::vector<std::pair<const Session *, DockCounts::Kind>> needs, finished, active;
    // The lists hold pointers into m_shown's sessions, so m_shown must not be assigned again
    // before the rows are made.
    if (m_shown)
        for (const Session &s : m_shown->sessions) {
            if (s.status == SessionStatus::gone)
                continue;
            const auto kind = m_shown->kind(s);
            // A session without a kind is idle and gets no row.
            if (!kind)
                continue;
            if (*kind == DockCounts::Kind::needsYou)
                needs.emplace_back(&s, *kind);
            else if (*kind == DockCounts::Kind::finished)
                finished.emplace_back(&s, *kind);
            else
                active.emplace_back(&s, *kind);
        }
    // A computer that is not connected lists nothing even if its sessions are still known; the
    // empty card speaks for it instead.
    const bool listed = m_shown && m_shown->isConnected && (!needs.empty() || !finished.empty() || !active.empty());

    // Rows are made afresh; a card stays while its prompt does, so a typed answer survives.
    QHash<QString, QPointer<ShelfPromptCard>> cards;
    // Empties the layout but keeps the prompt cards as children of the content, to be put back
    // below. Everything else is hidden at once, so rows() no longer lists it, and deleted later.
    // Deleting the item frees the layout's entry and not the widget; the stretch at the end has no
    // widget.
    while (QLayoutItem *item = m_listStack->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            auto *card = qobject_cast<ShelfPromptCard *>(w);
            if (!card)
                w->deleteLater(), w->hide();
        }
        delete item;
    }
    m_empty = nullptr;
    if (!listed) {
        if (m_shown) {
            const auto [title, detail] = ShelfController::emptyText(*m_shown, isThisComputer);
            QWidget *card = makeShelfEmpty(title, detail, m_listContent);
            m_listStack->addWidget(card);
            card->show();
            m_empty = card;
        }
    } else {
        // Shown at once: a row added to a list on screen would show only a turn later, after
        // the list's height was measured without it.
        const auto addRow = [this](ShelfSessionRow *row) {
            m_listStack->addWidget(row);
            row->show();
        };
        for (const auto &[s, kind] : needs) {
            const auto group = m_shown->groupName(*s);
            // A session can need the person without a prompt the link knows of; it then gets a
            // plain row in the same group at the top.
            const auto prompt = link ? link->prompts().prompt(s->id) : std::nullopt;
            if (prompt) {
                // Cards are matched by prompt, not by session. When a session moves on to its next
                // prompt it gets a new card, and the answer begun for the old one goes with the
                // old card.
                QPointer<ShelfPromptCard> card = m_cards.value(prompt->promptId);
                if (card) {
                    card->update(*s, group, link);
                } else {
                    card = new ShelfPromptCard(*s, group, *prompt, link, m_listContent);
                    connect(card, &ShelfPromptCard::sessionOpenRequested, this, &ShelfPanel::sessionOpenRequested);
                }
                cards.insert(prompt->promptId, card);
                m_listStack->addWidget(card);
                card->show();
            } else {
                addRow(new ShelfSessionRow(*s, group, kind, m_listContent));
            }
        }
        for (const auto *run : {&finished, &active})
            for (const auto &[s, kind] : *run)
                addRow(new ShelfSessionRow(*s, m_shown->groupName(*s), kind, m_listContent));
    }
    // The stretch takes up spare height, so a short list stays packed at the top.
    m_listStack->addStretch(1);
    // Compares the cards of the last pass with those just placed, and so must run before m_cards
    // is replaced. A card whose prompt is gone, or whose computer is no longer shown, goes here.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        if (it.value() && !cards.contains(it.key()))
            it.value()->deleteLater(), it.value()->hide();
    m_cards = cards;
    m_cardsLink = link;
    m_cardSessions.clear();
    for (const auto &card : std::as_const(m_cards))
        if (card)
            m_cardSessions.insert(card->sessionId());
    // A rebuild may run while the panel is closed, so the real visibility is passed on and cards
    // nobody can see are not reported as shown.
    reportShown(isVisible());
    // rows() leaves out the hidden rows of the pass before, so the loop reaches the new ones. The
    // property marks a row as connected, since a second connection would open the session twice on
    // one click.
    for (ShelfSessionRow *row : rows())
        if (!row->property("wired").toBool()) {
            row->setProperty("wired", true);
            const QString id = row->sessionId();
            connect(row, &QAbstractButton::clicked, this, [this, id] { Q_EMIT sessionOpenRequested(id); });
        }
    // The answer fields in a card take the keyboard, and this lets the panel see their keys first.
    // Cards kept from an earlier pass already have the filter; Qt moves an installed filter to the
    // front instead of adding it twice.
    for (QWidget *w : m_listContent->findChildren<QWidget *>())
        w->installEventFilter(this);
    fitHeight();
}

// Reports the sessions whose cards are on screen together with their link, or a null link while
// the panel is closed. It depends on m_cardsLink and m_cardSessions, which rebuildNow() sets just
// before calling it.
void ShelfPanel::reportShown(bool open)
{
    m_shownCards.show(open ? m_cardsLink.data() : nullptr, m_cardSessions);
}

void ShelfPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportShown(true);
}

void ShelfPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    reportShown(false);
}

void ShelfPanel::fitHeight()
{
    // The content's height at the list's own width: the cards wrap to it and are shorter
    // there than at their narrow natural width.
    const int width = m_scroll->width();
    // Wrapped text makes the height depend on the width, and such a layout is asked for its height
    // at that width. One with no such dependence gives its plain size hint.
    const int sessions = m_listContent->hasHeightForWidth() ? m_listContent->heightForWidth(width) : m_listContent->sizeHint().height();
    // Visibility relative to the panel gives the right answer before the panel is on screen too. A
    // hidden head or field passes no value, so listHeight() counts neither its height nor its gap.
    const std::optional<int> head = m_head->isVisibleTo(this) ? std::optional(m_head->sizeHint().height()) : std::nullopt;
    const std::optional<int> field = m_field->isVisibleTo(this) ? std::optional(m_field->sizeHint().height()) : std::nullopt;
    m_scroll->setFixedHeight(listHeight(sessions, head, field, m_foot->sizeHint().height()));
}

// Returns true when the key is used up and must go no further. The filter and keyPressEvent() both
// come here, so a key acts the same whichever widget has the focus.
bool ShelfPanel::handleKey(QKeyEvent *event)
{
    // Ctrl stands in for the command key; only Ctrl alone with a digit picks a computer.
    if (event->modifiers() == Qt::ControlModifier && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        // Digits count from 1 in the order of the tiles: Ctrl+2 takes index 1. Ctrl+0, or Ctrl+5
        // with three computers, changes nothing but is still used up, so it does not reach the
        // talk field.
        const int n = event->key() - Qt::Key_0;
        const std::vector<DockComputer> computers = m_shelfApp.dockComputers();
        if (n >= 1 && n <= int(computers.size()))
            choose(computers[size_t(n - 1)].id);
        return true;
    }
    // Escape undoes one thing per press: it folds the head, then clears the draft, then closes the
    // panel. With the head unfolded and a draft typed, closing takes three presses.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_headOpen) {
            setHeadOpen(false);
            return true;
        }
        if (!m_field->text().isEmpty()) {
            m_field->setText(QString());
            return true;
        }
        emit closeRequested();
        return true;
    }
    return false;
}

bool ShelfPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The fit waits for the next turn of the event loop, and the flag merges the layout requests
    // of one turn into a single fit. The event itself goes on to the content, which still needs it
    // to lay itself out.
    if (watched == m_listContent && event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fitQueued = false;
            fitHeight();
        });
    }
    // The keys reach the panel first, whichever child holds the focus.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    // Qt sends this event before it tries a key as a shortcut. Accepting it makes the key arrive
    // as a normal key press, where handleKey() sees it, instead of setting off a shortcut
    // elsewhere in the application. The digit range must match the one in handleKey().
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape || (key->modifiers() == Qt::ControlModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Covers keys that come to the panel itself, on which no filter is installed.
void ShelfPanel::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void ShelfPanel::mousePressEvent(QMouseEvent *event)
{
    // A tap that no child takes folds an unfolded head.
    if (m_headOpen)
        setHeadOpen(false);
    QWidget::mousePressEvent(event);
}

// Draws the panel's body as one rounded shape. The half-point inset keeps the 1-point border
// inside the widget, and nothing is drawn beyond the corners.
void ShelfPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ui::Palette::well), 1));
    p.setBrush(colorOf(ui::Palette::surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

} // namespace quorvel
