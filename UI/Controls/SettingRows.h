#pragma once

// The settings pages' one way of building: a page of sections, each a column of rows, and the
// controls of those rows bound to a setting declared once (`Setting<T>`, see
// Features/System/Model/Setting.h). A bound control shows the stored value, writes every
// change the person makes, and follows writes made elsewhere without writing them back.
//
//     auto *page = new QWidget;
//     QVBoxLayout *column = SettingRows::page(page);
//     column->addWidget(SettingRows::switchRow(tr("Show toolbox tabs"), settings::sidebarShowsTools, store, page));

#include "UI/Captions.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>
#include <type_traits>

namespace quorvel::ui::SettingRows {

// The width every settings page keeps.
inline constexpr int pageWidth = 540;

// Makes `page` a settings page (fixed width) and answers its column of sections and rows.
inline QVBoxLayout *page(QWidget *page, int spacing = -1);
// A framed section; its layout is a column of rows, 8 points apart.
inline QFrame *section(QWidget *parent);
inline QVBoxLayout *rowsOf(QFrame *section);
// A section without a frame, added to `into`: its caption in capitals over its rows, 8 points
// apart; answers the column of rows, and the caption in `captionOut` for a caption that changes.
inline QVBoxLayout *captionedSection(QVBoxLayout *into, const QString &caption, QWidget *parent,
                                     Overline **captionOut = nullptr);
// Words under a row, wrapped; `indent` lines them up with a switch's title.
// Without a colour the words keep the page's own.
inline QLabel *note(const QString &text, QWidget *parent, std::optional<ThemedColor> color = Palette::inkMuted, const QFont &font = Typography::caption.font(),
             int indent = 0);
// How far a note under a switch is indented to stand under its title.
inline constexpr int switchNoteIndent = 24;
// A row: `title` on the left, `control` on the right.
inline QHBoxLayout *labelledRow(const QString &title, QWidget *control, QWidget *parent);
// A row that reads on: `title` (a label, as `note` makes one), `control` right after it,
// `spacing` points apart, and the rest of the row empty.
inline QHBoxLayout *leadingRow(QLabel *title, QWidget *control, int spacing = 8);
// Makes the rows of a section titled fields, the titles lined up in one column and the fields
// taking the rest of the row, and answers them; for rows that are fields to fill in rather than
// switches.
inline QFormLayout *fields(QFrame *section);
// A field under its title; the title names the field for the keyboard.
inline QLabel *fieldRow(QFormLayout *fields, const QString &title, QWidget *field);

// ---- definitions ----

inline QVBoxLayout *page(QWidget *page, int spacing)
{
    page->setFixedWidth(pageWidth);
    auto *column = new QVBoxLayout(page);
    if (spacing >= 0)
        column->setSpacing(spacing);
    return column;
}

inline QFrame *section(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    auto *l = new QVBoxLayout(f);
    l->setSpacing(8);
    return f;
}

inline QVBoxLayout *rowsOf(QFrame *section) { return static_cast<QVBoxLayout *>(section->layout()); }

inline QVBoxLayout *captionedSection(QVBoxLayout *into, const QString &caption, QWidget *parent, Overline **captionOut)
{
    auto *box = new QWidget(parent);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto *cap = new Overline(caption, Palette::inkMuted, box);
    rows->addWidget(cap, 0, Qt::AlignLeft);
    if (captionOut)
        *captionOut = cap;
    into->addWidget(box);
    return rows;
}

inline QLabel *note(const QString &text, QWidget *parent, std::optional<ThemedColor> color, const QFont &font, int indent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    if (color)
        setThemedColor(l, QPalette::WindowText, *color);
    if (indent)
        l->setContentsMargins(indent, 0, 0, 0);
    return l;
}

inline QHBoxLayout *labelledRow(const QString &title, QWidget *control, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(control);
    return row;
}

inline QHBoxLayout *leadingRow(QLabel *title, QWidget *control, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(title);
    row->addWidget(control);
    row->addStretch(1);
    return row;
}

inline QFormLayout *fields(QFrame *section)
{
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    rowsOf(section)->addLayout(form);
    return form;
}

inline QLabel *fieldRow(QFormLayout *fields, const QString &title, QWidget *field)
{
    auto *label = new QLabel(field->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setBuddy(field);
    fields->addRow(label, field);
    return label;
}

// A switch's title stays next to it; the switch shows and writes the setting.
template <class Button, class Setting, class Store>
Button *bindSwitch(Button *box, const Setting &setting, Store *store)
{
    box->setChecked(setting.value(store));
    QObject::connect(box, &QAbstractButton::toggled, box, [setting, store](bool on) { setting.set(on, store); });
    setting.watch(box, [box, setting, store] {
        const QSignalBlocker quiet(box);
        box->setChecked(setting.value(store));
    }, store);
    return box;
}

// The kit's switch with `title` beside it, which is also its name for assistive technologies.
template <class Setting, class Store>
MacSwitchToggle *switchRow(const QString &title, const Setting &setting, Store *store, QWidget *parent)
{
    auto *toggle = new MacSwitchToggle(title, parent);
    toggle->setAccessibleName(title);
    return bindSwitch(toggle, setting, store);
}

// A choice among `options`, whose values are the setting's values.
template <class Setting, class Store>
SegmentSwitch *bindChoice(SegmentSwitch *choice, const Setting &setting, Store *store)
{
    using Value = std::decay_t<decltype(setting.value(store))>;
    choice->setSelection(QVariant::fromValue(setting.value(store)));
    QObject::connect(choice, &SegmentSwitch::chosen, choice, [setting, store](const QVariant &v) { setting.set(v.value<Value>(), store); });
    setting.watch(choice, [choice, setting, store] { choice->setSelection(QVariant::fromValue(setting.value(store))); }, store);
    return choice;
}

} // namespace quorvel::ui::SettingRows
