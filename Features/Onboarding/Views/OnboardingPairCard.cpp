/*
 * Runs the pairing cycle: mint a code, show it as a QR code, poll until a phone has paired or the
 * code has run out, then offer a new one. The step changes only in setStep(), which refreshes the
 * tile and texts, announces the change and calls keyChanged(), where it is decided whether a code
 * must be minted. mint() and watch() are coroutines that carry a generation number; raising the
 * matching counter makes an older run give up at its next check. Both are started only while the
 * card is visible.
 */
#include "Features/Onboarding/Views/OnboardingPairCard.h"

#include "Features/Pairing/Views/QRCode.h"
#include "Protocol/WireCoding.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Icons.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <QCoroTimer>

namespace quorvel::onboarding {

namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// The tile of an expired or failed code: a dashed outline with the QR icon.
class DashedTile : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(P::lineBold.current(), 1);
        // Dash lengths count in pen widths, so the 1-point pen draws 4 points and skips 3.
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRectF icon(rect().center().x() - 14, rect().center().y() - 14, 28, 28);
        ui::icons::paint(p, ui::Iconoir::qrCode, icon, P::inkMuted.current());
    }
};

// The white is fixed, not taken from the palette, so the ground behind the QR code stays the same
// in every appearance.
class WhiteTile : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 8, Qt::white); }
};

} // namespace

OnboardingPairCard::OnboardingPairCard(OnboardingModel *model, LocalDaemon daemon, std::chrono::milliseconds pollPeriod, QWidget *parent)
    : QWidget(parent), m_model(model), m_daemon(daemon), m_pollPeriod(pollPeriod)
{
    setObjectName(QStringLiteral("OnboardingPairCard"));
    ui::tagComponent(this, QStringLiteral("OnboardingPairCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(14);
    m_tile = new QWidget(this);
    m_tile->setFixedSize(124, 124);
    auto *stack = new QStackedLayout(m_tile);
    auto *white = new WhiteTile(m_tile);
    auto *wl = new QVBoxLayout(white);
    wl->setContentsMargins(8, 8, 8, 8);
    m_qr = new QRCodeImage(QString(), white);
    // The 124-point tile less its 8-point margins on both sides: 124 - 16 = 108.
    m_qr->setFixedSize(108, 108);
    m_qr->setAccessibleName(QStringLiteral("Pairing QR code"));
    wl->addWidget(m_qr, 0, Qt::AlignCenter);
    auto *spinHolder = new QWidget(m_tile);
    auto *sl = new QVBoxLayout(spinHolder);
    m_spinner = new ui::MiniSpinner(16, 1.5, spinHolder);
    sl->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_dashed = new DashedTile(m_tile);
    auto *pairedHolder = new QWidget(m_tile);
    auto *pl = new QVBoxLayout(pairedHolder);
    m_pairedMark = new OnboardingMark(OnboardingMarkKind::done, 40, pairedHolder);
    pl->addWidget(m_pairedMark, 0, Qt::AlignCenter);
    // refresh() picks a page by its number, so this order is fixed: 0 the code, 1 the spinner, 2
    // the dashed tile, 3 the paired mark.
    stack->addWidget(white);
    stack->addWidget(spinHolder);
    stack->addWidget(m_dashed);
    stack->addWidget(pairedHolder);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    m_title = text(QString(), T::bodyStrong, P::ink, true, this);
    m_title->setObjectName(QStringLiteral("PairTitle"));
    m_detail = text(QString(), T::footnote, P::inkSecondary, true, this);
    m_detail->setObjectName(QStringLiteral("PairDetail"));
    m_newCode = new ui::CapsuleButton(QStringLiteral("New Code"), {ui::CapsuleButtonStyle::Kind::secondary, false}, this);
    m_newCode->setObjectName(QStringLiteral("NewCode"));
    // A default Step is in the minting state, so this leads through setStep() and keyChanged() to
    // a new mint().
    connect(m_newCode, &QAbstractButton::clicked, this, [this] { setStep({}); });
    col->addStretch(1);
    col->addWidget(m_title);
    col->addWidget(m_detail);
    col->addSpacing(4);
    col->addWidget(m_newCode, 0, Qt::AlignLeft);
    col->addStretch(1);
    row->addLayout(col, 1);
    // The relay state matters twice: detail() words the network by it, and a code on show is
    // replaced when it moves.
    if (model)
        connect(model, &OnboardingModel::relayChanged, this, [this] {
            refresh();
            keyChanged();
        });
    refresh();
}

QString OnboardingPairCard::title() const
{
    switch (m_step.kind) {
    case Step::Kind::paired: return QStringLiteral("Paired with ") + m_step.phone;
    case Step::Kind::expired: return QStringLiteral("The code ran out");
    // Minting, showing and failed share this title; only detail() tells a failure apart.
    default: return QStringLiteral("Pair your phone");
    }
}

QString OnboardingPairCard::detail() const
{
    switch (m_step.kind) {
    case Step::Kind::paired: return QStringLiteral("It shows these sessions now.");
    case Step::Kind::expired: return QStringLiteral("Make a new one and scan it within 2 minutes.");
    case Step::Kind::failed: return QStringLiteral("This computer's Quorvel CLI didn't answer. Try again in a moment.");
    default:
        return QStringLiteral("Scan this with the Quorvel app. ")
               + (m_model && m_model->relay() == OnboardingModel::RelayState::on ? QStringLiteral("Works from any network.")
                                                                                 : QStringLiteral("Works on this computer's Wi\u2011Fi."));
    }
}

void OnboardingPairCard::refresh()
{
    // The cast relies on the constructor having given the tile a QStackedLayout.
    auto *stack = static_cast<QStackedLayout *>(m_tile->layout());
    switch (m_step.kind) {
    case Step::Kind::showing: stack->setCurrentIndex(0); break;
    case Step::Kind::minting: stack->setCurrentIndex(1); break;
    case Step::Kind::expired:
    case Step::Kind::failed: stack->setCurrentIndex(2); break;
    case Step::Kind::paired: stack->setCurrentIndex(3); break;
    }
    m_title->setText(title());
    m_detail->setText(detail());
    m_newCode->setVisible(m_step.kind == Step::Kind::expired || m_step.kind == Step::Kind::failed);
}

void OnboardingPairCard::setStep(Step step)
{
    // Setting an equal step does nothing: no signal, and a running watch goes on.
    if (step == m_step)
        return;
    // Worked out before m_step is overwritten, since it compares the two. Going from one code to
    // another counts as new, so the watch then moves to the later code.
    const bool newCode = step.kind == Step::Kind::showing && !(m_step.kind == Step::Kind::showing && m_step.code == step.code);
    m_step = std::move(step);
    if (m_step.kind == Step::Kind::showing)
        m_qr->setText(m_step.code.offer);
    refresh();
    Q_EMIT stepChanged();
    // A new watch retires the one before it by raising the counter; leaving the showing step
    // raises it too, without starting another.
    if (newCode && isVisible())
        watch(++m_watchGeneration, m_step.code);
    else if (m_step.kind != Step::Kind::showing)
        ++m_watchGeneration;
    keyChanged();
}

void OnboardingPairCard::showEvent(QShowEvent *)
{
    // Forgetting the key makes the next keyChanged() see a moved relay. A card that comes back in
    // the showing step therefore mints a fresh code, and the old one is watched until that
    // arrives. Paired, expired and failed steps stay as they were.
    m_key = {false, -1};
    keyChanged();
    if (m_step.kind == Step::Kind::showing)
        watch(++m_watchGeneration, m_step.code);
}

void OnboardingPairCard::hideEvent(QHideEvent *)
{
    // Stops both coroutines without touching the step: an answer that arrives while the card is
    // hidden is dropped. A card hidden while minting mints again when shown.
    ++m_mintGeneration;
    ++m_watchGeneration;
    m_key = {false, -1};
}

void OnboardingPairCard::keyChanged()
{
    if (!isVisible())
        return;
    // The key pairs "is minting" with the relay state, 0 when there is no model. With relay state
    // r, opening the card moves it from {false, -1} to {true, r} and mints; the code's arrival
    // makes it {false, r}, which mints nothing.
    const std::pair<bool, int> key {m_step.kind == Step::Kind::minting, m_model ? int(m_model->relay()) : 0};
    if (key == m_key)
        return;
    // A shown code is replaced only for a new relay state: the mint's own move from minting
    // to showing would otherwise throw away the code it just showed.
    const bool relayMoved = key.second != m_key.second;
    m_key = key;
    if (m_step.kind == Step::Kind::minting || (m_step.kind == Step::Kind::showing && relayMoved))
        mint(++m_mintGeneration);
}

QCoro::Task<> OnboardingPairCard::mint(int generation)
{
    if (m_step.kind != Step::Kind::minting && m_step.kind != Step::Kind::showing)
        co_return;
    // No code is asked for while the relay is switching. The step stays as it is, and the relay's
    // next state changes the key, which calls mint() again.
    if (m_model && m_model->relay() == OnboardingModel::RelayState::changing)
        co_return;
    // The card can be destroyed during the wait, so from here the coroutine uses its own copy of
    // the daemon and looks at the card only through this pointer.
    QPointer<OnboardingPairCard> self(this);
    const LocalDaemon daemon = m_daemon;
    std::optional<PhonePairing::Code> code;
    try {
        code = co_await daemon.pairCode();
    } catch (const LocalDaemon::Problem &) {
    }
    // A run replaced meanwhile leaves the step to the newer one.
    if (!self || generation != self->m_mintGeneration)
        co_return;
    // A failure also takes the place of an older code that was still showing.
    if (code)
        self->setStep({Step::Kind::showing, *code, {}});
    else
        self->setStep({Step::Kind::failed, {}, {}});
}

QCoro::Task<> OnboardingPairCard::watch(int generation, PhonePairing::Code code)
{
    QPointer<OnboardingPairCard> self(this);
    const LocalDaemon daemon = m_daemon;
    const std::chrono::milliseconds pause = m_pollPeriod;
    for (;;) {
        // The pause comes first, so a new code is not asked about until one period has passed.
        co_await QCoro::sleepFor(pause);
        if (!self || generation != self->m_watchGeneration)
            co_return;
        std::optional<PhonePairing::State> state;
        // A failed request or an unreadable answer leaves the state empty. That is no verdict on
        // the code: the loop tries again until the code's own time is up.
        try {
            auto asked = daemon.request("GET", QStringLiteral("/pair-code"), 5);
            const auto answer = co_await std::move(asked);
            state = PhonePairing::State::from(wire::wireDecoder.decode<PhonePairing::StateAnswer>(answer.body));
        } catch (const LocalDaemon::TransportError &) {
        } catch (const wire::DecodeError &) {
        }
        // Checked a second time because the request was another wait, in which the card may have
        // gone or moved on.
        if (!self || generation != self->m_watchGeneration)
            co_return;
        using K = PhonePairing::State::Kind;
        if (state && state->kind == K::paired) {
            self->setStep({Step::Kind::paired, {}, state->phone});
            co_return;
        }
        if (state && (state->kind == K::paused || state->kind == K::expired || state->kind == K::noCode)) {
            self->setStep({Step::Kind::expired, {}, {}});
            co_return;
        }
        // Tested after the answer, so a pairing reported just past the deadline still counts. The
        // deadline is in milliseconds since the epoch and ends the loop even when the service
        // stays silent.
        if (double(QDateTime::currentMSecsSinceEpoch()) > code.expiresAt) {
            self->setStep({Step::Kind::expired, {}, {}});
            co_return;
        }
    }
}

void OnboardingPairCard::paintEvent(QPaintEvent *) { ui::paintRounded(this, 12, P::background.current(), P::well.current()); }

} // namespace quorvel::onboarding
