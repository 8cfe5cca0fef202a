/*
 * Shows what a reset puts back and what it keeps as two lists side by side, above Cancel and Reset
 * buttons. The sheet changes no settings itself: each button runs a callback given to the
 * constructor. The callbacks are copied into the button connections and so stay valid for as long
 * as the buttons are connected.
 */
#include "Features/System/Views/ResetSheet.h"

#include "Features/System/Views/SystemViewKit.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvel {

using systemviews::Card;
using systemviews::ThemedLabel;
using Kind = ui::CapsuleButtonStyle::Kind;

// Display text only, like stayItems: nothing here ties the lists to what the reset really touches,
// so a change to the reset needs a matching change in these words.
QStringList ResetSheet::defaultItems()
{
    return {QStringLiteral("Appearance and notifications"), QStringLiteral("Window size, sidebar and the order of groups"),
            QStringLiteral("Activity or terminal view"), QStringLiteral("Toolbox tabs, their web pages and the browser's history"),
            QStringLiteral("Keep awake")};
}

QStringList ResetSheet::stayItems()
{
    return {QStringLiteral("Sessions and past conversations"), QStringLiteral("Paired phones"), QStringLiteral("Pinned folders"),
            QStringLiteral("Voice keys for Command Center"), QStringLiteral("Canvas boards in your folders")};
}

ResetSheet::ResetSheet(std::function<void()> dismiss, std::function<void()> resetAndReopen, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResetSheet"));
    ui::tagComponent(this, QStringLiteral("ResetSheet"));
    setFixedWidth(560);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new ThemedLabel(QStringLiteral("Reset Quorvel's settings?"), ui::Typography::title, ui::Palette::ink, false, this));
    heading->addWidget(new ThemedLabel(QStringLiteral("The app goes back to how it was when first installed. Your work is not part of it."),
                                       ui::Typography::subheadline, ui::Palette::inkSecondary, true, this));
    stack->addLayout(heading);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(12);
    // Equal stretch shares the width evenly: 560 less 48 of margins and 12 of spacing leaves 500,
    // so 250 for each card. Aligned to the top, each card keeps its own height.
    columns->addWidget(column(QStringLiteral("Goes back to default"), ui::Palette::red, defaultItems()), 1, Qt::AlignTop);
    columns->addWidget(column(QStringLiteral("Stays"), ui::Palette::green, stayItems()), 1, Qt::AlignTop);
    stack->addLayout(columns);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ui::CapsuleButton(QStringLiteral("Cancel"), {Kind::secondary}, this);
    m_reset = new ui::CapsuleButton(QStringLiteral("Reset and Reopen"), {Kind::destructive}, this);
    // No default button: Return does not reset; Escape (the sheet's own) cancels.
    m_cancel->setAutoDefault(false);
    m_reset->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_reset);
    stack->addLayout(buttons);

    // Calling an empty std::function throws, so an absent callback is tested for and its button
    // does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [dismiss] {
        if (dismiss)
            dismiss();
    });
    connect(m_reset, &QPushButton::clicked, this, [resetAndReopen] {
        if (resetAndReopen)
            resetAndReopen();
    });
}

// Builds one titled card with a label per item. The card is a child of the sheet, which deletes
// it; the caller only places it.
QWidget *ResetSheet::column(const QString &title, const QColor &tint, const QStringList &items)
{
    auto *card = new Card(12, ui::Palette::surface, ui::Palette::well, this);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(10);
    auto *heading = new ThemedLabel(title.toUpper(), ui::Typography::overline, tint, false, card);
    // The label's font can't be changed in place: it is copied, spaced by half a pixel between
    // letters, and set again.
    QFont f = heading->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading->setFont(f);
    v->addWidget(heading);
    for (const QString &item : items)
        v->addWidget(new ThemedLabel(item, ui::Typography::subheadline, ui::Palette::ink, true, card));
    // Takes up spare height below the last item, so the lines stay together at the top.
    v->addStretch(1);
    return card;
}

} // namespace quorvel
