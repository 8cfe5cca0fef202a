// Of the application it uses: `keymap()`, `shelfSettings()`.

#include "App/ShelfSettingsView.h"

#include "App/Application.h"
#include "App/AppViews.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/SettingRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Takes the parent last, while the shared helper it forwards to wants it second; the calls below
// depend on this order.
QLabel *note(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent)
{
    return ui::SettingRows::note(text, parent, color, font);
}

using ui::SettingRows::section;

} // namespace

// Builds three sections and wires them in a loop: a control writes to the settings, the settings'
// change signals run sync(), and sync() writes the state back to the controls. Both pointers are
// used at once and kept without ownership, so they must be non-null and outlive the view. The tray
// question is kept as a callable because its answer can change while the view exists.
ShelfSettingsView::ShelfSettingsView(ShelfSettings *settings, KeymapSettings *keys, std::function<bool()> hasTray, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_keys(keys), m_hasTray(std::move(hasTray))
{
    setObjectName(QStringLiteral("ShelfSettingsView"));
    ui::tagComponent(this, QStringLiteral("ShelfSettingsView"));
    QVBoxLayout *form = ui::SettingRows::page(this, 12);

    QFrame *one = section(this);
    m_on = new ui::MacSwitchToggle(QStringLiteral("Show the session shelf"), one);
    m_on->setAccessibleName(m_on->text());
    m_on->setObjectName(QStringLiteral("shelf-on"));
    one->layout()->addWidget(m_on);
    one->layout()->addWidget(note(QStringLiteral("Status dots for your sessions, over every app or in the tray, and their ring on the "
                                                 "launcher icon. Click the dots to open the shelf. Right-click them to hide it for a while."),
                                  ui::Palette::inkMuted, ui::Typography::caption.font(), one));
    form->addWidget(one);
    connect(m_on, &QAbstractButton::toggled, settings, &ShelfSettings::setOn);

    QFrame *two = section(this);
    // Kept so that sync() can disable the whole section at once; its child controls go grey with
    // it.
    m_section2 = two;
    // The option values are the stored flag itself: false for the edge, true for the tray. sync()
    // finds the tray segment by that value, not by its label or place.
    m_showIn = new ui::SegmentSwitch(QStringLiteral("Show in"),
                                     {ui::SegmentOption::of(false, QStringLiteral("Screen edge")), ui::SegmentOption::of(true, QStringLiteral("Tray"))},
                                     two);
    ui::SettingRows::rowsOf(two)->addLayout(ui::SettingRows::labelledRow(QStringLiteral("Show in"), m_showIn, two));
    connect(m_showIn, &ui::SegmentSwitch::chosen, settings, [settings](const QVariant &v) { settings->setInMenuBar(v.toBool()); });
    // A row of its own widget, as it hides while the dots sit in the tray.
    m_positionRow = new QWidget(two);
    m_reset = new ui::CapsuleButton(QStringLiteral("Reset to Right Edge"), {ui::CapsuleButtonStyle::Kind::secondary}, m_positionRow);
    QHBoxLayout *positionLayout = ui::SettingRows::labelledRow(QStringLiteral("Position"), m_reset, m_positionRow);
    // A layout set on a widget of its own gets the style's default margins, which would indent
    // this row against its neighbours.
    positionLayout->setContentsMargins(0, 0, 0, 0);
    m_positionRow->setLayout(positionLayout);
    two->layout()->addWidget(m_positionRow);
    // Three separate writes, so sync() may run between them and see a half-finished reset. The
    // values are spelled out here, while sync() compares with a default ShelfPlacement::Settings:
    // the two must agree for the button to grey out after a click.
    connect(m_reset, &QPushButton::clicked, settings, [settings] {
        settings->setPosition(ShelfPlacement::Position::edge);
        settings->setSide(ShelfPlacement::Side::right);
        settings->setAlong(0.5);
    });
    m_note = note(QString(), ui::Palette::inkMuted, ui::Typography::caption.font(), two);
    m_note->setObjectName(QStringLiteral("shelf-placement-note"));
    two->layout()->addWidget(m_note);
    form->addWidget(two);

    QFrame *three = section(this);
    QFont mono(QStringLiteral("JetBrainsMono-Regular"));
    mono.setPointSizeF(11);
    m_key = note(QString(), ui::Palette::inkSecondary, mono, three);
    m_key->setObjectName(QStringLiteral("shelf-key"));
    m_key->setWordWrap(false);
    ui::SettingRows::rowsOf(three)->addLayout(ui::SettingRows::labelledRow(QStringLiteral("Open with"), m_key, three));
    three->layout()->addWidget(note(QStringLiteral("Works from any app, and brings the shelf back when it is hidden or off. Change it in Keyboard."),
                                    ui::Palette::inkMuted, ui::Typography::caption.font(), three));
    form->addWidget(three);
    form->addStretch(1);

    // The braced list needs one common pointer type, so a signal with different parameters can't
    // be added here and needs its own connect.
    for (auto signal : {&ShelfSettings::isOnChanged, &ShelfSettings::inMenuBarChanged, &ShelfSettings::positionChanged,
                        &ShelfSettings::sideChanged, &ShelfSettings::alongChanged})
        connect(settings, signal, this, &ShelfSettingsView::sync);
    connect(keys, &KeymapSettings::keymapChanged, this, &ShelfSettingsView::sync);
    // The signals tell only of later changes; this call fills in the starting values and the two
    // empty labels.
    sync();
}

QString ShelfSettingsView::placementNote() const
{
    return m_note->text();
}

QString ShelfSettingsView::keyText() const
{
    return m_key->text();
}

// Nothing connected here reports a tray coming or going, so the question is asked again at each
// showing.
void ShelfSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
}

void ShelfSettingsView::sync()
{
    {
        // setChecked() emits toggled when the state changes, which would call setOn() from inside
        // a refresh. The braces end the blocking right after it.
        const QSignalBlocker quiet(m_on);
        m_on->setChecked(m_settings->isOn());
    }
    m_section2->setEnabled(m_settings->isOn());
    // Where the dots sit, by the rule the shelf follows: a tray choice without a tray leaves
    // them on the edge, and the tray is not offered.
    const bool hasTray = m_hasTray();
    // The stored choice is left alone: with the tray chosen but absent, this is false, the edge is
    // selected and the position row shows. Once a tray is back, the next sync() selects it again.
    const bool menuBar = m_settings->inMenuBar() && hasTray;
    for (ui::SegmentButton *segment : m_showIn->segments())
        if (segment->option().value.toBool()) {
            segment->setEnabled(hasTray);
            segment->setToolTip(hasTray ? QString() : QStringLiteral("This desktop has no tray"));
        }
    m_showIn->setSelection(QVariant::fromValue(menuBar));
    m_positionRow->setVisible(!menuBar);
    m_reset->setEnabled(m_settings->placement() != ShelfPlacement::Settings {});
    m_note->setText(menuBar ? QStringLiteral("The dots sit in the tray, always there while the shelf is on; the shelf opens beside them.")
                            : QStringLiteral("The strip floats over every app while sessions run, where you last dropped it on the nearest edge "
                                             "of the screen. Drag it to move it; Reset puts it back on the right edge, halfway up."));
    // The combo may be missing when no key is bound, so it is tested before its text is read.
    const auto combo = m_keys->combo(QStringLiteral("shelf.toggle"));
    m_key->setText(combo ? combo->displayText() : QStringLiteral("No shortcut"));
}

// Hands over the function desktopHasTray itself, not its result, so each sync() gets a fresh
// answer.
QWidget *makeShelfSettings(Application *app, QWidget *parent)
{
    return new ShelfSettingsView(app->shelfSettings(), app->keymap(), desktopHasTray, parent);
}

} // namespace quorvel
