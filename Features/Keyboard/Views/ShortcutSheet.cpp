/*
 * Fills a card with the keymap's shortcuts and centres it over a dimmed backdrop. A change of the
 * keymap or of the colour scheme leads to rebuild(), which deletes the card, builds a new one and
 * ends in place(); a resize runs place() alone. An event filter on the application catches Escape
 * from the sheet's show to its hide. Escape, a click on the backdrop and the button only emit
 * signals: the sheet never hides or deletes itself.
 */
#include "Features/Keyboard/Views/ShortcutSheet.h"

#include "Features/Keyboard/Model/KeymapListing.h"
#include "Protocol/Observation.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Keycaps.h"
#include "Features/Keyboard/Views/KeyboardViewKit.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace ui;
using keyboardviews::label;
using keyboardviews::titleLabel;

namespace {

// Qt hands a mouse press that a child ignores on to its parent. The card accepts it, so a click
// between its labels does not reach ShortcutSheet::mousePressEvent, which would ask to close.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        keyboardviews::paintCard(this, 16, Palette::raised, Palette::lineStrong);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); } // a click inside does nothing
};

} // namespace

ShortcutSheet::ShortcutSheet(KeymapSettings *keys, bool debugShown, QWidget *parent)
    : QWidget(parent), m_keys(keys), m_debugShown(debugShown)
{
    setObjectName(QStringLiteral("ShortcutSheet"));
    m_watcher = new Watcher([this] { rebuild(); }, this);
    m_watcher->watch(m_keys, &KeymapSettings::keymapChanged);
    m_watcher->watch(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged);
    // Builds the first card at once, so card() is not null after construction.
    rebuild();
}

ShortcutSheet::~ShortcutSheet()
{
    // Covers a sheet deleted while it shows: once QWidget's destructor runs, this class's
    // hideEvent can no longer be reached.
    if (m_escapeInstalled)
        qApp->removeEventFilter(this);
}

void ShortcutSheet::rebuild()
{
    // Takes the labels, layouts and shadow along, as the card owns them all; null on the first
    // call. Pointers taken from card() earlier are dead after this line.
    delete m_card;
    m_card = new Card(this);
    m_card->setObjectName(QStringLiteral("shortcutSheetCard"));
    tagComponent(m_card, QStringLiteral("ShortcutSheet"));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(Palette::black.opacity(0.28));
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    m_card->setGraphicsEffect(shadow);
    auto *stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(24, 20, 24, 20);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Keyboard Shortcuts"), Typography::title, Palette::ink, m_card), 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(label(QStringLiteral("Yours, on any computer"), Typography::caption, Palette::inkMuted, m_card), 0,
                      Qt::AlignBaseline);
    stack->addLayout(header);

    const Keymap &keymap = m_keys->keymap();
    const auto sections = KeymapListing::sections(keymap, {}, KeymapListing::Filter::all, m_debugShown, true);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(24);
    for (const auto &column : KeymapListing::columns(sections, 3)) {
        auto *c = new QVBoxLayout;
        c->setSpacing(16);
        for (const auto &section : column) {
            auto *s = new QVBoxLayout;
            s->setSpacing(6);
            // label() has already set the kit's font, so this copy with half a pixel more between
            // letters has to be set after it.
            QFont overline = Typography::overline.font();
            overline.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            auto *title = label(section.title.toUpper(), Typography::overline, Palette::inkMuted, m_card);
            title->setFont(overline);
            s->addWidget(title);
            for (const QString &id : section.actions) {
                const auto *action = keymap.catalog().action(id);
                const auto combo = keymap.combo(id);
                // Both are dereferenced below, so an id the catalogue does not know and an action
                // with no combination get no row.
                if (!action || !combo)
                    continue;
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                // The title's whole width counts, so the columns share the card by what they hold.
                ElidedLabel *title = titleLabel(action->title, Typography::footnote, Palette::ink, m_card);
                title->setObjectName(QStringLiteral("title.") + id);
                // titleLabel() sets Ignored, which leaves the title's size hint out of the
                // layout's width. Preferred brings it back, and place() reads that width to decide
                // how far the card may grow.
                title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                row->addWidget(title, 1);
                row->addSpacing(8);
                auto *caps = new Keycaps(combo->capGlyphs(), action->isFixed() ? Keycaps::Style::fixed : Keycaps::Style::normal, m_card);
                caps->setObjectName(QStringLiteral("caps.") + id);
                row->addWidget(caps);
                s->addLayout(row);
            }
            c->addLayout(s);
        }
        // Takes up the spare height, so a column with fewer rows stays at the top instead of
        // spreading them out.
        c->addStretch(1);
        columns->addLayout(c, 1);
    }
    stack->addLayout(columns);

    auto *hairline = new QWidget(m_card);
    hairline->setFixedHeight(1);
    // A plain child widget paints no background of its own; without this the line would not be
    // seen.
    hairline->setAutoFillBackground(true);
    ui::setThemedColor(hairline, QPalette::Window, Palette::line);
    stack->addWidget(hairline);

    auto *footer = new QHBoxLayout;
    footer->addWidget(label(QStringLiteral("Change them in Settings \u203A Keyboard."), Typography::caption, Palette::inkMuted, m_card));
    footer->addStretch(1);
    auto *open = new ui::CapsuleButton(QStringLiteral("Open Settings"), {ui::CapsuleButtonStyle::Kind::secondary}, m_card);
    open->setObjectName(QStringLiteral("openSettings"));
    connect(open, &QPushButton::clicked, this, &ShortcutSheet::settingsAsked);
    footer->addWidget(open);
    stack->addLayout(footer);

    // Measures the finished layout, so it comes after the last row is added.
    place();
    // A child added to a parent that already shows stays hidden until told otherwise, which is the
    // case when the keymap changes under an open sheet.
    m_card->show();
}

void ShortcutSheet::place()
{
    if (!m_card)
        return;
    // Centred in the part of the sheet its window shows, so a sheet that reaches past the
    // window's edge never pushes the card out of sight.
    QRect room = rect();
    // Puts the window's area into the sheet's coordinates and keeps the overlap: a sheet 1400 wide
    // at the left edge of a window 1000 wide gets a room 1000 wide. A sheet that is its own window
    // keeps its whole rect.
    if (const QWidget *top = window(); top && top != this)
        room &= QRect(mapFrom(top, QPoint(0, 0)), top->size());
    // 820 wide, or as wide as every name needs whole where the window has the room (with a
    // little over, as the columns' shares are rounded).
    const int width = std::max(820, std::min(m_card->layout()->sizeHint().width() + 24, room.width() - 48));
    m_card->setFixedWidth(width);
    // heightForWidth() is -1 when nothing in the layout depends on the width; the size hint's
    // height serves then.
    const QSize size(width, m_card->heightForWidth(width) > 0 ? m_card->heightForWidth(width) : m_card->sizeHint().height());
    // A card taller than the room starts at its top: 700 in 600 gives an offset of 0, not -50.
    m_card->setGeometry(QRect(QPoint(room.x() + (room.width() - size.width()) / 2, room.y() + std::max(0, (room.height() - size.height()) / 2)), size));
}

void ShortcutSheet::resizeEvent(QResizeEvent *) { place(); }

void ShortcutSheet::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), Palette::black.opacity(0.45)); }

void ShortcutSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit closeAsked();
}

void ShortcutSheet::showEvent(QShowEvent *)
{
    // The filter sits on the application, so Escape is seen whichever widget has the focus. The
    // flag pairs each install with one removal, here, in hideEvent() or in the destructor.
    if (!m_escapeInstalled) {
        qApp->installEventFilter(this);
        m_escapeInstalled = true;
    }
}

void ShortcutSheet::hideEvent(QHideEvent *)
{
    if (m_escapeInstalled) {
        qApp->removeEventFilter(this);
        m_escapeInstalled = false;
    }
}

bool ShortcutSheet::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    // Qt asks with ShortcutOverride before it looks for a matching shortcut. Accepting it makes
    // the key arrive as an ordinary KeyPress, which then closes the sheet below.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // no menu shortcut takes Escape while the sheet shows
        return true;
    }
    // A receiver may delete the sheet, so no member is touched after the signal.
    emit closeAsked();
    return true;
}

} // namespace quorvel
