/*
 * Builds the recovery screen once, in the constructor, and turns its buttons into calls on the
 * Recovery model and signals to the launching code. Opening clean emits one extra signal and then
 * takes the same path as trying again: leave the screen in the model, then ask for the launch.
 * Reset and report only pass a flag to the model; no sheet is opened here. The model is held
 * through a QPointer and checked before use, so the screen also works without one. After
 * construction, refresh changes nothing but the report button's caption.
 */
#include "Features/System/Views/RecoveryView.h"

#include "Features/System/Views/SystemViewKit.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Appearance.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

using systemviews::Card;
using systemviews::Rule;
using systemviews::ThemedLabel;
using Kind = ui::CapsuleButtonStyle::Kind;

// Tests for failedToOpen alone, as explanation does: a new Reason value would get the wording for
// a person who asked for this screen.
QString RecoveryView::title(Recovery::Reason reason)
{
    return reason == Recovery::Reason::failedToOpen ? QStringLiteral("Quorvel didn't finish opening")
                                                    : QStringLiteral("Open Quorvel another way");
}

QString RecoveryView::explanation(Recovery::Reason reason)
{
    return reason == Recovery::Reason::failedToOpen
               ? QStringLiteral("It froze or closed twice in a row while starting. Your sessions are still running on this "
                                "computer, and your phone still reaches them.")
               : QStringLiteral("You held Alt while Quorvel opened. Your sessions are running on this computer whichever way you pick.");
}

RecoveryView::RecoveryView(Recovery *recovery, Recovery::Reason reason, QWidget *parent)
    : QWidget(parent), m_recovery(recovery)
{
    setObjectName(QStringLiteral("RecoveryView"));
    ui::tagComponent(this, QStringLiteral("RecoveryView"));
    // Lets the screen itself hold the focus, so that keyPressEvent gets Return while no button is
    // focused.
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    // The content is 560 wide and the side margins come on top: 560 + 96 = 656 pixels for the
    // column.
    column->setFixedWidth(560 + 2 * 48);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(48, 48, 48, 48);
    stack->setSpacing(28);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    auto *icon = new QLabel(column);
    icon->setTextFormat(Qt::PlainText);
    icon->setObjectName(QStringLiteral("RecoveryIcon"));
    icon->setFixedSize(88, 88);
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(88, 88));
    // QIcon may give a pixmap smaller than the size asked for; scaling fills the fixed 88 by 88
    // label anyway.
    icon->setScaledContents(true);
    icon->setAccessibleName(QString());
    header->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = new ThemedLabel(title(reason), ui::Typography::display, ui::Palette::ink, false, column);
    m_title->setAlignment(Qt::AlignHCenter);
    header->addWidget(m_title);
    m_explanation = new ThemedLabel(explanation(reason), ui::Typography::body, ui::Palette::inkSecondary, true, column);
    m_explanation->setAlignment(Qt::AlignHCenter);
    header->addWidget(m_explanation);
    stack->addLayout(header);

    // The card of choices.
    auto *card = new Card(16, ui::Palette::surface, ui::Palette::well, column);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Adds one choice to the card, with the text taking the spare width and the button at its
    // natural size on the right. It returns the button so that the caller can store and connect
    // it. `last` leaves out the rule underneath: three rows get two rules.
    auto row = [&](const QString &name, const QString &detail, const QString &button, Kind kind, bool last) {
        auto *line = new QWidget(card);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(16, 16, 16, 16);
        h->setSpacing(16);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(new ThemedLabel(name, ui::Typography::bodyStrong, ui::Palette::ink, true, line));
        text->addWidget(new ThemedLabel(detail, ui::Typography::caption, ui::Palette::inkMuted, true, line));
        h->addLayout(text, 1);
        auto *b = new ui::CapsuleButton(button, {kind}, line);
        h->addWidget(b, 0, Qt::AlignVCenter);
        rows->addWidget(line);
        if (!last)
            rows->addWidget(new Rule(ui::Palette::well, card));
        return b;
    };
    m_open = row(QStringLiteral("Open with a clean layout"),
                 QStringLiteral("Closes every toolbox and shows activity, not terminals. Your tabs are kept."), QStringLiteral("Open"),
                 Kind::primary, false);
    m_tryAgain = row(QStringLiteral("Try again as it was"), QStringLiteral("Open the window the way you left it."),
                     QStringLiteral("Try Again"), Kind::secondary, false);
    m_reset = row(QStringLiteral("Reset settings"),
                  QStringLiteral("Back to how Quorvel was when first installed. Sessions, conversations and paired phones stay."),
                  QStringLiteral("Reset\u2026"), Kind::secondary, true);
    stack->addWidget(card);

    // The report row.
    auto *report = new QHBoxLayout;
    report->setSpacing(12);
    report->addWidget(new ThemedLabel(QStringLiteral("A report shows us where it got stuck. You see it before it goes."),
                                      ui::Typography::caption, ui::Palette::inkMuted, true, column),
                      1);
    // Created without a caption; the refresh at the end of the constructor sets it.
    m_report = new ui::CapsuleButton(QString(), {Kind::secondary}, column);
    report->addWidget(m_report, 0, Qt::AlignVCenter);
    stack->addLayout(report);

    connect(m_open, &QPushButton::clicked, this, &RecoveryView::openClean);
    connect(m_tryAgain, &QPushButton::clicked, this, &RecoveryView::tryAgain);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // The QPointer turns null when the model is destroyed, so a later click does nothing.
        if (m_recovery)
            m_recovery->setResetting(true);
    });
    connect(m_report, &QPushButton::clicked, this, [this] {
        if (m_recovery)
            m_recovery->setReporting(true);
    });
    if (recovery)
        connect(recovery, &Recovery::incidentChanged, this, &RecoveryView::refresh);
    // The background colour is looked up at paint time, so a repaint is enough to follow a new
    // scheme. qOverload<> picks the update() that takes no arguments.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

void RecoveryView::refresh()
{
    // Without a model there is no incident, and the button offers the general report.
    const bool incident = m_recovery && m_recovery->incident();
    m_report->setText(incident ? QStringLiteral("Send Report\u2026") : QStringLiteral("Report a Problem\u2026"));
    // The two captions differ in width, so the layout has to ask for the size again.
    m_report->updateGeometry();
}

void RecoveryView::openClean()
{
    // Emitted ahead of launchAsked, so that directly connected slots have the clean layout in
    // place before the launch goes on.
    emit cleanLayoutAsked();
    tryAgain();
}

void RecoveryView::tryAgain()
{
    // The model leaves the screen first; whoever handles launchAsked then finds it already done.
    if (m_recovery)
        m_recovery->leaveScreen();
    emit launchAsked();
}

void RecoveryView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::Palette::background.current());
}

void RecoveryView::keyPressEvent(QKeyEvent *event)
{
    // Return is the screen's default action: "Open".
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() emits the button's own clicked signal, so the key and the mouse both end in
        // openClean.
        m_open->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecoveryView::showEvent(QShowEvent *)
{
    // Focus goes to the screen and not to one of its buttons, which would otherwise see Return
    // first.
    setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
