/*
 * Edits a computer's nickname and tile colour as a draft and hands both to the context in one call
 * on saving. Loading copies the context's values into the name field and the chosen ink; typing
 * and picking a swatch change only that draft. The swatches hold no choice of their own: the form
 * sets which one is ringed. After saving, the form emits a signal and leaves closing to whoever
 * listens.
 */
#include "Features/Pairing/Views/ComputerStyleForm.h"

#include "Features/Pairing/Views/ComputersContext.h"
#include "Features/Pairing/Views/PairingText.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/PlainText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace pairingviews;

InkSwatch::InkSwatch(ComputerTile::Ink ink, QWidget *parent) : QAbstractButton(parent), m_ink(ink)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(ui::plainTip(ComputerTile::title(ink)));
    setAccessibleName(ComputerTile::title(ink));
}

// Clicking a swatch does not mark it; the form calls this on all swatches for each choice, and
// those whose state stays the same skip the repaint.
void InkSwatch::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    update();
}

void InkSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(3, 3, 26, 26), 8, 8);
    p.fillPath(face, inkColor(int(m_ink)));
    if (m_chosen) {
        p.setPen(QPen(ui::Palette::ink.current(), 2));
        p.setBrush(Qt::NoBrush);
        // The pen of 2 is centred on this outline, so the ring covers 0 to 2 and leaves a gap of 1
        // before the face, which starts at 3.
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 10, 10);
    }
}

// A new computer differs only by the check mark before the heading, and without a line its label
// is left out. Loading comes last because it needs the name field and the swatches.
ComputerStyleForm::ComputerStyleForm(ComputersContext *context, QString computerId, QString heading, std::optional<QString> line,
                                     bool isNew, QWidget *parent)
    : QWidget(parent), m_context(context), m_computerId(std::move(computerId))
{
    ui::tagComponent(this, QStringLiteral("ComputerStyleForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    if (isNew) {
        auto *check = new ui::IconImage(ui::Iconoir::checkCircle, 24, this);
        check->setColor(ui::Palette::green.color());
        title->addWidget(check);
    }
    title->addWidget(text(heading, ui::Typography::title, ui::Palette::ink, this), 1);
    column->addLayout(title);
    if (line)
        column->addWidget(text(*line, ui::Typography::footnote, ui::Palette::inkSecondary, this));

    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    nameBlock->addWidget(text(QStringLiteral("Name in this app"), ui::Typography::captionStrong, ui::Palette::inkMuted, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ComputerNameField"));
    connect(m_name, &QLineEdit::returnPressed, this, &ComputerStyleForm::save);
    nameBlock->addWidget(m_name);
    column->addLayout(nameBlock);

    auto *tileBlock = new QVBoxLayout;
    tileBlock->setSpacing(6);
    tileBlock->addWidget(text(QStringLiteral("Tile"), ui::Typography::captionStrong, ui::Palette::inkMuted, this));
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(8);
    for (ComputerTile::Ink ink : ComputerTile::kAllInks) {
        auto *swatch = new InkSwatch(ink, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, ink] { choose(ink); });
        swatches->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    swatches->addStretch(1);
    tileBlock->addLayout(swatches);
    column->addLayout(tileBlock);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &ComputerStyleForm::save);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    load();
}

// Replaces any unsaved edits. The placeholder is the name the computer reports, so emptying the
// field shows what it is called without a nickname; with no remote link it is just "Name".
void ComputerStyleForm::load()
{
    m_name->setText(m_context->computerName(m_computerId));
    MacLink *link = m_context->remoteLink(m_computerId);
    m_name->setPlaceholderText(link ? link->daemon().name : QStringLiteral("Name"));
    choose(m_context->ink(m_computerId));
}

// Visiting every swatch clears the old ring and sets the new one in a single pass, so at most one
// ink is chosen.
void ComputerStyleForm::choose(ComputerTile::Ink ink)
{
    m_ink = ink;
    for (InkSwatch *swatch : m_swatches)
        swatch->setChosen(swatch->ink() == ink);
}

InkSwatch *ComputerStyleForm::swatch(ComputerTile::Ink ink) const
{
    for (InkSwatch *s : m_swatches)
        if (s->ink() == ink)
            return s;
    return nullptr;
}

// Passes the text as typed. The signal comes after the change is handed over, as its listener may
// dismiss the form.
void ComputerStyleForm::save()
{
    m_context->restyleComputer(m_computerId, m_name->text(), m_ink);
    emit done();
}

void ComputerStyleForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading then would throw away what the person has typed.
    if (!event->spontaneous())
        load();
}

// The parent owns the sheet. Dismissing is left to the callback, which runs after a save and is
// disconnected when the sheet is destroyed.
QWidget *makeRestyleComputerSheet(ComputersContext *context, const QString &computerId, std::function<void()> dismiss,
                                  QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    sheet->setFixedWidth(520);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *form = new ComputerStyleForm(context, computerId, QStringLiteral("Name and color"), std::nullopt, false, sheet);
    QObject::connect(form, &ComputerStyleForm::done, sheet, std::move(dismiss));
    layout->addWidget(form);
    return sheet;
}

} // namespace quorvel
