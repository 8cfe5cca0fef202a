/*
 * Draws a session's status as a capsule button and keeps its glyph, word and outline in step with
 * one stored status. A new status passes through a single path: the glyph is rebuilt, the word is
 * set, and the clock is told what to count from. After that, each tick of the clock rewrites only
 * the word and its colour. The tint derived from the status and the planning flag colours both
 * word and outline, while the glyph is chosen from the status alone.
 */
#include "Features/Browser/Views/StatusPillView.h"

#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/PlainText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

using Now = ActivityTimeline::Now;

StatusPill::StatusPill(statusPill::Status status, bool planning, const QString &help, std::function<void()> open, QWidget *parent)
    : QAbstractButton(parent), m_status(std::move(status)), m_planning(planning)
{
    setObjectName(QStringLiteral("StatusPill"));
    ui::tagComponent(this, QStringLiteral("StatusPill"));
    setToolTip(ui::plainTip(help));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
    auto *row = new QHBoxLayout(this);
    // The bottom margin equals the strip left under the capsule, so the row centres in the capsule
    // and not in the whole widget.
    row->setContentsMargins(10, 0, 12, paddingBelow);
    row->setSpacing(8);
    m_word = new ui::Overline(QString(), ui::Palette::inkMuted, this);
    // Mouse events pass through the children, so a press on the word, chevron or glyph reaches the
    // button itself.
    m_word->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = new ui::IconImage(ui::Iconoir::navArrowUp, 10, this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setColor(ui::Palette::inkMuted);
    row->addStretch(0);
    row->addWidget(m_word, 0, Qt::AlignVCenter);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The clock has to exist before the first refreshWord, which reads its current time through
    // shownWord.
    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, [this] { refreshWord(); });
    rebuildGlyph();
    refreshWord();
    m_clock->countFrom(statusPill::countsFrom(m_status));
}

void StatusPill::setStatus(const statusPill::Status &status, bool planning)
{
    // An equal status returns early, so repeated updates neither rebuild the glyph nor restart the
    // count.
    if (status == m_status && planning == m_planning)
        return;
    m_status = status;
    m_planning = planning;
    rebuildGlyph();
    refreshWord();
    m_clock->countFrom(statusPill::countsFrom(m_status));
    update();
}

ui::ThemedColor StatusPill::color(statusPill::Tint tint)
{
    using T = statusPill::Tint;
    switch (tint) {
    case T::gold: return ui::Palette::gold;
    case T::blue: return ui::Palette::blue;
    case T::green: return ui::Palette::green;
    case T::red: return ui::Palette::red;
    case T::inkMuted: return ui::Palette::inkMuted;
    case T::inkFaint: return ui::Palette::inkFaint;
    }
    return ui::Palette::inkMuted;
}

QString StatusPill::shownWord() const
{
    return statusPill::word(m_status, m_clock->now());
}

// Keeps at most one of m_glyph and m_error alive; the other is deleted and set to null, which also
// takes it out of the row. Inserting at index 0 puts either one ahead of the stretch, at the left
// edge.
void StatusPill::rebuildGlyph()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    const bool error = m_status.kind == statusPill::Status::Case::now && m_status.now == Now::error;
    if (error) {
        delete m_glyph;
        m_glyph = nullptr;
        if (!m_error) {
            m_error = new ui::IconImage(ui::Iconoir::warningCircleSolid, 13, this);
            m_error->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->insertWidget(0, m_error, 0, Qt::AlignVCenter);
        }
        m_error->setColor(ui::Palette::red.color());
        return;
    }
    delete m_error;
    m_error = nullptr;
    SessionStatus status = SessionStatus::waiting;
    std::optional<WaitingFor> waiting;
    bool background = false;
    if (m_status.kind == statusPill::Status::Case::session) {
        const Session &s = m_status.session;
        status = s.status;
        waiting = s.waitingFor;
        background = s.hasBackgroundWork();
    } else {
        // A live row has no session to read, so its kind is mapped to session terms: background
        // becomes working with the background flag set, asking becomes waiting for an answer.
        const Now k = m_status.now;
        status = k == Now::working || k == Now::background ? SessionStatus::working : SessionStatus::waiting;
        waiting = k == Now::asking ? WaitingFor::answer : k == Now::stopped ? WaitingFor::stopped : WaitingFor::done;
        background = k == Now::background;
    }
    if (!m_glyph) {
        m_glyph = new pane::StatusGlyph(status, 13, waiting, background, this);
        m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_glyph->setBackdrop(ui::Palette::raised);
        row->insertWidget(0, m_glyph, 0, Qt::AlignVCenter);
    } else {
        m_glyph->setState(status, waiting, background);
    }
}

void StatusPill::refreshWord()
{
    m_word->setText(shownWord());
    m_word->setColor(color(tint()));
    // The word's width can change with the elapsed time, so the layout is told to ask for the size
    // again.
    updateGeometry();
}

QSize StatusPill::sizeHint() const
{
    return {layout()->sizeHint().width(), height + paddingBelow};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point outline inside the widget: a height of 32 gives a
    // capsule 31 high with a corner radius of 15.5.
    const QRectF capsule = QRectF(0, 0, width(), height).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(path, ui::Palette::raised.current());
    QColor line = color(tint()).current();
    line.setAlphaF(line.alphaF() * 0.45);
    p.setPen(QPen(line, 1));
    p.drawPath(path);
}

void StatusPill::changeEvent(QEvent *event)
{
    // The capsule's colours are looked up at paint time, so a repaint is enough for them.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_chevron->setColor(ui::Palette::inkMuted);
        update();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace quorvel
