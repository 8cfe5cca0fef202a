/*
 * Builds the keyboard settings page: a fixed header and footer around a scrolled listing that is
 * thrown away and built again on each change. Rows, capture field and strips copy the state they
 * show when they are made, and their buttons act on the shared recorder and keymap settings
 * instead of on each other. Signals from those two reach the page through its watcher, which runs
 * rebuild(). A click on a shortcut thus starts the recorder, and the rebuilt row shows the capture
 * field, then perhaps a strip with an answer to give.
 */
#include "Features/Keyboard/Views/KeyboardSettingsView.h"

#include "Features/System/Model/RegularFile.h"
#include "Protocol/Observation.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/Keycaps.h"
#include "UI/Controls/SearchField.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Icons.h"
#include "Features/Keyboard/Views/KeyboardViewKit.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;
using keyboardviews::label;
using keyboardviews::titleLabel;
using keyboardviews::styled;

namespace {

// A plain widget paints no background of its own, so the line shows only because auto-fill is on
// and the Window colour is set.
QWidget *divider(const ui::ThemedColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    ui::setThemedColor(line, QPalette::Window, color);
    return line;
}

// "Add shortcut" in a dashed frame.
class AddShortcutLabel : public QLabel {
public:
    explicit AddShortcutLabel(QWidget *parent) : QLabel(QStringLiteral("Add shortcut"), parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(Typography::caption.font());
        ui::setThemedColor(this, QPalette::WindowText, Palette::inkMuted);
        setContentsMargins(8, 0, 8, 0);
        setFixedHeight(20);
        // Clicks fall through to the ShortcutButton around the label, which is what starts the
        // recording.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The base class draws the text first; the frame goes on top of it.
        QLabel::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(Palette::lineBold), 1);
        // Dash lengths count in pen widths, so with a width of 1 this is three units drawn and
        // three left out.
        pen.setDashPattern({3, 3});
        p.setPen(pen);
        // A stroke lies half on each side of its path. Moving the path in by 0.5 keeps the whole
        // 1-wide line inside the widget, where the outer half would otherwise be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// The shortcut control of a row that can change: a flat button around its caps or label.
class ShortcutButton : public QPushButton {
public:
    explicit ShortcutButton(QWidget *content, QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(4, 0, 4, 0);
        // The button becomes the parent and so the owner of the content, which callers may create
        // without one.
        content->setParent(this);
        // Without this the content would take the mouse press and the button would not be clicked.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(content);
        setFixedHeight(28);
        // The 8 are the left and right margins of 4 each, so the caps are not squeezed.
        setMinimumWidth(content->sizeHint().width() + 8);
    }

protected:
    // The base class is not called, so no native button look is drawn: the content stands alone
    // until the pointer is over it.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Palette::sunken));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The capture field: a blue rounded box with the held modifiers and a cancel button.
class CaptureField : public QWidget {
public:
    // Reads the held modifiers once, while being built. It does not follow later changes itself;
    // the page watches heldChanged and puts a new field in its place.
    CaptureField(ShortcutRecorder *recorder, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("capture"));
        setFixedHeight(28);
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(8, 0, 8, 0);
        l->setSpacing(6);
        l->addWidget(new Dot(Palette::blue, 6, false, this));
        const auto held = KeyCombo::modifierCapGlyphs(recorder->held());
        // With no modifier down there are no caps to draw, so the prompt takes their place.
        if (held.isEmpty()) {
            auto *type = label(QStringLiteral("Type a shortcut"), Typography::caption, Palette::ink, this);
            type->setObjectName(QStringLiteral("typeShortcut"));
            l->addWidget(type);
        } else {
            auto *caps = new Keycaps(held, Keycaps::Style::normal, this);
            caps->setObjectName(QStringLiteral("heldCaps"));
            l->addWidget(caps);
        }
        auto *cancel = new QToolButton(this);
        cancel->setObjectName(QStringLiteral("cancelCapture"));
        cancel->setText(QStringLiteral("\u238B"));
        cancel->setFont(Typography::mono.font());
        cancel->setAutoRaise(true);
        cancel->setToolTip(QStringLiteral("Cancel (Esc). Delete leaves it with no shortcut."));
        cancel->setAccessibleName(QStringLiteral("Cancel"));
        // Captures the recorder and not the field, because stopping leads to a rebuild that
        // deletes this field.
        QObject::connect(cancel, &QToolButton::clicked, recorder, [recorder] { recorder->stop(); });
        l->addWidget(cancel);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the pen width of 1.5, so that the border is not cut at the edges.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(QColor(Palette::blue), 1.5));
        p.setBrush(QColor(Palette::blueWash));
        p.drawRoundedRect(r, 8, 8);
    }
};

// Serves both the dot and the line along the top of a strip, so the two agree.
QColor stripColor(ShortcutRecorder::Strip::Kind kind)
{
    switch (kind) {
    case ShortcutRecorder::Strip::Kind::refused: return Palette::red;
    case ShortcutRecorder::Strip::Kind::conflict: return Palette::gold;
    case ShortcutRecorder::Strip::Kind::terminal: return Palette::blue;
    }
    return Palette::blue;
}

QColor stripBackground(ShortcutRecorder::Strip::Kind kind)
{
    switch (kind) {
    case ShortcutRecorder::Strip::Kind::refused: return Palette::red.opacity(0.12);
    case ShortcutRecorder::Strip::Kind::conflict: return Palette::goldWash;
    case ShortcutRecorder::Strip::Kind::terminal: return Palette::blueWash.opacity(0.5);
    }
    // Not reached for the kinds listed above; it gives an invalid colour.
    return {};
}

} // namespace

// ---- strip -------------------------------------------------------------------------------------

KeymapStrip::KeymapStrip(const ShortcutRecorder::Strip &strip, ShortcutRecorder *recorder, QWidget *parent)
    : QWidget(parent), m_strip(strip)
{
    setObjectName(QStringLiteral("strip"));
    tagComponent(this, QStringLiteral("KeymapStrip"));
    // The strip must be able to take focus: rebuild() focuses it when it opens, and only then does
    // Return arrive in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(14, 8, 14, 8);
    l->setSpacing(10);
    l->addWidget(new Dot(stripColor(strip.kind), 8, false, this), 0, Qt::AlignVCenter);
    auto *words = label(strip.words, Typography::caption, Palette::ink, this);
    words->setObjectName(QStringLiteral("stripWords"));
    // The stretch given to the words below leaves them all spare width, and long sentences wrap
    // instead of pushing the buttons out.
    words->setWordWrap(true);
    l->addWidget(words, 1);
    l->addSpacing(8);
    // The kit's capsules: the strip's default answer is the primary one.
    const auto button = [&](const QString &title, ui::CapsuleButtonStyle::Kind kind = ui::CapsuleButtonStyle::Kind::secondary) {
        auto *b = new ui::CapsuleButton(title, {kind}, this);
        // The title becomes part of the object name, as in "strip.Replace", so changing a title
        // changes the name the button is found by.
        b->setObjectName(QStringLiteral("strip.") + title);
        l->addWidget(b);
        return b;
    };
    using Kind = ShortcutRecorder::Strip::Kind;
    // A refused strip gets no buttons, since the recorder is still listening and the next key
    // press is the answer.
    if (strip.kind == Kind::conflict) {
        // Dropping the strip is enough: a conflicting combination has not been stored, so both
        // actions keep what they had.
        connect(button(QStringLiteral("Cancel")), &QPushButton::clicked, recorder, [recorder] { recorder->setStrip(std::nullopt); });
        m_default = button(QStringLiteral("Replace"), ui::CapsuleButtonStyle::Kind::primary);
        connect(m_default, &QPushButton::clicked, recorder, [recorder] {
            // The strip is read again at the click, as a copy, because the recorder may have moved
            // on since this widget was built. The checks that follow also guarantee an owner to
            // dereference.
            const auto s = recorder->strip();
            if (!s || s->kind != Kind::conflict || !s->owner)
                return;
            // The owner loses the combination and the strip's action gains it. If B was being
            // recorded and A holds the keys, owner is A and id is B.
            recorder->keys()->reassign(s->combo, *s->owner, s->id);
            recorder->setStrip(std::nullopt);
        });
    } else if (strip.kind == Kind::terminal) {
        m_default = button(QStringLiteral("Keep"), ui::CapsuleButtonStyle::Kind::primary);
        // Only dismisses the note: handle() stored the binding before the strip appeared.
        connect(m_default, &QPushButton::clicked, recorder, [recorder] { recorder->setStrip(std::nullopt); });
    }
    if (m_default)
        m_default->setDefault(true);
}

void KeymapStrip::keyPressEvent(QKeyEvent *event)
{
    if (m_default && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The click clears the recorder's strip, which leads to this widget being replaced, so
        // return without touching it again.
        m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeymapStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), stripBackground(m_strip.kind));
    QColor top = stripColor(m_strip.kind);
    // The line uses the dot's colour at 40 percent, one pixel high across the full width.
    top.setAlphaF(0.4);
    p.fillRect(QRect(0, 0, width(), 1), top);
}

// ---- row ---------------------------------------------------------------------------------------

KeymapRow::KeymapRow(const KeymapCatalog::Action &action, KeymapSettings *keys, ShortcutRecorder *recorder, QWidget *parent)
    : QWidget(parent), m_action(action), m_keys(keys), m_recorder(recorder)
{
    setObjectName(QStringLiteral("row.") + action.id);
    tagComponent(this, QStringLiteral("KeymapRow"));
    // An empty recording compares unequal to every id, so no row captures while the recorder is
    // idle. This must be set before line() is called, which picks the capture field by it.
    m_capturing = recorder->recording() == action.id && !action.isFixed();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The line has to be the first item of the layout, because paintEvent() measures item 0.
    column->addWidget(line());
    // The strip belongs to one action, so just the row with its id grows a second part.
    if (const auto &strip = recorder->strip(); strip && strip->id == action.id)
        column->addWidget(new KeymapStrip(*strip, recorder, this));
}

QWidget *KeymapRow::line()
{
    auto *line = new QWidget(this);
    line->setMinimumHeight(38);
    auto *l = new QHBoxLayout(line);
    l->setContentsMargins(14, 0, 8, 0);
    l->setSpacing(8);
    l->addWidget(titleLabel(m_action.title, Typography::body, Palette::ink, line), 1);
    const bool changed = m_keys->keymap().changes().contains(m_action.id);
    if (changed) {
        auto *dot = new Dot(Palette::blue, 6, false, line);
        dot->setObjectName(QStringLiteral("changedDot"));
        dot->setAccessibleName(QStringLiteral("Changed"));
        l->addWidget(dot);
    }
    l->addSpacing(8);
    if (changed) {
        auto *restore = new QToolButton(line);
        restore->setObjectName(QStringLiteral("restore"));
        restore->setIcon(icons::icon(Iconoir::undo, 13));
        restore->setAutoRaise(true);
        restore->setFixedSize(20, 20);
        // An action may have no default at all; the tip then reads "Restore no shortcut".
        const auto def = m_action.defaultCombo();
        restore->setToolTip(ui::plainTip(QStringLiteral("Restore ") + (def ? def->displayText() : QStringLiteral("no shortcut"))));
        restore->setAccessibleName(QStringLiteral("Restore default"));
        const QString id = m_action.id;
        KeymapSettings *keys = m_keys;
        ShortcutRecorder *recorder = m_recorder;
        // The lambda holds its own copies of the pointers and the id, so it needs no member of the
        // row, which a rebuild will replace.
        connect(restore, &QToolButton::clicked, this, [keys, recorder, id] {
            // The strip goes first, as its sentence may speak of the binding that is about to
            // change.
            recorder->setStrip(std::nullopt);
            keys->restore(id);
        });
        l->addWidget(restore);
    }
    // Empty for an action without a shortcut; the pieces are then an empty list and the button
    // below offers to add one.
    const auto current = m_keys->combo(m_action.id);
    const QStringList pieces = current ? current->capGlyphs() : QStringList();
    // Tested first, so that a fixed action shows plain caps with nothing to click.
    if (m_action.isFixed()) {
        auto *caps = new Keycaps(pieces, Keycaps::Style::fixed, line);
        caps->setObjectName(QStringLiteral("shortcut"));
        caps->setContentsMargins(4, 0, 4, 0);
        caps->setToolTip(QStringLiteral("Fixed: it can't change"));
        l->addWidget(caps);
    } else if (m_capturing) {
        l->addWidget(new CaptureField(m_recorder, line));
    } else {
        // Both kinds of content are made without a parent; the ShortcutButton built next takes
        // ownership.
        QWidget *content = current ? static_cast<QWidget *>(new Keycaps(pieces, changed ? Keycaps::Style::changed : Keycaps::Style::normal))
                                   : new AddShortcutLabel(nullptr);
        auto *button = new ShortcutButton(content, line);
        button->setObjectName(QStringLiteral("shortcut"));
        button->setAccessibleName(QStringLiteral("Change shortcut for ") + m_action.title);
        button->setAccessibleDescription(current ? Keycaps::accessibleLabel(pieces) : QStringLiteral("None"));
        const QString id = m_action.id;
        ShortcutRecorder *recorder = m_recorder;
        // Starting changes the recorder's action, and the rebuild that follows shows this row with
        // a capture field where the button was.
        connect(button, &QPushButton::clicked, recorder, [recorder, id] { recorder->start(id); });
        l->addWidget(button);
    }
    return line;
}

void KeymapRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The tint covers the line and not the strip below it. The line is at least 38 high; if its
    // layout makes it 44, the tint is 44 high as well.
    const QRect top(0, 0, width(), std::max(38, layout()->itemAt(0)->geometry().height()));
    // Capturing wins over hovering, so the tint stays the same when the pointer crosses the row
    // being recorded.
    if (m_capturing)
        p.fillRect(top, Palette::blueWash.opacity(0.35));
    else if (m_hovering)
        p.fillRect(top, Palette::sunken.opacity(0.5));
}

void KeymapRow::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    // A plain widget is not repainted when the pointer enters, so the tint has to be asked for.
    update();
}

void KeymapRow::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

// ---- card --------------------------------------------------------------------------------------

KeymapSectionCard::KeymapSectionCard(const KeymapListing::Section &section, KeymapSettings *keys,
                                     ShortcutRecorder *recorder, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("card.") + section.id);
    tagComponent(this, QStringLiteral("KeymapSectionCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    ui::setThemedColor(header, QPalette::Window, Palette::raised);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(8);
    // The title and the note use different fonts; aligning both by baseline keeps their text on
    // one line.
    h->addWidget(label(section.title, FontSpec{"SpaceGrotesk-Bold", 13, TextStyle::body}, Palette::ink, header),
                 0, Qt::AlignBaseline);
    h->addWidget(label(section.note, Typography::caption, Palette::inkMuted, header), 0, Qt::AlignBaseline);
    h->addStretch(1);
    const auto &changes = keys->keymap().changes();
    // Counts the actions listed in this section, whereas the footer counts the changes of the
    // whole keymap. The two can therefore differ while a search or filter is in force.
    const auto changed = std::count_if(section.actions.begin(), section.actions.end(),
                                       [&](const QString &id) { return changes.contains(id); });
    if (changed > 0) {
        auto *count = label(QStringLiteral("%1 changed").arg(changed), Typography::caption, Palette::blue, header);
        count->setObjectName(QStringLiteral("changedCount"));
        h->addWidget(count, 0, Qt::AlignBaseline);
    }
    column->addWidget(header);
    for (const QString &id : section.actions) {
        // The divider comes before each row, so the first one also separates the rows from the
        // header.
        column->addWidget(divider(Palette::well, this));
        // The catalog answers with a pointer, and a null one gets no row.
        if (const auto *action = keys->keymap().catalog().action(id))
            column->addWidget(new KeymapRow(*action, keys, recorder, this));
    }
}

void KeymapSectionCard::paintEvent(QPaintEvent *)
{
    keyboardviews::paintCard(this, 12, Palette::surface, Palette::well);
}

// ---- page --------------------------------------------------------------------------------------

KeyboardSettingsView::KeyboardSettingsView(KeymapSettings *keys, bool debugShown, QWidget *parent)
    : QWidget(parent), m_keys(keys), m_debugShown(debugShown), m_recorder(new ShortcutRecorder(keys, this))
{
    setObjectName(QStringLiteral("KeyboardSettingsView"));
    tagComponent(this, QStringLiteral("KeyboardSettingsView"));
    setMinimumSize(900, 680);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 20, 16);
    h->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = label(QStringLiteral("Keyboard shortcuts"), Typography::title, Palette::ink, header);
    title->setObjectName(QStringLiteral("KeyboardSettingsTitle"));
    titles->addWidget(title);
    auto *subtitle = label(QStringLiteral("Click a shortcut to change it. Kept on this computer, the same on every computer you drive."),
                           Typography::footnote, Palette::inkSecondary, header);
    // The header is built once; its words take their tones again in the other appearance.
    connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, title, [title, subtitle] {
        // styled() writes fixed colours into the palette, so they do not follow a change of
        // appearance and must be set again.
        styled(title, Typography::title, Palette::ink);
        styled(subtitle, Typography::footnote, Palette::inkSecondary);
    });
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    h->addLayout(titles, 1);
    h->addStretch(1);
    h->addSpacing(12);
    auto *search = new ui::SearchField(QStringLiteral("Search"), QStringLiteral("Search shortcuts"), header);
    m_search = search->edit();
    m_search->setObjectName(QStringLiteral("search"));
    search->setFixedWidth(200);
    h->addWidget(search, 0, Qt::AlignBottom);
    QList<ui::SegmentOption> shown;
    // Each segment carries its filter as an int, which comes back in the chosen signal and is cast
    // to a filter again.
    for (const auto filter : KeymapListing::filters)
        shown.append(ui::SegmentOption::of(int(filter), KeymapListing::label(filter)));
    auto *filters = new ui::SegmentSwitch(QStringLiteral("Show"), shown, header);
    filters->setObjectName(QStringLiteral("filters"));
    for (ui::SegmentButton *segment : filters->segments())
        segment->setObjectName(QStringLiteral("filter.") + segment->option().title);
    // Done before the signal is connected, so it cannot call rebuild() while the scroll area and
    // the footer are still to be made.
    filters->setSelection(int(m_filter));
    connect(filters, &ui::SegmentSwitch::chosen, this, [this](const QVariant &value) {
        const auto filter = KeymapListing::Filter(value.toInt());
        // Choosing the filter already in force skips the cost of building the listing again.
        if (m_filter != filter) {
            m_filter = filter;
            rebuild();
        }
    });
    h->addWidget(filters, 0, Qt::AlignBottom);
    page->addWidget(header);
    page->addWidget(divider(Palette::line, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("listing"));
    m_scroll->setAccessibleName(QStringLiteral("Shortcuts"));
    // Lets the listing take the width of the viewport, which the two columns then share.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the listing's width the same whether or not it needs to
    // scroll.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page->addWidget(m_scroll, 1);
    page->addWidget(divider(Palette::line, this));

    auto *footer = new QWidget(this);
    auto *f = new QHBoxLayout(footer);
    f->setContentsMargins(20, 12, 20, 12);
    f->setSpacing(10);
    m_count = label(QString(), Typography::caption, Palette::inkMuted, footer);
    m_count->setObjectName(QStringLiteral("count"));
    f->addWidget(m_count);
    f->addStretch(1);
    auto *importButton = new CapsuleButton(QStringLiteral("Import\u2026"), {CapsuleButtonStyle::Kind::secondary}, footer);
    auto *exportButton = new CapsuleButton(QStringLiteral("Export\u2026"), {CapsuleButtonStyle::Kind::secondary}, footer);
    m_restoreAll = new CapsuleButton(QStringLiteral("Restore All Defaults"), {CapsuleButtonStyle::Kind::secondary}, footer);
    m_restoreAll->setObjectName(QStringLiteral("restoreAll"));
    f->addWidget(importButton);
    f->addWidget(exportButton);
    f->addWidget(m_restoreAll);
    page->addWidget(footer);

    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a keymap exported from Quorvel."), {},
                                                          QStringLiteral("JSON (*.json)"));
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            importFrom(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Keymap"), QStringLiteral("Quorvel keymap.json"),
                                                          QStringLiteral("JSON (*.json)"));
        if (!path.isEmpty())
            exportTo(path);
    });
    connect(m_restoreAll, &QPushButton::clicked, this, &KeyboardSettingsView::restoreAllDefaults);
    // A new search text rebuilds directly, without going through the watcher.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });

    // One callback serves every source below: the bindings, the three parts of the recorder's
    // state, and the appearance, whose colours the rows take while being built.
    m_watcher = new Watcher([this] { rebuild(); }, this);
    m_watcher->watch(m_keys, &KeymapSettings::keymapChanged);
    m_watcher->watch(m_recorder, &ShortcutRecorder::recordingChanged);
    m_watcher->watch(m_recorder, &ShortcutRecorder::heldChanged);
    m_watcher->watch(m_recorder, &ShortcutRecorder::stripChanged);
    m_watcher->watch(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged);
    // The first fill comes last, because it uses the scroll area, the count, the restore button
    // and the recorder.
    rebuild();
}

void KeyboardSettingsView::flush() { m_watcher->flush(); }

void KeyboardSettingsView::rebuild()
{
    const Keymap &keymap = m_keys->keymap();
    const auto sections = KeymapListing::sections(keymap, m_query, m_filter, m_debugShown, false);
    // Made without a parent; the scroll area becomes its owner when it is set further down.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("listingContent"));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(20, 20, 20, 20);
    if (sections.empty()) {
        // With the changed filter and no search text, an empty listing means that nothing was
        // changed. In other cases the search or filter simply found nothing.
        const bool allDefault = m_filter == KeymapListing::Filter::changed && m_query.isEmpty();
        auto *empty = label(allDefault ? QStringLiteral("Every shortcut is as Quorvel sets it.") : QStringLiteral("Nothing matches."),
                            Typography::footnote, Palette::inkMuted, content);
        empty->setObjectName(QStringLiteral("empty"));
        empty->setAlignment(Qt::AlignHCenter);
        outer->addSpacing(32);
        outer->addWidget(empty);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(20);
        for (const auto &column : KeymapListing::columns(sections, 2)) {
            auto *stack = new QVBoxLayout;
            stack->setSpacing(16);
            for (const auto &section : column)
                stack->addWidget(new KeymapSectionCard(section, m_keys, m_recorder, content));
            // Pushes the cards to the top, so a shorter column does not spread out to match the
            // longer one.
            stack->addStretch(1);
            row->addLayout(stack, 1);
        }
        outer->addLayout(row);
    }
    outer->addStretch(1);
    // Remembered before the old content goes, so that pressing a modifier or opening a strip does
    // not send the list back to the top.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands ownership back, so the old listing must be deleted here, with all its
    // cards, rows and strips. On the first build it returns null, and deleting that does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // The scroll bar limits the value to its range, so a position past the end does no harm.
    m_scroll->verticalScrollBar()->setValue(scrolled);

    const auto changes = keymap.changes().size();
    // The count label outlives the rebuilds, so its colour is set again here for the current
    // appearance.
    styled(m_count, Typography::caption, Palette::inkMuted);
    m_count->setText(changes == 0 ? QStringLiteral("All defaults") : QStringLiteral("%1 changed from the defaults").arg(changes));
    m_restoreAll->setEnabled(changes > 0);
    // Return presses the default button of a strip that just opened; later rebuilds (the person
    // typing a search) leave the focus where it is.
    const auto &strip = m_recorder->strip();
    // A refused strip has no default button and therefore leaves the focus alone, which suits a
    // recording that is still running.
    if (strip && strip != m_focusedStrip)
        if (auto *shown = content->findChild<KeymapStrip *>(); shown && shown->defaultButton())
            shown->setFocus();
    // Stored even when there is no strip: if the same one opens again after being closed, it
    // counts as new and gets the focus.
    m_focusedStrip = strip;
}

void KeyboardSettingsView::restoreAllDefaults()
{
    // Recording and strip are ended first, so neither refers to bindings that the restore
    // replaces.
    m_recorder->stop();
    m_recorder->setStrip(std::nullopt);
    m_keys->restoreAllDefaults();
}

void KeyboardSettingsView::importFrom(const QString &path)
{
    // Only a regular file of a keymap's size: a FIFO or device chosen here holds nothing up.
    std::optional<Keymap::File> decoded;
    const RegularFileRead read = readRegularFile(QFileInfo(path).absoluteFilePath(), KeymapSettings::kMaxFileBytes);
    if (read.outcome == RegularFileRead::Outcome::read)
        decoded = Keymap::File::decode(read.data);
    // A file that could not be read and one that does not decode end up here alike, and the
    // current keymap stays as it was.
    if (!decoded) {
        showFileProblem(QStringLiteral("It is not a keymap Quorvel exported."));
        return;
    }
    // Built against the catalog already in use; the file supplies the bindings alone.
    m_keys->setKeymap(Keymap::fromBindings(m_keys->keymap().catalog(), decoded->bindings));
    m_keys->save();
}

void KeyboardSettingsView::exportTo(const QString &path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit, so when opening or
    // writing fails a file already at that path keeps its content.
    if (file.open(QIODevice::WriteOnly) && file.write(m_keys->exportData()) >= 0)
        file.commit();
}

void KeyboardSettingsView::showFileProblem(const QString &message)
{
    m_fileProblem = message;
    if (m_alert)
        m_alert->close();
    m_alert = ui::plainMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't read that file"), message, QMessageBox::Ok, this);
    m_alert->setObjectName(QStringLiteral("fileAlert"));
    // open() returns at once, so the box cannot be freed at the end of this function; it deletes
    // itself when closed.
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &QMessageBox::finished, this, [this] { m_fileProblem.reset(); });
    m_alert->open();
}

void KeyboardSettingsView::hideEvent(QHideEvent *event)
{
    // The recorder filters keys for the whole application, so a recording left running on a hidden
    // page would go on swallowing presses meant for other views.
    m_recorder->stop();
    QWidget::hideEvent(event);
}

void KeyboardSettingsView::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint and not kept in a member.
    QPainter(this).fillRect(rect(), QColor(Palette::background));
}

} // namespace quorvel
