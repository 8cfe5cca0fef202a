/*
 * Shows a notice derived from Recovery in a row that opens and closes by height. Recovery's
 * signals lead to refresh, which works out the notice, fills the row and either starts the spring
 * or sets the height at once. The spring's values go into m_reveal, which sizeHint turns into the
 * height the layout gives the bar. The buttons change only Recovery.
 */
#include "Features/System/Views/LastRunBar.h"

#include "Features/System/Views/SystemViewKit.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

using systemviews::ThemedLabel;

LastRunBar::LastRunBar(Recovery *recovery, QWidget *parent) : QWidget(parent), m_recovery(recovery)
{
    setObjectName(QStringLiteral("LastRunBar"));
    ui::tagComponent(this, QStringLiteral("LastRunBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row keeps its own height; the bar shows as much of it as the spring has revealed.
    m_row = new QWidget(this);
    auto *h = new QHBoxLayout(m_row);
    h->setContentsMargins(12, 8, 8, 8);
    h->setSpacing(8);
    m_symbol = new ui::IconImage(ui::Iconoir::warningCircle, 17, m_row);
    h->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    m_title = new ThemedLabel(QString(), ui::Typography::captionStrong, ui::Palette::ink, false, m_row);
    m_detail = new ThemedLabel(QString(), ui::Typography::caption, ui::Palette::inkMuted, false, m_row);
    text->addWidget(m_title);
    text->addWidget(m_detail);
    h->addLayout(text, 1);
    m_report = new ui::CapsuleButton(QStringLiteral("Report\u2026"), {ui::CapsuleButtonStyle::Kind::secondary}, m_row);
    m_report->setToolTip(QStringLiteral("See what a report holds, then send it"));
    h->addWidget(m_report, 0, Qt::AlignVCenter);
    m_dismiss = new QToolButton(m_row);
    m_dismiss->setObjectName(QStringLiteral("LastRunDismiss"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setFixedSize(26, 26);
    m_dismiss->setIcon(ui::icons::icon(ui::Iconoir::xmark, 13));
    m_dismiss->setIconSize(QSize(13, 13));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    h->addWidget(m_dismiss, 0, Qt::AlignVCenter);

    connect(m_report, &QPushButton::clicked, this, [this] {
        if (m_recovery)
            m_recovery->setReporting(true);
    });
    connect(m_dismiss, &QToolButton::clicked, this, &LastRunBar::dismiss);

    // Has to exist before refresh is called below, which asks for its state.
    m_spring = new QVariantAnimation(this);
    ui::Motion::standard.configure(*m_spring);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_reveal = v.toReal();
        // The vertical policy is Fixed, so the height follows sizeHint, and the layout must be
        // told at each step that it changed.
        updateGeometry();
        // While the bar closes there is no notice any more, yet it must stay visible until the
        // height reaches 0.
        setVisible(m_reveal > 0 || m_shown);
    });
    if (recovery) {
        connect(recovery, &Recovery::incidentChanged, this, &LastRunBar::refresh);
        connect(recovery, &Recovery::reportedChanged, this, &LastRunBar::refresh);
        // Recorded before the first refresh, so an incident already there at construction is no
        // change and the bar appears whole, without the spring.
        m_hadIncident = recovery->incident().has_value();
    }
    refresh();
    m_reveal = m_shown ? 1 : 0;
    setVisible(m_shown.has_value());
}

void LastRunBar::refresh()
{
    // m_recovery is a QPointer and turns null when the Recovery is deleted; the bar then has no
    // notice.
    m_shown = m_recovery ? LastRunNotice::of(*m_recovery) : std::nullopt;
    // Without a notice the old texts stay in place, so the row does not go blank while it closes.
    if (m_shown) {
        const bool warning = m_shown->mark == LastRunNotice::Mark::warning;
        m_symbol->setIcon(warning ? ui::Iconoir::warningCircle : ui::Iconoir::checkCircle);
        m_symbol->setColor(warning ? ui::Palette::red.color() : ui::Palette::green.color());
        m_title->setText(m_shown->title);
        m_detail->setText(m_shown->detail);
        m_report->setVisible(m_shown->offersReport);
        m_dismiss->setVisible(m_shown->offersReport);
    }
    const bool incident = m_recovery && m_recovery->incident();
    const qreal target = m_shown ? 1 : 0;
    if (incident != m_hadIncident) {
        // Keyed on the incident: its dismissal and the switch to thanks spring.
        m_hadIncident = incident;
        m_spring->stop();
        // Starts from the height reached so far, so a change in the middle of a movement does not
        // jump. Dismissed at 0.6 while opening, the bar goes from 0.6 to 0.
        m_spring->setStartValue(m_reveal);
        m_spring->setEndValue(target);
        m_spring->start();
        if (m_shown)
            show();
    } else if (m_spring->state() != QAbstractAnimation::Running) {
        // With the incident unchanged, as when the thanks end, the height is set without a
        // movement. A running spring is left to finish, since its next value would overwrite this
        // one.
        m_reveal = target;
        setVisible(m_shown.has_value());
        updateGeometry();
    }
}

void LastRunBar::dismiss()
{
    if (!m_recovery)
        return;
    // The bar is not touched here; it follows through refresh when Recovery emits incidentChanged.
    m_recovery->setIncident(std::nullopt);
    m_recovery->forgetPending();
}

QSize LastRunBar::sizeHint() const
{
    const QSize row = m_row->sizeHint();
    // A row 48 high at a reveal of 0.5 gives 24. The clamp holds the height between nothing and
    // the whole row if the animation's value leaves 0 to 1.
    return QSize(row.width(), qRound(row.height() * std::clamp(m_reveal, 0.0, 1.0)));
}

// A minimum width of 0 lets the sidebar become narrower than the row would like.
QSize LastRunBar::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void LastRunBar::resizeEvent(QResizeEvent *)
{
    // The row is laid out at its full height from the top, and the bar clips what reaches below
    // it. Sized to the bar instead, its contents would be squeezed during the movement.
    m_row->setGeometry(0, 0, width(), m_row->sizeHint().height());
}

} // namespace quorvel
