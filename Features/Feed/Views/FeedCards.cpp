/*
 * Builds the widgets of a session's feed, mainly rounded cards with a header row of glyph and
 * overline above a body and, on some, buttons. Several are filled once by their constructor, while
 * the live card, its step line and the receipt take new content in place. Buttons decide nothing
 * themselves: a click leaves as a signal carrying the prompt or keys to send. Texts that show
 * running time share one pattern: the owner writes its text, hands the start time to a FeedClock
 * child, and rewrites the text on each tick. That clock sleeps between changes and stops while its
 * owner is hidden.
 */
#include "Features/Feed/Views/FeedCards.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/TextClocks.h"

#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Protocol/Durations.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

using namespace ui;
using pane::StatusGlyph;

namespace {

// The layout comes back without an owner, so the caller has to add it to a card's column. The
// stretch at the end takes up spare width and keeps glyph and label together at the leading edge.
QHBoxLayout *headerRow(QWidget *glyph, QWidget *label)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

// The pause mark: two bars, as the system's "pause.fill" symbol draws it.
class PauseMark : public QWidget {
public:
    PauseMark(QColor color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(13, 13); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // The bars are centred in the 13-point square: they span 2.5 to 10.5 across and 1.5 to
        // 11.5 down, which leaves equal margins on opposite sides.
        p.drawRoundedRect(QRectF(2.5, 1.5, 3, 10), 1, 1);
        p.drawRoundedRect(QRectF(7.5, 1.5, 3, 10), 1, 1);
    }

private:
    QColor m_color;
};

void keepHole(QWidget *control)
{
    markSelectionSurfaceHole(control);
}

// A card's status glyph paints the card's fill, and the feed's selection surface leaves it
// out: its frames repaint the glyph alone, not the card, the surface and the pane under it.
StatusGlyph *cardGlyph(StatusGlyph *glyph, const RoundedCard *card)
{
    glyph->setBackdrop(card->fill());
    keepHole(glyph);
    return glyph;
}

} // namespace

// ---- PaneLabel -----------------------------------------------------------------------------------

QString feedTimeText(const QDateTime &at)
{
    // Only the time of day is kept, in this machine's time zone and the default locale's short
    // form, so two moments a day apart give the same text.
    return QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat);
}

// Lives as a child of the widget it colours, so it goes when the widget goes. The colour is
// applied before the filter is installed, so this first palette change does not come back through
// eventFilter.
PaneTone::PaneTone(QWidget *widget, ThemedColor color) : QObject(widget), m_widget(widget), m_color(std::move(color))
{
    apply();
    widget->installEventFilter(this);
}

void PaneTone::setColor(ThemedColor color)
{
    // The new colour is stored before it is applied, because applying it changes the palette and
    // eventFilter then compares that palette with m_color.
    m_color = std::move(color);
    apply();
}

void PaneTone::apply()
{
    ui::setThemedColors(m_widget, {{QPalette::WindowText, m_color}, {QPalette::Text, m_color}});
}

bool PaneTone::eventFilter(QObject *watched, QEvent *event)
{
    // Puts the colour back when something else changed the widget's palette, for example a palette
    // inherited from a parent. The comparison is what ends the loop: apply changes the palette
    // too, and the event that follows finds the wanted colour in place and does nothing. Without
    // it the filter would call itself again and again.
    if (watched == m_widget && event->type() == QEvent::PaletteChange
        && m_widget->palette().color(QPalette::WindowText) != m_color.forWords().current())
        apply();
    return false;
}

PaneLabel::PaneLabel(const QString &text, const QFont &font, ThemedColor color, QWidget *parent)
    : ui::ElidedLabel(text, parent)
{
    setFont(font);
    m_tone = new PaneTone(this, std::move(color));
}

PaneText::PaneText(const QString &text, const QFont &font, ThemedColor color, QWidget *parent) : QLabel(parent)
{
    setFont(font);
    // QLabel guesses the format by default, and agent text that looks like HTML would be rendered.
    // As plain text its tags are shown as they were written.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tone = new PaneTone(this, std::move(color));
    setFullText(text);
}

void PaneText::setFullText(const QString &text)
{
    // The whole text is kept beside the label, since the label may hold a shortened one. Code that
    // needs what was really said has to read m_full, not the label's text().
    m_full = text;
    setText(ui::displayCut(text, Qt::ElideRight, ui::wrappedDisplayLimit));
}

// ---- FeedClock -----------------------------------------------------------------------------------

FeedClock::FeedClock(QWidget *owner) : QObject(owner), m_owner(owner)
{
    // The filter is how the clock learns that its owner was shown, hidden, moved to another parent
    // or painted; the owner has nothing to forward.
    owner->installEventFilter(this);
}

FeedClock::~FeedClock()
{
    // The callback given to wakeAt captures this object, so a wake still waiting has to be
    // withdrawn before the object goes. Without a call to arm there is nothing to withdraw.
    if (m_clocks)
        m_clocks->cancel(this);
}

QDateTime FeedClock::now() const
{
    // A time fixed for this part of the widget tree wins over the running clock. In that case arm
    // asks for no wakes either, as the texts cannot change.
    if (const auto fixed = activityClock(m_owner))
        return *fixed;
    return TextClocks::of(m_owner)->now();
}

// Sets the moments the owner's text counts from; an empty list stops the clock. It arms the next
// wake but emits no tick, so the caller writes its first text itself. Invalid times are dropped
// before the comparison, so a repeated call with the same origins leaves the waiting wake alone.
void FeedClock::countFrom(std::vector<QDateTime> origins, ChangesAt changesAt)
{
    std::erase_if(origins, [](const QDateTime &t) { return !t.isValid(); });
    if (origins == m_origins && changesAt == m_changesAt)
        return;
    m_origins = std::move(origins);
    m_changesAt = changesAt;
    arm();
}

void FeedClock::countFrom(std::optional<QDateTime> origin, ChangesAt changesAt)
{
    countFrom(origin ? std::vector<QDateTime> {*origin} : std::vector<QDateTime> {}, changesAt);
}

bool FeedClock::isTicking() const
{
    return m_clocks && m_clocks->isWaiting(this);
}

// Asks for a single wake, at the earliest moment at which one of the texts changes, and has to be
// called again after each wake. Moving the owner can put it under another TextClocks, so a wake
// left with the earlier one is cancelled first. With no origins, a fixed time or a hidden owner,
// nothing is left waiting.
void FeedClock::arm()
{
    TextClocks *clocks = TextClocks::of(m_owner);
    if (m_clocks && m_clocks != clocks)
        m_clocks->cancel(this);
    m_clocks = clocks;
    m_next.reset();
    if (m_origins.empty() || activityClock(m_owner) || !m_owner->isVisible()) {
        clocks->cancel(this);
        return;
    }
    const QDateTime t = clocks->now();
    for (const QDateTime &origin : m_origins) {
        // m_changesAt takes the seconds run so far and answers the running time at which the text
        // next changes. If 61.4 seconds have run and it answers 62, the wake is set 62,000 ms
        // after the origin. Rounding up to a whole millisecond keeps the wake from coming just
        // before the change, when the text would still read the same. An origin in the future
        // gives negative seconds here.
        const double running = double(origin.msecsTo(t)) / 1000.0;
        const QDateTime change = origin.addMSecs(qint64(std::ceil(m_changesAt(running) * 1000.0)));
        if (!m_next || change < *m_next)
            m_next = change;
    }
    // m_next is set by now: the list was found not to be empty above, and the first origin fills
    // it whatever its value.
    clocks->wakeAt(this, *m_next, [this] { woken(); });
}

void FeedClock::woken()
{
    m_next.reset();
    // An owner that counts as visible can still be off screen, for example scrolled away. It then
    // gets no tick and no new wake, so it costs nothing until its next paint finds m_missed set
    // and starts the clock again.
    if (!AnimationTick::isOnScreen(m_owner)) {
        m_missed = true;
        return;
    }
    // The texts are written before the next wake is chosen, and arm reads the time afresh, so a
    // slow update does not leave the wake behind.
    Q_EMIT ticked();
    arm();
}

bool FeedClock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner) {
        const auto type = event->type();
        // Any of these can change what the current time is or where it comes from, so the texts
        // are written at once and the wake is chosen anew. That also settles a missed tick, hence
        // the cleared flag.
        if (type == QEvent::Show || type == QEvent::ParentChange || type == activityClockEventType()
            || type == TextClocks::installedEventType()) {
            m_missed = false;
            Q_EMIT ticked();
            arm();
        } else if (type == QEvent::Hide) {
            // The owner is no longer visible at this point, so arm takes its early exit and
            // cancels the wake.
            arm();
        } else if (type == QEvent::Paint && m_missed) {
            // Back on screen: its texts are read after this paint, not inside it.
            m_missed = false;
            // The flag is cleared before the call is queued, so further paints in the meantime
            // queue no second one. Because this object is the call's context, the call is dropped
            // if the clock is destroyed first.
            QMetaObject::invokeMethod(this, [this] {
                Q_EMIT ticked();
                arm();
            }, Qt::QueuedConnection);
        }
    }
    // The filter only watches: each event still reaches the owner.
    return false;
}

namespace {

// A clock's overline keeps its size while its digits change: room for the widest digit in
// every digit's place, grown (never shrunk) when the text grows. A widget of fixed size that
// changes its text repaints itself and lays out nothing around it.
void setClockText(Overline *overline, const QString &text)
{
    if (text == overline->text())
        return;
    const QFontMetricsF fm(overline->font());
    // Digits can differ in width in a proportional font. If 8 is the widest, "1:11" is measured as
    // "8:88", and the overline keeps its size through every time with that many digits.
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
            widest = QChar(d);
    // Measured on the text as the overline draws it, which may differ from the text it was given.
    QString room = Overline::shown(text);
    for (QChar &c : room)
        if (c.isDigit())
            c = widest;
    // Equal minimum and maximum sizes show that an earlier call fixed the size. A new overline has
    // not been fixed yet, so its minimum width says nothing and the measured width is used alone.
    const bool held = overline->minimumSize() == overline->maximumSize();
    int width = int(std::ceil(fm.horizontalAdvance(room)));
    if (held)
        width = std::max(width, overline->minimumWidth());
    const int height = int(std::ceil(fm.height()));
    // setFixedSize makes the layouts around the label work again, so it is called only when a
    // measure really changed.
    if (!held || width != overline->minimumWidth() || height != overline->minimumHeight())
        overline->setFixedSize(width, height);
    overline->setText(text);
}

} // namespace

// ---- StepLine ------------------------------------------------------------------------------------

StepLine::StepLine(SessionStep step, QWidget *parent) : QWidget(parent), m_step(std::move(step))
{
    tagComponent(this, QStringLiteral("StepLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_spinner = new MiniSpinner(12, 1.5, this);
    m_label = new PaneLabel({}, Typography::subheadline.font(1.0), Palette::inkMuted, this);
    m_label->setFont(fontForPostScriptName(QStringLiteral("IBMPlexSans"), 12));
    // The label's own width is ignored, so a long step is elided to the room the row has and does
    // not push the card wider.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setElideMode(Qt::ElideRight);
    m_label->setSteadyDigits(true);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, [this] { refreshText(); });
    // Comes last because refresh uses the spinner, the label and, through shownText, the clock.
    refresh();
}

void StepLine::setBackdrop(std::optional<ThemedColor> color)
{
    // A spinner that paints its own background can be left out of the selection surface, as its
    // frames need nothing from below. The two calls therefore belong together.
    m_spinner->setBackdrop(std::move(color));
    keepHole(m_spinner);
}

void StepLine::setStep(SessionStep step)
{
    m_step = std::move(step);
    refresh();
}

bool StepLine::showsSpinner() const
{
    // A step that does not say whether it is done counts as running.
    return !m_step.done.value_or(false);
}

QString StepLine::shownText() const
{
    return ActivityTimeline::stepText(m_step, m_clock->now());
}

void StepLine::refresh()
{
    const bool running = showsSpinner();
    m_spinner->setVisible(running);
    m_label->setColor(running ? ThemedColor(Palette::inkMuted) : ThemedColor(Palette::inkFaint));
    m_label->setToolTip(ui::plainTip(m_step.text));
    setToolTip(ui::plainTip(m_step.text));
    // Forgetting the last words lets refreshText write the new step's words without comparing them
    // with those of the step before.
    m_shown.clear();
    refreshText();
    // The text was written just above, since countFrom does not tick. A finished step passes no
    // origin, which stops the clock.
    m_clock->countFrom(running ? std::optional(m_step.at) : std::nullopt);
}

void StepLine::refreshText()
{
    // Each second of the clock: only when the words change, and only the label.
    const QString text = shownText();
    if (text == m_shown)
        return;
    m_shown = text;
    m_label->setText(text);
    setAccessibleName(text);
}

// ---- NowCard -------------------------------------------------------------------------------------

NowCard::NowCard(std::optional<QString> text, QDateTime since, Kind kind, TurnKind turn, std::optional<SessionStep> step,
                 QWidget *parent)
    : QWidget(parent), m_textValue(std::move(text)), m_since(std::move(since)), m_kind(kind), m_turn(turn), m_step(std::move(step))
{
    tagComponent(this, QStringLiteral("NowCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = RoundedCard::feedCard(accent(kind, turn), this);
    outer->addWidget(m_card);
    // The glyph sits in a slot of its own so that rebuild can swap a status glyph for the error
    // icon without touching the header row around it.
    m_glyphSlot = new QWidget(m_card);
    auto *glyphLayout = new QHBoxLayout(m_glyphSlot);
    glyphLayout->setContentsMargins(0, 0, 0, 0);
    m_overline = new Overline({}, accent(kind, turn), m_card);
    m_card->column()->addLayout(headerRow(m_glyphSlot, m_overline));
    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, [this] { refreshLabel(); });
    // rebuild fills in the glyph, the overline and the body, and expects the card, slot, overline
    // and clock to exist already.
    rebuild();
}

void NowCard::setContent(std::optional<QString> text, QDateTime since, Kind kind, TurnKind turn, std::optional<SessionStep> step)
{
    // The feed may pass the same content again; nothing is then rebuilt, and the text, the moving
    // glyph and the clock are left as they are.
    if (text == m_textValue && since == m_since && kind == m_kind && turn == m_turn && step == m_step)
        return;
    m_textValue = std::move(text);
    m_since = std::move(since);
    m_kind = kind;
    m_turn = turn;
    m_step = std::move(step);
    rebuild();
}

QString NowCard::statusWord(Kind kind, TurnKind turn)
{
    switch (kind) {
    case Kind::working: return turnKind::workingWord(turn);
    case Kind::finished: return turnKind::finishedWord(turn);
    case Kind::asking: return QStringLiteral("Needs you");
    case Kind::error: return QStringLiteral("Error");
    case Kind::stopped: return QStringLiteral("Stopped");
    case Kind::background: break;
    }
    return QStringLiteral("Background");
}

ThemedColor NowCard::accent(Kind kind, TurnKind turn)
{
    switch (kind) {
    // A working plan turn has the same gold as a question or a stop, so the colour alone does not
    // tell these apart; the status word does.
    case Kind::working: return turn == TurnKind::plan ? Palette::gold : Palette::blue;
    case Kind::asking:
    case Kind::stopped: return Palette::gold;
    case Kind::finished: return Palette::green;
    case Kind::error: return Palette::red;
    case Kind::background: break;
    }
    return Palette::blue;
}

QString NowCard::label(Kind kind, TurnKind turn, const QDateTime &since, const QDateTime &at)
{
    const QString word = statusWord(kind, turn);
    // Only these two kinds carry a time. rebuild starts the clock for the same two, so a kind
    // added here has to be added there as well, or its time would stand still.
    if (kind != Kind::working && kind != Kind::finished)
        return word;
    // The service's clock and this one may disagree: a time not yet reached counts as 0.
    return word + QStringLiteral(" · ") + elapsedText(ActivityTimeline::runningSeconds(since, at));
}

// Every path answers a text, and rebuild dereferences the result without a check. A kind that
// answered null would break it.
std::optional<QString> NowCard::placeholder(Kind kind, TurnKind turn)
{
    switch (kind) {
    case Kind::working: return turn == TurnKind::plan ? QStringLiteral("Planning…") : QStringLiteral("Thinking…");
    case Kind::error: return QStringLiteral("An error occurred.");
    default: break;
    }
    return QStringLiteral("Nothing said.");
}

QString NowCard::shownLabel() const
{
    return m_overline->text();
}

std::optional<QString> NowCard::shownPlaceholder() const
{
    if (!m_placeholder)
        return std::nullopt;
    return m_placeholder->text();
}

// Brings the widgets in line with the stored content, reusing those that still fit. The body has
// three forms: the agent's text, a placeholder when there is neither text nor step, or nothing but
// the step line. The step line can also stand under the text.
void NowCard::rebuild()
{
    m_card->setStroke(accent(m_kind, m_turn).opacity(0.45));
    m_overline->setColor(accent(m_kind, m_turn));

    // The glyph: the one shown stays and changes state, so a moving one keeps moving.
    QLayout *gl = m_glyphSlot->layout();
    // The slot holds one widget at most. A null glyph therefore means either that the slot is
    // empty, as on the first call, or that it holds the error icon.
    auto *glyph = gl->count() ? qobject_cast<StatusGlyph *>(gl->itemAt(0)->widget()) : nullptr;
    if (m_kind == Kind::error) {
        // False only when the error icon is already there, which is then kept.
        if (glyph || !gl->count()) {
            while (QLayoutItem *item = gl->takeAt(0)) {
                // takeAt hands over the layout item but does not delete the widget in it, so both
                // are deleted here.
                delete item->widget();
                delete item;
            }
            auto *icon = new IconImage(Iconoir::warningCircleSolid, 13, m_glyphSlot);
            icon->setColor(Palette::red.color());
            gl->addWidget(icon);
        }
    } else {
        // Background work is shown as working, with a flag of its own passed to the glyph, so it
        // has no reason for waiting.
        const bool working = m_kind == Kind::working || m_kind == Kind::background;
        std::optional<WaitingFor> waiting;
        if (m_kind == Kind::asking)
            waiting = WaitingFor::answer;
        else if (m_kind == Kind::stopped)
            waiting = WaitingFor::stopped;
        else if (!working)
            waiting = WaitingFor::done;
        const SessionStatus status = working ? SessionStatus::working : SessionStatus::waiting;
        if (glyph) {
            glyph->setState(status, waiting, m_kind == Kind::background);
        } else {
            // Only an empty slot or one with the error icon gets here, so this clears the icon
            // away before the glyph takes its place.
            while (QLayoutItem *item = gl->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            glyph = cardGlyph(new StatusGlyph(status, 17, waiting, m_kind == Kind::background, m_glyphSlot), m_card);
            gl->addWidget(glyph);
        }
    }

    // The body and the step line.
    const std::optional<SessionStep> shownStep = m_kind == Kind::working ? m_step : std::nullopt;
    if (m_textValue) {
        delete m_placeholder;
        m_placeholder = nullptr;
        if (!m_text) {
            m_text = new ActivityText(*m_textValue, Palette::ink, 13, true, m_card);
            // Index 0 of the column is the header row, so the body goes in at 1 and stays above a
            // step line, which is added at the end.
            m_card->column()->insertWidget(1, m_text);
        } else if (m_text->markdown() != *m_textValue) {
            // A fresh text built out of sight and put in the old one's place: a text on
            // screen that is built again lays itself out after each of its blocks.
            auto *text = new ActivityText(*m_textValue, Palette::ink, 13, true, m_card);
            // replaceWidget gives back the layout item of the old text, which now belongs to the
            // caller; the old widget is not deleted with it and goes on the next line. The new
            // text takes over the same place in the column.
            delete m_card->column()->replaceWidget(m_text, text);
            delete m_text;
            m_text = text;
            m_text->show();
        }
    } else {
        delete m_text;
        m_text = nullptr;
        if (!shownStep) {
            // The words depend on kind and turn, so a placeholder that stays has its text set
            // again below.
            const QString words = *placeholder(m_kind, m_turn);
            if (!m_placeholder) {
                m_placeholder = new PaneLabel(words, fontForPostScriptName(QStringLiteral("IBMPlexSans"), 13), Palette::inkMuted, m_card);
                m_card->column()->insertWidget(1, m_placeholder);
                // In a card that is not visible yet, the placeholder appears together with its
                // parent and needs no call.
                if (m_card->isVisible())
                    m_placeholder->show();
            }
            m_placeholder->setText(words);
        } else {
            delete m_placeholder;
            m_placeholder = nullptr;
        }
    }
    if (shownStep) {
        if (!m_stepLine) {
            m_stepLine = new StepLine(*shownStep, m_card);
            m_stepLine->setBackdrop(m_card->fill());
            m_card->column()->addWidget(m_stepLine);
            // Shown with the card's change, not a turn of the loop later (a layout shows a new
            // child of a visible card only then): no frame draws the card without its step.
            if (m_card->isVisible())
                m_stepLine->show();
        } else {
            m_stepLine->setStep(*shownStep);
        }
    } else {
        delete m_stepLine;
        m_stepLine = nullptr;
    }
    // The label is written before the clock is set, as countFrom does not tick. The other kinds
    // pass no origin, so their clock rests.
    refreshLabel();
    const bool timed = m_kind == Kind::working || m_kind == Kind::finished;
    m_clock->countFrom(timed ? std::optional(m_since) : std::nullopt);
}

void NowCard::refreshLabel()
{
    setClockText(m_overline, label(m_kind, m_turn, m_since, m_clock->now()));
}

// ---- StoppedTurnCard -----------------------------------------------------------------------------

StoppedTurnCard::StoppedTurnCard(std::optional<QString> text, ActivityTimeline::StoppedTurn turn,
                                 const AgentKind &agent, bool isSending, QWidget *parent)
    : QWidget(parent), m_turn(std::move(turn))
{
    tagComponent(this, QStringLiteral("StoppedTurnCard"), ComponentTagPlace::above);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    // What the agent said before the stop stands above the card, not inside it. With no text the
    // card is alone in the column.
    if (text)
        outer->addWidget(new ActivityText(*text, Palette::inkSecondary, 13, false, this));
    auto *card = RoundedCard::feedCard(Palette::gold, this);
    card->setObjectName(QStringLiteral("activity-stopped-turn"));
    outer->addWidget(card);

    auto *icon = new PauseMark(Palette::gold.color(), card);
    auto *over = new Overline(m_turn.overline, Palette::gold, card);
    card->column()->addLayout(headerRow(icon, over));
    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    auto *first = new PaneLabel(ActivityTimeline::stoppedHeadline(agent),
                                fontForPostScriptName(QStringLiteral("IBMPlexSans"), 13), Palette::ink, card);
    first->setObjectName(QStringLiteral("stoppedHeadline"));
    first->setWordWrap(true);
    auto *reason = new PaneText(m_turn.reason, Typography::footnote, Palette::inkMuted, card);
    reason->setObjectName(QStringLiteral("stoppedReason"));
    words->addWidget(first);
    words->addWidget(reason);
    card->column()->addLayout(words);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_continue = new CapsuleButton(QStringLiteral("Continue"), {CapsuleButtonStyle::Kind::primary, true}, card);
    m_continue->setObjectName(QStringLiteral("stopped-continue"));
    // While a prompt is on its way, Continue and Resend are off. The state is taken when the card
    // is built, and a later change has to come from outside this constructor.
    m_continue->setEnabled(!isSending);
    connect(m_continue, &QPushButton::clicked, this, &StoppedTurnCard::continueClicked);
    keepHole(m_continue);
    buttons->addWidget(m_continue, 1);
    // Three cases: a prompt that can be sent again gives a working button, a reason why it cannot
    // gives a disabled one, and with neither m_resend is not set here and Continue fills the whole
    // row.
    if (m_turn.resend) {
        m_resend = new CapsuleButton(QStringLiteral("Resend prompt"), {CapsuleButtonStyle::Kind::secondary, true}, card);
        m_resend->setObjectName(QStringLiteral("stopped-resend"));
        m_resend->setEnabled(!isSending);
        // The click handler keeps its own copy, so the signal carries the prompt this card was
        // built with.
        const QString again = *m_turn.resend;
        connect(m_resend, &QPushButton::clicked, this, [this, again] { Q_EMIT resendClicked(again); });
        keepHole(m_resend);
        buttons->addWidget(m_resend, 1);
    } else if (m_turn.resendUnavailable) {
        // The button stays, off, so that the line under it says what became of it.
        m_resend = new CapsuleButton(QStringLiteral("Resend prompt"), {CapsuleButtonStyle::Kind::secondary, true}, card);
        m_resend->setObjectName(QStringLiteral("stopped-resend"));
        m_resend->setEnabled(false);
        m_resend->setAccessibleDescription(*m_turn.resendUnavailable);
        m_resend->setToolTip(ui::plainTip(*m_turn.resendUnavailable));
        keepHole(m_resend);
        buttons->addWidget(m_resend, 1);
    }
    card->column()->addLayout(buttons);
    if (m_turn.resendUnavailable) {
        m_resendUnavailable = new PaneText(*m_turn.resendUnavailable, Typography::footnote, Palette::inkMuted, card);
        m_resendUnavailable->setObjectName(QStringLiteral("stoppedResendUnavailable"));
        card->column()->addWidget(m_resendUnavailable);
    }
}

// ---- EmptyActivity and TrustFolderCard -----------------------------------------------------------

QString EmptyActivity::overline(const Session &session, const ClaudeStartup &startup)
{
    // The end of a session is checked first: once it is gone, the state of its startup no longer
    // matters. sentences keeps the same order, so overline and body agree.
    if (session.status == SessionStatus::gone)
        return QStringLiteral("Ended");
    const QString word = startup.kind == ClaudeStartup::Kind::ready ? QStringLiteral("Ready") : QStringLiteral("Starting");
    // The agent's name stands in when the session reports no model, so the word is followed by one
    // or the other, as in "Ready · " and the model.
    return word + QStringLiteral(" · ") + session.model.value_or(session.agent.displayName());
}

std::pair<QString, QString> EmptyActivity::sentences(const Session &session, const ClaudeStartup &startup)
{
    if (session.status == SessionStatus::gone)
        return {QStringLiteral("This session has ended."), {}};
    // The first part ends in a space because the two are joined directly, both in the label and in
    // its accessible name. Where the second is empty, the first has no space.
    if (startup.kind == ClaudeStartup::Kind::ready)
        return {QStringLiteral("Waiting for your first prompt. "), QStringLiteral("Type below, or hold the mic and speak.")};
    return {QStringLiteral("Claude isn't ready for a prompt yet. "),
            QStringLiteral("If this takes a while, switch to Terminal to see what it shows.")};
}

EmptyActivity::EmptyActivity(const Session &session, ClaudeStartup startup, QWidget *parent) : QWidget(parent)
{
    tagComponent(this, QStringLiteral("EmptyActivity"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = RoundedCard::feedCard(Palette::lineBold, this);
    outer->addWidget(card);
    // The glyph knows two states here, ended and idle, so a session still starting looks idle and
    // only the words tell it apart.
    auto *glyph = new StatusGlyph(session.status == SessionStatus::gone ? SessionStatus::gone : SessionStatus::idle, 17,
                                  std::nullopt, false, card);
    card->column()->addLayout(headerRow(glyph, new Overline(overline(session, startup), Palette::inkMuted, card)));
    const auto [first, second] = sentences(session, startup);
    // One text in two colours, which the kit writes again at every switch: the colours are in
    // the text itself.
    auto *body = new QLabel(card);
    // The function runs again at theme switches, long after this constructor has returned, so it
    // holds copies of the sentences and reads the colours inside.
    ui::setThemedRichText(body, [first, second] {
        const auto hex = [](const ThemedColor &c) { return c.current().name(); };
        // Both sentences are escaped because they go into HTML. arg with two values fills both
        // places in one pass, so a "%1" inside a sentence would not be replaced.
        QString html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(hex(Palette::ink), first.toHtmlEscaped());
        if (!second.isEmpty())
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(hex(Palette::inkMuted), second.toHtmlEscaped());
        return html;
    });
    body->setObjectName(QStringLiteral("emptyBody"));
    // Assistive technology gets the bare sentences, without the colour markup of the label's text.
    body->setAccessibleName(first + second);
    ui::reportOffscreen(body, QAccessible::StaticText);
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    body->setFont(fontForPostScriptName(QStringLiteral("IBMPlexSans"), 13));
    card->column()->addWidget(body);
}

// keys are the key presses that answer yes in the terminal. Without them the card can still show
// the question and offer Exit, but Trust is off and a line sends the user to Terminal.
TrustFolderCard::TrustFolderCard(QString folder, std::optional<std::vector<KeyName>> keys, QWidget *parent)
    : QWidget(parent)
{
    tagComponent(this, QStringLiteral("TrustFolderCard"));
    setObjectName(QStringLiteral("trust-folder"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = RoundedCard::feedCard(Palette::gold, this);
    outer->addWidget(card);
    auto *glyph = cardGlyph(new StatusGlyph(SessionStatus::waiting, 17, WaitingFor::answer, false, card), card);
    card->column()->addLayout(headerRow(glyph, new Overline(QStringLiteral("Needs you · Trust this folder?"), Palette::gold, card)));
    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    auto *ask = new PaneLabel(QStringLiteral("Claude asks whether you trust this folder before it starts. It will be able to read, edit and run files here."),
                              fontForPostScriptName(QStringLiteral("IBMPlexSans"), 13), Palette::ink, card);
    ask->setWordWrap(true);
    words->addWidget(ask);
    if (!folder.isEmpty()) {
        auto *path = new PaneText(folder, Typography::footnote, Palette::inkMuted, card);
        path->setObjectName(QStringLiteral("trustFolderPath"));
        // A path is kept on one line, since PaneText wraps by default.
        path->setWordWrap(false);
        words->addWidget(path);
    }
    if (!keys)
        words->addWidget(new PaneLabel(QStringLiteral("Answer it in Terminal."), Typography::footnote, Palette::inkMuted, card));
    card->column()->addLayout(words);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_exit = new CapsuleButton(QStringLiteral("Exit"), {CapsuleButtonStyle::Kind::secondary, true}, card);
    m_trust = new CapsuleButton(QStringLiteral("Trust folder"), {CapsuleButtonStyle::Kind::primary, true}, card);
    m_trust->setEnabled(keys.has_value());
    // Exit sends Escape and does not depend on keys, so it works even when the answer for Trust is
    // unknown.
    connect(m_exit, &QPushButton::clicked, this, [this] { Q_EMIT keysChosen({KeyName::escape}); });
    // The keys are copied into the handler, which may run long after the constructor's argument is
    // gone.
    connect(m_trust, &QPushButton::clicked, this, [this, keys] {
        if (keys)
            Q_EMIT keysChosen(*keys);
    });
    keepHole(m_exit);
    keepHole(m_trust);
    buttons->addWidget(m_exit, 1);
    buttons->addWidget(m_trust, 1);
    card->column()->addLayout(buttons);
}

// ---- PaneStatusCard ------------------------------------------------------------------------------

ThemedColor PaneStatusCard::statusColor(const Session &s)
{
    // Comes before the status, so a session that needs the user is gold whatever its status says.
    // Waiting then reaches green only when nothing is asked of the user.
    if (s.needsYou())
        return Palette::gold;
    switch (s.status) {
    case SessionStatus::gone: return Palette::inkFaint;
    case SessionStatus::idle: return Palette::inkMuted;
    case SessionStatus::working: return Palette::blue;
    case SessionStatus::waiting: break;
    }
    return Palette::green;
}

// Shows the session as it was when the card was made: glyph, colours, summary and last lines stay
// fixed, and only the overline moves with the clock.
PaneStatusCard::PaneStatusCard(Session session, TurnKind turn, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_turn(turn)
{
    tagComponent(this, QStringLiteral("PaneStatusCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new RoundedCard(16, Palette::raised, statusColor(m_session).opacity(0.45), this);
    card->column()->setContentsMargins(16, 16, 16, 16);
    card->column()->setSpacing(10);
    outer->addWidget(card);
    auto *glyph = cardGlyph(new StatusGlyph(m_session.status, 13, m_session.waitingFor, m_session.hasBackgroundWork(), card), card);
    m_overline = new Overline({}, statusColor(m_session), card);
    card->column()->addLayout(headerRow(glyph, m_overline));
    if (m_session.summary) {
        auto *summary = new PaneText(*m_session.summary, Typography::body, Palette::ink, card);
        card->column()->addWidget(summary);
    }
    if (!m_session.lastLine.isEmpty()) {
        auto *box = new RoundedCard(8, Palette::sunken, Palette::well, card);
        box->column()->setContentsMargins(10, 8, 10, 8);
        // At most three lines, at whichever line breaks the program wrote.
        QString lines = m_session.lastLine;
        qsizetype at = -1;
        qsizetype after = 0;
        // Finds the end of the third line. In "a\nb\nc\nd" the breaks are at 1, 3 and 5, so the
        // text is cut at 5 and "a\nb\nc" stays. In "a\nb" the second search answers -1, the loop
        // ends and nothing is cut. Adding the break's own length moves the next search past it, so
        // a break of two characters counts once.
        for (int i = 0; i < 3; ++i) {
            at = nextLineBreak(lines, after);
            if (at < 0)
                break;
            after = at + lineBreakAt(lines, at);
        }
        if (at >= 0)
            lines.truncate(at);
        auto *line = new PaneText(withLineFeeds(lines), Typography::mono, Palette::inkSecondary, box);
        box->column()->addWidget(line);
        card->column()->addWidget(box);
    }
    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, [this] { setClockText(m_overline, statusText(m_clock->now())); });
    // The first text is written by hand, before the clock starts, because countFrom emits no tick.
    setClockText(m_overline, statusText(m_clock->now()));
    m_clock->countFrom(PaneStatusText::countsFrom(m_session));
}

QString PaneStatusCard::shownStatus() const
{
    return m_overline->text();
}

// ---- PaneFallbackCard ----------------------------------------------------------------------------

QString PaneFallbackCard::message(const Session &session)
{
    // The last line of output is the best hint at what is being asked; the fixed sentence covers a
    // session that has printed none.
    return session.lastLine.isEmpty() ? QStringLiteral("The agent is waiting for you.") : session.lastLine;
}

PaneFallbackCard::PaneFallbackCard(const Session &session, QWidget *parent)
    : QWidget(parent)
{
    tagComponent(this, QStringLiteral("PaneFallbackCard"));
    setObjectName(QStringLiteral("fallback-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = RoundedCard::feedCard(Palette::gold, this);
    outer->addWidget(card);
    auto *glyph = cardGlyph(new StatusGlyph(SessionStatus::waiting, 13, WaitingFor::answer, false, card), card);
    card->column()->addLayout(headerRow(glyph, new Overline(QStringLiteral("Needs you"), Palette::gold, card)));
    auto *line = new PaneText(message(session), Typography::body, Palette::ink, card);
    line->setObjectName(QStringLiteral("fallbackMessage"));
    card->column()->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new CapsuleButton(QStringLiteral("Cancel"), {CapsuleButtonStyle::Kind::secondary, false}, card);
    m_continue = new CapsuleButton(QStringLiteral("Continue"), {CapsuleButtonStyle::Kind::primary, false}, card);
    // This card does not know the choices on offer, so it sends bare keys: Escape for Cancel here,
    // Enter for Continue below.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT keyChosen(KeyName::escape); });
    connect(m_continue, &QPushButton::clicked, this, [this] { Q_EMIT keyChosen(KeyName::enter); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_continue);
    card->column()->addLayout(buttons);
}

// ---- PaneReceipt ---------------------------------------------------------------------------------

QString PaneReceipt::text(const PromptReceipt &r)
{
    // A receipt for something settled elsewhere does not show its own text. Its symbol picks one
    // of two fixed sentences: "clock" means too late, anything else answered elsewhere.
    if (r.tone != PromptReceipt::Tone::elsewhere)
        return r.text;
    return r.symbol == QLatin1String("clock") ? QStringLiteral("Too late for this card") : QStringLiteral("Answered elsewhere");
}

ThemedColor PaneReceipt::iconColor(PromptReceipt::Tone tone)
{
    switch (tone) {
    case PromptReceipt::Tone::went: return Palette::green;
    case PromptReceipt::Tone::stopped: return Palette::red;
    case PromptReceipt::Tone::elsewhere: break;
    }
    return Palette::inkSecondary;
}

PaneReceipt::PaneReceipt(PromptReceipt receipt, QWidget *parent) : QWidget(parent), m_receipt(std::move(receipt))
{
    tagComponent(this, QStringLiteral("PaneReceipt"));
    setObjectName(QStringLiteral("PaneReceipt"));
    setMinimumHeight(30);
    // Maximum lets the capsule be no wider than its content asks for, so it does not stretch
    // across the pane.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    // The circle is a filler: setReceipt at the end of the constructor sets the real icon.
    m_icon = new IconImage(Iconoir::circle, 13, this);
    m_label = new PaneLabel({}, Typography::captionStrong, Palette::ink, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_timer.setSingleShot(true);
    m_timer.setInterval(lifetimeMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(); });
    // The id equals the stored one here, but the timer is not running yet, and that alone counts
    // as a change and starts it.
    setReceipt(m_receipt);
}

PaneReceipt::~PaneReceipt()
{
    // Going away early still ends the receipt, so it does not come back with the pane.
    if (m_pending)
        Q_EMIT ended();
}

// Shows another receipt, or the same one with new words. A receipt with the same id, while its
// timer runs, updates text and icon but gets no extra time; a new id, or a timer that has stopped,
// starts the full time again.
void PaneReceipt::setReceipt(PromptReceipt receipt)
{
    const bool changed = receipt.id != m_receipt.id || !m_timer.isActive();
    // The earlier receipt's timer ends as if it ran out; the pane's id check keeps a newer
    // receipt from being removed by it.
    if (changed && m_pending && receipt.id != m_receipt.id)
        Q_EMIT ended();
    // Replaced only after ended was emitted, so during that signal m_receipt is still the earlier
    // one.
    m_receipt = std::move(receipt);
    m_icon->setIcon(m_receipt.tone == PromptReceipt::Tone::elsewhere ? Iconoir::gitFork : icons::fromSymbol(m_receipt.symbol));
    m_icon->setColor(iconColor(m_receipt.tone));
    m_label->setText(text(m_receipt));
    setAccessibleName(text(m_receipt));
    if (changed)
        restart();
}

void PaneReceipt::restart()
{
    m_pending = true;
    m_timer.start();
}

void PaneReceipt::finish()
{
    // Cleared before the signal: if the receiver removes this widget in answer, the destructor
    // finds nothing pending and does not emit ended again.
    m_pending = false;
    Q_EMIT ended();
}

void PaneReceipt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-point line is drawn centred on its path. Moved in by half a point, a 100-point-wide
    // capsule has its path from 0.5 to 99.5 and its line from 0 to 100, so the edge is not cut
    // off.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = CapsuleButtonStyle::capsule(frame);
    // The colours are read at each paint, so a repaint after a theme switch picks up the new ones.
    p.fillPath(path, Palette::raised.current());
    p.setPen(QPen(Palette::lineStrong.current(), 1));
    p.drawPath(path);
}

} // namespace quorvel
