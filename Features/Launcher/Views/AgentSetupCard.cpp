/*
 * Shows which command installs an agent or signs in to it, with buttons that only emit signals;
 * the card runs nothing itself. One flag, AgentSetup::installed, picks the title, line, command
 * and button label together in set. The command passes through shownCommand before display, and
 * fitCommand then sizes its box to the text. fitCommand must run again whenever text, font or
 * appearance changes, because the height is fixed and there are no scroll bars.
 */
#include "Features/Launcher/Views/AgentSetupCard.h"

#include "Features/System/Views/SystemViewKit.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

constexpr int kPadding = 16;
// With the card's padding this takes 2 * 16 + 2 * 8 = 48 off cardWidth for the command's text.
constexpr int kCommandSide = 8;
constexpr int kCommandTop = 6;
// The command's text is as wide as the card's content, less its own padding.
constexpr int kCommandTextWidth = AgentSetupCard::cardWidth - 2 * kPadding - 2 * kCommandSide;

// An xmark in a 20-point square at the card's corner.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // About 13.3, which leaves some 3.3 on each side of the 20 by 20 button.
        const qreal side = 10 * 4.0 / 3.0;
        ui::icons::paint(p, ui::Iconoir::xmark, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                         ui::Palette::inkMuted.current(), ui::icons::strokeWidthForWeight(QFont::DemiBold));
    }
};

// The sunken rounded ground under the command.
class CommandBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The text edit on top is transparent, so this fill is the ground seen behind the command.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(shape, ui::Palette::sunken.current());
    }
};

// Tells whether a character would be invisible in the command, such as the zero-width space U+200B
// or the direction override U+202E. Newline and tab are control characters too, but they show as
// layout and are let through first. A carriage return is not excepted and counts as invisible.
bool drawsNothing(char32_t c)
{
    if (c == U'\n' || c == U'\t')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds the widgets with empty texts; set fills them in. Everything is parented to the card or a
// child of it, so Qt deletes it along with the card.
AgentSetupCard::AgentSetupCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"AgentSetupCard"_s);
    ui::tagComponent(this, u"AgentSetupCard"_s);
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    m_title = new systemviews::ThemedLabel(QString(), ui::Typography::bodyStrong, ui::Palette::ink, true, this);
    m_title->setObjectName(u"AgentSetupTitle"_s);
    top->addWidget(m_title, 1);
    m_close = new CloseButton(this);
    m_close->setObjectName(u"AgentSetupClose"_s);
    m_close->setToolTip(u"Close"_s);
    m_close->setAccessibleName(u"Close"_s);
    // Hidden until setClosable(true).
    m_close->hide();
    top->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(top);

    m_line = new systemviews::ThemedLabel(QString(), ui::Typography::footnote, ui::Palette::inkSecondary, true, this);
    m_line->setObjectName(u"AgentSetupLine"_s);
    column->addWidget(m_line);

    m_commandBox = new CommandBox(this);
    auto *box = new QVBoxLayout(m_commandBox);
    box->setContentsMargins(kCommandSide, kCommandTop, kCommandSide, kCommandTop);
    // Plain text, selectable, wrapped anywhere a line is full: the whole command shows, as it
    // runs, whatever its length.
    m_command = new QTextEdit(m_commandBox);
    m_command->setObjectName(u"AgentSetupCommand"_s);
    m_command->setReadOnly(true);
    m_command->setAcceptRichText(false);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text to read and copy, never to edit: no caret, and the keyboard reaches it by a click.
    m_command->setCursorWidth(0);
    m_command->setFocusPolicy(Qt::ClickFocus);
    m_command->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off, text beyond the fixed height could not be seen, so the height
    // from fitCommand must cover every line.
    m_command->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_command->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_command->setLineWrapMode(QTextEdit::WidgetWidth);
    m_command->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // fitCommand measures with the same zero margin; a margin here alone would make the measured
    // height too small.
    m_command->document()->setDocumentMargin(0);
    // Both the viewport and the edit leave their background unfilled so that CommandBox shows
    // through.
    m_command->viewport()->setAutoFillBackground(false);
    m_command->setAutoFillBackground(false);
    // The same width that fitCommand wraps at, so lines break in the same places.
    m_command->setFixedWidth(kCommandTextWidth);
    m_command->setAccessibleName(u"Command"_s);
    box->addWidget(m_command);
    column->addWidget(m_commandBox);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(8);
    m_run = new ui::CapsuleButton(QString(), {ui::CapsuleButtonStyle::Kind::primary, false}, this);
    m_run->setObjectName(u"AgentSetupRun"_s);
    // In a dialog, a push button is auto-default unless told otherwise, and Return could then
    // press it; here a command is started only by using the button itself.
    m_run->setAutoDefault(false);
    buttons->addWidget(m_run, 0, Qt::AlignVCenter);
    m_instead = new ui::CapsuleButton(QString(), {ui::CapsuleButtonStyle::Kind::secondary, false}, this);
    m_instead->setObjectName(u"AgentSetupInstead"_s);
    m_instead->setAutoDefault(false);
    buttons->addWidget(m_instead, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(m_run, &QPushButton::clicked, this, &AgentSetupCard::runRequested);
    connect(m_instead, &QPushButton::clicked, this, &AgentSetupCard::useInsteadRequested);
    connect(m_close, &QAbstractButton::clicked, this, &AgentSetupCard::closeRequested);
    auto &appearance = ui::EffectiveAppearance::instance();
    // Colours and font size come from the appearance, so a change of scheme or text scale needs a
    // fresh look and a fresh height.
    connect(&appearance, &ui::EffectiveAppearance::schemeChanged, this, &AgentSetupCard::fitCommand);
    connect(&appearance, &ui::EffectiveAppearance::textScaleChanged, this, &AgentSetupCard::fitCommand);
    fitCommand();
}

QString AgentSetupCard::titleOf(const AgentSetup &setup)
{
    return setup.installed ? u"Sign in to "_s + setup.name + u" first"_s : u"You\u2019ll need "_s + setup.name + u" first"_s;
}

QString AgentSetupCard::lineOf(const AgentSetup &setup)
{
    return setup.installed ? u"Run this in Terminal. We\u2019ll notice when you\u2019re in."_s
                           : u"Run this in Terminal. We\u2019ll notice when it\u2019s ready."_s;
}

// Must choose by the same flag as titleOf and lineOf, so the words match the command under them.
QString AgentSetupCard::commandOf(const AgentSetup &setup) { return setup.installed ? setup.signIn : setup.install; }

// Makes invisible characters visible as their code point: U+200B becomes <U+200B>, and U+0007 is
// padded to four digits as <U+0007>. The result is for display; m_setup keeps the command as
// given.
QString AgentSetupCard::shownCommand(const QString &command)
{
    QString out;
    out.reserve(command.size());
    // Goes by whole code points, so a character outside the basic plane, two QChars long, is
    // tested and copied as one.
    for (const char32_t c : command.toUcs4()) {
        if (drawsNothing(c))
            out += u"<U+"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'>';
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Can be called repeatedly as the setup changes, for instance from install to sign-in once the
// agent is there.
void AgentSetupCard::set(const AgentSetup &setup, const std::optional<QString> &instead)
{
    m_setup = setup;
    m_title->setText(titleOf(setup));
    m_line->setText(lineOf(setup));
    const QString shown = shownCommand(commandOf(setup));
    // Setting the text anew would drop the person's selection, so an unchanged command is left
    // alone.
    if (m_command->toPlainText() != shown)
        m_command->setPlainText(shown);
    m_run->setText(setup.installed ? u"Sign In in Terminal"_s : u"Install in Terminal"_s);
    // Without an alternative the button is hidden and its old label stays unused.
    m_instead->setVisible(instead.has_value());
    if (instead)
        m_instead->setText(u"Use "_s + *instead);
    // Comes after the text is set, since the height is measured from it.
    fitCommand();
}

void AgentSetupCard::setClosable(bool closable) { m_close->setVisible(closable); }

QString AgentSetupCard::title() const { return m_title->text(); }
QString AgentSetupCard::line() const { return m_line->text(); }
// The displayed form, with any <U+...> marks, not the raw command.
QString AgentSetupCard::command() const { return m_command->toPlainText(); }

void AgentSetupCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // fitCommand sets the font on the command's widget, not on the card, so that does not bring
    // control back here.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCommand();
}

void AgentSetupCard::fitCommand()
{
    // The look follows the appearance; the height follows the text at the fixed width.
    m_command->setFont(ui::Typography::mono.font());
    ui::setThemedColors(m_command, {{QPalette::Text, ui::Palette::ink}, {QPalette::Base, Qt::transparent}});
    // A separate document with the same font, margin and wrapping gives the height without
    // depending on the widget's current size or layout.
    QTextDocument measure;
    measure.setDocumentMargin(0);
    measure.setDefaultFont(m_command->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(option);
    measure.setPlainText(m_command->toPlainText());
    measure.setTextWidth(kCommandTextWidth);
    // Rounded up, so 33.2 becomes 34 and the last line is not cut.
    m_command->setFixedHeight(int(std::ceil(measure.size().height())));
    m_commandBox->update();
    update();
}

} // namespace quorvel
