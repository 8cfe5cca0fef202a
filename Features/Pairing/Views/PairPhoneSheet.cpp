/*
 * Builds a fixed-width sheet whose middle area is made anew for each step of the pairing flow. The
 * flow's stepChanged signal leads to showStep, which drops the old content widget, builds the next
 * one and measures it; a one-second timer calls tick, which only rewrites the countdown. The
 * buttons inside a step don't rebuild anything themselves: they hand the flow a minting step and
 * leave the redraw to the signal. showStep, tick and stepTexts share the pointers to the current
 * step's widgets, which are null when the step has no such widget.
 */
#include "Features/Pairing/Views/PairPhoneSheet.h"

#include "Features/Pairing/Views/PairingText.h"
#include "Features/Pairing/Views/QRCode.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

using namespace pairingviews;
using Kind = PairPhoneStep::Kind;

namespace {

// U+2011 is a non-breaking hyphen, so a wrapped label can't split the word after "Wi".
const QString kWifi = QStringLiteral("Wi\u2011Fi");

// The white rounded square behind the QR code.
class WhiteCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A fixed white instead of a palette colour, so the surround of the code stays light in any
    // theme.
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 12, Qt::white); }
};

// The capitals are in the string itself, not in the font, so stepTexts returns them as capitals
// too. The letter spacing has to go through a copy of the font that is set back on the label.
QLabel *heading(const QString &content, QWidget *parent)
{
    QLabel *label = text(content.toUpper(), ui::Typography::captionStrong, ui::Palette::inkMuted, parent);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    return label;
}

QLabel *boldLead(const QString &lead, const QString &rest, QWidget *parent)
{
    // The label starts empty because text() sets it to plain text; the format changes to rich text
    // before the markup goes in. Both parts are escaped, so a "<" or "&" in them shows as typed,
    // and only the bold tags act as markup.
    QLabel *label = text(QString(), ui::Typography::footnote, ui::Palette::inkSecondary, parent, true);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<b>") + lead.toHtmlEscaped() + QStringLiteral("</b>") + rest.toHtmlEscaped());
    return label;
}

// A label with its icon ahead of its text, both in the text's colour and size.
QWidget *iconLabel(ui::Iconoir which, QLabel *label, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *icon = new ui::IconImage(which, row);
    icon->setFont(font.font());
    icon->setColor(color);
    // No accessible name: the words beside the icon already say what it stands for.
    icon->setAccessibleName(QString());
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // The label arrives with the caller's parent and moves into the row, so it is shown, hidden
    // and deleted together with its icon.
    label->setParent(row);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace

PairPhoneSheet::PairPhoneSheet(QString computerName, LocalDaemon daemon, std::optional<PairPhoneSheetDemo> demo, QWidget *parent)
    : QWidget(parent), m_name(std::move(computerName))
{
    ui::tagComponent(this, QStringLiteral("PairPhoneSheet"));
    // This makes minimum and maximum width equal, which is the case sizeHint tests for.
    setFixedWidth(520);
    m_flow = new PairPhoneFlow(std::move(daemon), std::move(demo), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(20);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = text(QStringLiteral("Pair a phone or computer with ") + m_name, ui::Typography::title, ui::Palette::ink, this);
    header->addWidget(m_title);
    m_subtitle = text(QStringLiteral("Either way works once and runs out in 2 minutes."), ui::Typography::caption,
                      ui::Palette::inkMuted, this);
    header->addWidget(m_subtitle);
    outer->addLayout(header);
    m_area = new QWidget(this);
    // Short steps, such as the lone spinner, still get this height, so the sheet doesn't collapse
    // between steps; a taller step may exceed it.
    m_area->setMinimumHeight(248);
    m_areaLayout = new QVBoxLayout(m_area);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area, 1);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    // Made without a text: showStep gives it the text, the default state and the shortcut that
    // suit the step.
    m_footer = new ui::CapsuleButton(QString(), {ui::CapsuleButtonStyle::Kind::secondary}, this);
    // Done and Cancel both end in this one signal. The sheet doesn't close itself; that is left to
    // whoever listens.
    connect(m_footer, &QPushButton::clicked, this, &PairPhoneSheet::dismissed);
    footer->addWidget(m_footer);
    outer->addLayout(footer);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &PairPhoneSheet::tick);
    m_clock->start();
    connect(m_flow, &PairPhoneFlow::stepChanged, this, &PairPhoneSheet::showStep);
    // The signal only reports later changes, so the first step is drawn by hand. It comes last
    // because showStep uses the flow, the area's layout and the footer button.
    showStep();
}

QSize PairPhoneSheet::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // With the fixed width, w is 520 whatever the layout would like. The height is then the larger
    // of the plain hint and what the layout needs at 520, so lines that wrap are counted.
    const int w = minimumWidth() == maximumWidth() ? minimumWidth() : hint.width();
    return {w, std::max(hint.height(), layout() ? layout()->totalHeightForWidth(w) : hint.height())};
}

// Stacks the rows in the order given and takes them over: each gets the new column as its parent,
// so deleting the column deletes them all. The caller still has to put the column into the area.
QWidget *PairPhoneSheet::centred(const QList<QWidget *> &rows)
{
    auto *column = new QWidget(m_area);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // This stretch and its twin after the rows share the spare height equally, which keeps the
    // rows in the vertical middle.
    layout->addStretch(1);
    for (QWidget *row : rows) {
        row->setParent(column);
        // A text takes the column's width and centres its lines there, so a long one wraps
        // onto as many lines as it needs instead of being cut at its one-line width.
        if (auto *label = qobject_cast<QLabel *>(row)) {
            label->setAlignment(Qt::AlignHCenter);
            layout->addWidget(label);
        } else {
            layout->addWidget(row, 0, Qt::AlignHCenter);
        }
    }
    layout->addStretch(1);
    return column;
}

// Runs once from the constructor and then on each stepChanged. The order matters: the old widgets
// go and their pointers are cleared, the new ones are built and shown, tick fills in the
// countdown, and only then is the height measured.
void PairPhoneSheet::showStep()
{
    // The old step leaves at once, the new one shows at once: a picture taken now has only
    // the new step in it.
    if (m_content) {
        m_areaLayout->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, because this may be running inside a click on a
        // button that belongs to the old content; deleting it here would destroy the button during
        // its own signal.
        m_content->deleteLater();
    }
    // These all point into the content just dropped. Clearing them first means that a step which
    // doesn't set one leaves null, not a pointer to a widget about to be deleted.
    m_content = nullptr;
    m_stepButton = nullptr;
    m_qr = nullptr;
    m_ticking = nullptr;
    m_runsOut = nullptr;
    m_waiting = nullptr;
    const PairPhoneStep &step = m_flow->step();
    m_footer->setText(step.kind == Kind::paired ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_footer->setDefault(step.kind == Kind::paired);
    // Must follow setText, which replaces a button's shortcut with the mnemonic of the new text,
    // or with none. Escape therefore works while the button reads Cancel and does nothing through
    // it once it reads Done.
    m_footer->setShortcut(step.kind == Kind::paired ? QKeySequence() : QKeySequence(Qt::Key_Escape));

    // These small builders use the area as a first parent only; centred moves their widgets into
    // its column, so they leave with the step.
    auto icon = [this](ui::Iconoir which, const ui::ThemedColor &color) {
        auto *image = new ui::IconImage(which, 32, m_area);
        image->setColor(color);
        return image;
    };
    auto title = [this](const QString &t) { return text(t, ui::Typography::bodyStrong, ui::Palette::ink, m_area); };
    auto note = [this](const QString &t) { return text(t, ui::Typography::footnote, ui::Palette::inkSecondary, m_area); };
    auto button = [this](const QString &t) {
        auto *b = new QPushButton(t, m_area);
        b->setDefault(true);
        // Try Again and New Code do the same thing: both send the flow back to minting.
        connect(b, &QPushButton::clicked, this, [this] { m_flow->setStep(PairPhoneStep::minting()); });
        m_stepButton = b;
        return b;
    };

    switch (step.kind) {
    case Kind::minting:
        m_content = centred({new ui::MiniSpinner(16, 1.5, m_area)});
        break;
    case Kind::failed:
        m_content = centred({icon(ui::Iconoir::warningTriangle, ui::Palette::gold.color()), title(QStringLiteral("Couldn't make a code")),
                             note(QStringLiteral("Quorvel on this computer didn't answer. Try again in a moment.")),
                             button(QStringLiteral("Try Again"))});
        break;
    case Kind::expired:
        m_content = centred({icon(ui::Iconoir::clock, ui::Palette::inkMuted), title(QStringLiteral("The code ran out")),
                             note(QStringLiteral("Make a new one and pair within 2 minutes.")), button(QStringLiteral("New Code"))});
        break;
    case Kind::paired:
        m_content = centred({icon(ui::Iconoir::checkCircle, ui::Palette::green.color()), title(QStringLiteral("Paired with ") + step.phone),
                             note(step.overRelay ? QStringLiteral("Through the relay. It can reach this computer from any network.")
                                                 : QStringLiteral("On the ") + kWifi + u'.')});
        break;
    // The title stays empty here and is filled by the tick call below, which also hides the New
    // Code button while time is left.
    case Kind::paused: {
        m_ticking = title(QString());
        QLabel *small = text(QStringLiteral("Nothing can end a pause early."), ui::Typography::caption, ui::Palette::inkMuted, m_area);
        QPushButton *again = button(QStringLiteral("New Code"));
        m_content = centred({icon(ui::Iconoir::lock, ui::Palette::gold.color()), m_ticking,
                             note(PausedPairing::strikeText(step.strike, QTimeZone::systemTimeZone(), QLocale())), small, again});
        break;
    }
    // Two columns of equal stretch, scanning on the left and typing on the right. The area is 520
    // - 2 * 20 = 480 wide; less the gap of 24 that leaves 228 for each, enough for the card of
    // 220.
    case Kind::showing: {
        m_content = new QWidget(m_area);
        auto *columns = new QHBoxLayout(m_content);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(24);
        auto *qrWay = new QVBoxLayout;
        qrWay->setSpacing(8);
        qrWay->addWidget(heading(QStringLiteral("Scan the QR code"), m_content));
        qrWay->addWidget(boldLead(QStringLiteral("A phone: "), QStringLiteral("in Quorvel, tap Add a computer \u203a Scan QR code."), m_content));
        qrWay->addWidget(boldLead(QStringLiteral("A computer: "), QStringLiteral("Add a Computer \u203a Anywhere, and hold it up to that computer\u2019s camera."), m_content));
        qrWay->addWidget(text(step.relayOnline ? QStringLiteral("Works from any network: the relay is on.")
                                               : QStringLiteral("Works on this computer's ") + kWifi
                                  + QStringLiteral(". For any network, turn the relay on first: quorvel relay on"),
                              ui::Typography::footnote, ui::Palette::inkSecondary, m_content, true));
        auto *card = new WhiteCard(m_content);
        auto *cardLayout = new QVBoxLayout(card);
        // The margin of 10 on each side makes the card 220 square around the 200 square picture,
        // on top of the quiet zone inside the picture itself.
        cardLayout->setContentsMargins(10, 10, 10, 10);
        m_qr = new QRCodeImage(step.code.offer, card);
        // The picture is stretched to the widget's whole rectangle, so the widget has to stay
        // square.
        m_qr->setFixedSize(200, 200);
        cardLayout->addWidget(m_qr);
        qrWay->addSpacing(4);
        qrWay->addWidget(card, 0, Qt::AlignLeft);
        qrWay->addStretch(1);
        columns->addLayout(qrWay, 1);
        auto *typedWay = new QVBoxLayout;
        typedWay->setSpacing(8);
        typedWay->addWidget(heading(QStringLiteral("Or type the code"), m_content));
        typedWay->addWidget(text(QStringLiteral("On the same ") + kWifi + QStringLiteral(": pick ") + m_name + QStringLiteral(", then type this code."),
                                 ui::Typography::footnote, ui::Palette::inkSecondary, m_content, true));
        QLabel *digits = text(PhonePairing::groupedDigits(step.code.typed), ui::Typography::monoLarge, ui::Palette::ink, m_content, true);
        QFont mono = digits->font();
        mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        digits->setFont(mono);
        digits->setContentsMargins(0, 8, 0, 8);
        digits->setObjectName(QStringLiteral("PairingDigits"));
        typedWay->addWidget(digits);
        auto *runs = new QHBoxLayout;
        runs->setSpacing(8);
        // Empty until tick writes to it, and without wrapping, so the countdown stays on one line.
        m_ticking = text(QString(), ui::Typography::caption, ui::Palette::inkMuted, m_content, false, false);
        m_runsOut = iconLabel(ui::Iconoir::clock, m_ticking, ui::Typography::caption, ui::Palette::inkMuted, m_content);
        // The countdown keeps its whole width; the words after the button wrap when the
        // column is too narrow for the row.
        m_runsOut->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        runs->addWidget(m_runsOut);
        auto *copy = new ui::CapsuleButton(QStringLiteral("Copy Link"), {ui::CapsuleButtonStyle::Kind::secondary}, m_content);
        copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        copy->setToolTip(QStringLiteral("Copy the pairing link, to paste into Add a Computer on another computer"));
        // The lambda takes its own copy of the link, since the step reference is out of scope by
        // the time of a click. It is the same string that the QR code holds.
        const QString offer = step.code.offer;
        connect(copy, &QPushButton::clicked, this, [offer] {
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(offer);
        });
        runs->addStretch(1);
        typedWay->addLayout(runs);
        // The link on a line of its own: beside the countdown its words had room for one
        // word a line.
        auto *link = new QHBoxLayout;
        link->setSpacing(8);
        link->addWidget(copy, 0, Qt::AlignVCenter);
        QLabel *forAnother = text(QStringLiteral("for another computer"), ui::Typography::caption, ui::Palette::inkMuted, m_content);
        forAnother->setObjectName(QStringLiteral("PairingLinkWords"));
        link->addWidget(forAnother, 1, Qt::AlignVCenter);
        typedWay->addLayout(link);
        m_waiting = iconLabel(ui::Iconoir::smartphone,
                              text(QStringLiteral("Waiting for a phone or computer\u2026"), ui::Typography::caption,
                                   ui::Palette::inkSecondary, m_content, false, false),
                              ui::Typography::caption, ui::Palette::inkSecondary, m_content);
        typedWay->addWidget(m_waiting);
        typedWay->addStretch(1);
        columns->addLayout(typedWay, 1);
        break;
    }
    }
    m_areaLayout->addWidget(m_content);
    // A widget added to a parent that is already on screen stays hidden until it is shown, so this
    // can't be left to the layout.
    m_content->show();
    // Fills the countdown before the measuring below. Otherwise the label would be empty, and too
    // small, until the timer next fires.
    tick();
    // Applies the pending layouts now instead of on the next pass of the event loop, so positions
    // and heights already belong to the new step.
    layout()->activate();
    if (m_content->layout())
        m_content->layout()->activate();
    updateGeometry();
    // The window around the sheet grows with a taller step rather than cut it.
    if (QWidget *w = window(); w != this && w->isVisible()) {
        // For example, a sheet 380 high whose step needs 430 lacks 50, and the window grows by 50.
        // A shorter step gives a negative number and leaves the window as it is, so it never
        // shrinks here. A sheet that is its own window is skipped.
        const int lacking = heightForWidth(width()) - height();
        if (lacking > 0)
            w->resize(w->width(), w->height() + lacking);
    }
}

// Called by the timer, by showStep and by an owner that sets its own clock. Time left is worked
// out from now() on each call, not counted down, so a late or missed call causes no drift.
void PairPhoneSheet::tick()
{
    const PairPhoneStep &step = m_flow->step();
    if (!m_ticking)
        return;
    if (step.kind == Kind::showing) {
        m_ticking->setText(QStringLiteral("Runs out in ") + PhonePairing::remainingText(instantFromMilliseconds(step.code.expiresAt), now()));
    } else if (step.kind == Kind::paused) {
        // An end 90500 ms ahead gives 90.5 seconds; one 3 seconds in the past gives -3 and is
        // raised to 0, so the text never shows a negative time.
        const double left = std::max(0.0, double(now().msecsTo(step.until)) / 1000.0);
        m_ticking->setText(QStringLiteral("Pairing is paused for ") + pauseCountdownText(left));
        // New Code only once no time is left, in the same redraw that reads 0:00.
        if (m_stepButton)
            m_stepButton->setVisible(left <= 0);
    }
}

// Asks each label whether it was itself hidden, not whether it is on screen, so the texts can be
// read while the sheet isn't shown. A label made by boldLead returns its text with the bold tags.
QStringList PairPhoneSheet::stepTexts() const
{
    QStringList out;
    if (!m_content)
        return out;
    for (QLabel *label : m_content->findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            out.append(label->text());
    return out;
}

} // namespace quorvel
