/*
 * Turns presses on a small round button into dictation gestures and draws the feedback for a
 * dictation under way. A press starts a timer: if the timer fires first, the press becomes a hold
 * that lasts until release, while an earlier release inside the button counts as a click. The
 * dictation reports back through its signals, on which the button and the strip read its mode and
 * session id again. The moving parts are computed from the wall clock inside the paint handlers,
 * which ask for the next frame themselves, so no animation state is stored.
 */
#include "Features/Voice/Views/PaneMicButton.h"

#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvel::views {

namespace {

// Seconds since 2001-01-01 00:00:00 UTC, the wave's time base.
double waveTime()
{
    // Milliseconds since 1970 become seconds, and 978307200 is the Unix time of 2001-01-01. The
    // shapes depend on this time alone, so a skipped frame does not slow the movement.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

} // namespace

QString listeningLine(MicGestureState::Mode mode)
{
    // Idle also gets the click wording, so the caller decides first whether the field is listening
    // at all.
    return mode == MicGestureState::Mode::holding ? u"Listening \u00B7 release to stop"_s : u"Listening \u00B7 click mic to stop"_s;
}

// ---- the button --------------------------------------------------------------------------------

PaneMicButton::PaneMicButton(Dictation *dictation, QString sessionId, QWidget *parent)
    : QAbstractButton(parent), m_dictation(dictation), m_sessionId(std::move(sessionId))
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(u"mic-"_s + m_sessionId);
    // At the end of a composer the pane row cuts, it says when it is out of sight.
    ui::reportOffscreen(this, QAccessible::Button);
    setAccessibleDescription(u"Starts listening. Activate again to stop."_s);
    ui::tagComponent(this, u"PaneMicButton"_s, ui::ComponentTagPlace::onEdge);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // A cancelled press or a destroyed dictation must not start a hold. m_holding is set
        // before the call, so that the release ends the hold instead of counting as a click.
        if (!m_pressed || !m_dictation)
            return;
        m_holding = true;
        m_dictation->holdBegan(m_sessionId);
    });
    // The accessibility action and the keyboard press behave exactly like a click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Mouse clicks do not come through here: the mouse handlers below never call the base
        // class, so it emits no clicked signal for them and one click is not counted twice.
        if (m_dictation)
            m_dictation->click(m_sessionId);
    });
    if (m_dictation) {
        connect(m_dictation, &Dictation::micChanged, this, &PaneMicButton::sync);
        connect(m_dictation, &Dictation::sessionIdChanged, this, &PaneMicButton::sync);
    }
    sync();
}

// True for a hold as well as for hands-free, but only while the dictation's session is this
// button's own. A destroyed dictation reads as null through the QPointer and gives false.
bool PaneMicButton::isActive() const
{
    return m_dictation && m_dictation->mic().mode != MicGestureState::Mode::idle && m_dictation->sessionId() == m_sessionId;
}

bool PaneMicButton::isHandsFree() const
{
    return m_dictation && m_dictation->mic().mode == MicGestureState::Mode::handsFree && m_dictation->sessionId() == m_sessionId;
}

// Repaints even when both texts stay the same: going from idle to holding changes neither of them,
// yet the disc has to appear.
void PaneMicButton::sync()
{
    const bool handsFree = isHandsFree();
    setToolTip(handsFree ? u"Stop listening"_s : u"Dictate: click to talk, or hold"_s);
    setAccessibleName(handsFree ? u"Stop listening"_s : u"Microphone"_s);
    update();
}

void PaneMicButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_holding = false;
    m_pressedAt = event->position().toPoint();
    m_hold.start();
    event->accept();
}

void PaneMicButton::mouseMoveEvent(QMouseEvent *event)
{
    // Travelling too far before the hold counts makes the press nothing at all.
    if (m_pressed && !m_holding && (event->position().toPoint() - m_pressedAt).manhattanLength() > kHoldTravel) {
        // The distance is |dx| + |dy|: 6 and 4 make 10 and the press lives on, 6 and 5 make 11 and
        // cancel it. With m_pressed cleared, the release returns early without a click.
        m_pressed = false;
        m_hold.stop();
    }
    event->accept();
}

void PaneMicButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool wasPressed = std::exchange(m_pressed, false);
    // Stopped before the early return, so the timer cannot fire once the button is up.
    m_hold.stop();
    if (!m_dictation || !wasPressed)
        return;
    // A hold ends wherever the pointer is released, because the microphone is open by then. A
    // short press counts only when released inside the button.
    if (std::exchange(m_holding, false))
        m_dictation->holdEnded(m_sessionId);
    else if (rect().contains(event->position().toPoint()))
        m_dictation->click(m_sessionId);
    event->accept();
}

void PaneMicButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, kSide - 1.0, kSide - 1.0);
    const QPointF centre = box.center();
    const bool active = isActive();
    const bool handsFree = isHandsFree();
    if (handsFree) {
        // Eases out over 1.4 s, growing out of the button and fading, again and again.
        const double phase = std::fmod(waveTime(), 1.4) / 1.4;
        // Fast at first, then slower: phase 0.5 gives 1 - 0.25 = 0.75, which leaves the ring an
        // alpha of 0.8 * 0.25 = 0.2.
        const double eased = 1 - (1 - phase) * (1 - phase);
        const double scale = 1.0 + 0.8 * eased;
        QColor ring = ui::Palette::gold.color();
        ring.setAlphaF(0.8 * (1 - eased));
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        const double r = (kSide / 2.0 - 1) * std::min(scale, 1.0);
        p.drawEllipse(centre, r, r);
        ui::AnimationTick::requestFrame(this);
    }
    if (active) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Palette::gold.color());
        // The radius is 13.5 for a hold and 11.5 for hands-free, where the smaller disc leaves
        // room for the ring.
        p.drawEllipse(centre, kSide / 2.0 - (handsFree ? 2.5 : 0.5), kSide / 2.0 - (handsFree ? 2.5 : 0.5));
    }
    if (handsFree) {
        QPainterPath stop;
        stop.addRoundedRect(QRectF(centre.x() - 5, centre.y() - 5, 10, 10), 3, 3);
        p.fillPath(stop, ui::Palette::nearBlack.color());
        return;
    }
    const QColor glyph = active ? ui::Palette::nearBlack.color() : ui::Palette::inkMuted.current();
    ui::icons::paint(p, ui::Iconoir::microphone, QRectF(centre.x() - 7.5, centre.y() - 7.5, 15, 15), glyph,
        ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

// ---- the wave ----------------------------------------------------------------------------------

ListeningWave::ListeningWave(QString label, int height, QWidget *parent) : QWidget(parent), m_height(height)
{
    setAccessibleName(label);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::tagComponent(this, u"ListeningWave"_s, ui::ComponentTagPlace::inside);
}

void ListeningWave::setLabel(const QString &label)
{
    setAccessibleName(label);
}

std::vector<QRectF> ListeningWave::bars(qreal width, qreal height, double t)
{
    // Bars are 3 wide with gaps of 3, and the last needs no gap, hence the + 3. A width of 120
    // gives 20 bars that take 117, so x0 is 1.5; a width of 0 still gives one bar.
    const int n = std::max(1, int((width + 3) / 6));
    const qreal x0 = (width - (6.0 * n - 3)) * 0.5;
    std::vector<QRectF> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The two sines span -1.7 to 1.7, so v runs from 0 to 1. The next line maps that to 0.18
        // to 1, and no bar vanishes at its lowest point.
        const double v = (std::sin(0.35 * i - 5 * t) + 0.7 * std::sin(3.1 * t + 0.13 * i) + 1.7) / 3.4;
        const double share = v <= 0 ? 0.18 : std::min(v, 1.0) * 0.82 + 0.18;
        const qreal h = height * share;
        out.emplace_back(x0 + 6.0 * i, (height - h) * 0.5, 3.0, h);
    }
    return out;
}

void ListeningWave::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Palette::gold.color());
    for (const QRectF &bar : bars(width(), height(), waveTime()))
        p.drawRoundedRect(bar, 1.5, 1.5);
    ui::AnimationTick::requestFrame(this);
}

// ---- the strip ---------------------------------------------------------------------------------

PaneListening::PaneListening(QString label, QString transcript, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_transcript(std::move(transcript))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::tagComponent(this, u"PaneListening"_s, ui::ComponentTagPlace::above);
    setAccessibleName(m_label + u' ' + shownWords());
}

void PaneListening::follow(Dictation *dictation, const QString &fieldId)
{
    // Drops the connections of an earlier call first, or the strip would go on answering to the
    // field it followed before.
    for (const auto &c : std::exchange(m_following, {}))
        disconnect(c);
    const QPointer<Dictation> d(dictation);
    const auto sync = [this, d, fieldId] {
        // Another field's session, or a dictation that is gone, hides the strip; the label and
        // words it last had stay stored.
        const bool mine = d && d->sessionId() == fieldId;
        if (mine) {
            setLabel(listeningLine(d->mic().mode));
            setTranscript(d->liveTranscript());
        }
        setVisible(mine);
    };
    if (dictation)
        for (auto signal : {&Dictation::sessionIdChanged, &Dictation::micChanged, &Dictation::liveTranscriptChanged})
            m_following << connect(dictation, signal, this, sync);
    // Takes the present state at once, because the signals tell only of later changes.
    sync();
}

void PaneListening::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(m_label + u' ' + shownWords());
    update();
}

void PaneListening::setTranscript(const QString &transcript)
{
    m_transcript = transcript;
    setAccessibleName(m_label + u' ' + shownWords());
    updateGeometry();
    update();
}

QSize PaneListening::sizeHint() const
{
    const QFontMetrics words(font());
    // The height holds the paddings, an allowance for the label line and its gap, and three lines
    // of words: a line spacing of 16 gives 40 + 48 = 88. It does not depend on the transcript, so
    // the strip keeps its size as words arrive.
    return {320, 12 + 12 + 14 + 2 + 3 * words.lineSpacing()};
}

QString PaneListening::shownWords() const
{
    if (m_transcript.isEmpty())
        return u"\u2026"_s;
    // The newest words stay in view: the head goes when three lines cannot hold it all.
    const QFontMetrics m(font());
    // Takes off what paintEvent uses beside the text: two margins of 16, five bars of 3, four gaps
    // of 3 and 12 before the words, 71 in all. A width of 320 leaves 249 a line and a limit of
    // 747.
    const int lineWidth = std::max(40, width() - 16 - 16 - 3 * 5 - 4 * 3 - 12);
    const int limit = lineWidth * 3;
    if (m.horizontalAdvance(m_transcript) <= limit)
        return m_transcript;
    return m.elidedText(m_transcript, Qt::ElideLeft, limit);
}

void PaneListening::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ui::Palette::gold.color(), 1));
    p.setBrush(ui::Palette::raised.current());
    p.drawRoundedRect(frame, 22, 22);
    // Five bars rising and falling, each 0.12 s after its left neighbour.
    const double t = waveTime();
    const qreal barHeight = 22;
    const qreal top = (height() - barHeight) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Palette::gold.color());
    for (int i = 0; i < 5; ++i) {
        // At t = 0.35 the first bar has phase 0.5 and s 0.5, which the cosine eases to 0.5, so its
        // height is 22 * 0.65 = 14.3. Heights run from 6.6 to 22.
        const double phase = std::fmod(t - 0.12 * i, 1.4) / 0.7; // 0..2: up, then down
        const double s = phase < 1 ? phase : 2 - phase;
        const double eased = 0.5 - 0.5 * std::cos(M_PI * std::clamp(s, 0.0, 1.0));
        const qreal h = barHeight * (0.3 + 0.7 * eased);
        p.drawRoundedRect(QRectF(16 + 6.0 * i, top + (barHeight - h) / 2, 3, h), 1.5, 1.5);
    }
    const qreal textLeft = 16 + 27 + 12;
    const QRectF textBox(textLeft, 12, width() - textLeft - 16, height() - 24);
    QFont overline = font();
    overline.setPointSizeF(9);
    overline.setCapitalization(QFont::AllUppercase);
    p.setFont(overline);
    p.setPen(ui::Palette::inkMuted.current());
    // The label is cut with the metrics of the overline font it is drawn in; the widget's own font
    // would give another width.
    const QFontMetrics om(overline);
    p.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), om.height()), Qt::AlignLeft | Qt::AlignVCenter,
        om.elidedText(m_label, Qt::ElideRight, int(textBox.width())));
    p.setFont(font());
    p.setPen(m_transcript.isEmpty() ? ui::Palette::inkFaint.current() : ui::Palette::ink.current());
    p.drawText(QRectF(textBox.left(), textBox.top() + om.height() + 2, textBox.width(), textBox.height() - om.height() - 2),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shownWords());
    ui::AnimationTick::requestFrame(this);
}

} // namespace quorvel::views
