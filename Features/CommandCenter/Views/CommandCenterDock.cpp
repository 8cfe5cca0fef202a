/*
 * Draws the sidebar's talk control and keeps it in step with the controller. Controller signals
 * and clicks lead to refresh, which reads the phase anew, fills the words through the static
 * title, subtitle and preview, and starts the coming in or the leaving when the talk goes live or
 * ends. The contents sit in a body widget that is placed by hand and not by a layout, so the dock
 * keeps its full place while placeBody slides and fades the body inside it. For the same reason
 * the size queries are handed on to the body.
 */
#include "Features/CommandCenter/Views/CommandCenterDock.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMenu.h"
#include "Features/CommandCenter/Views/CommandCenterMuteButton.h"
#include "Features/CommandCenter/Views/CommandCenterRows.h"
#include "Features/Voice/Model/VoiceConversation.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// Plain text is forced because transcript lines and failure messages pass through here: one that
// holds HTML is shown as written instead of being rendered.
QLabel *caption(const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFont(font.font());
    l->setTextFormat(Qt::PlainText);
    ui::setThemedColor(l, QPalette::WindowText, color);
    return l;
}

// The dock's face: drawn and laid out here so that it can move inside the dock's place.
class DockBody : public QWidget {
public:
    DockBody(std::function<void(QPainter &, const QRect &)> paint, QWidget *parent) : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_paint(p, rect());
    }

private:
    std::function<void(QPainter &, const QRect &)> m_paint;
};

// A mask from clear at the top to opaque at 0.45 of the height: a long line's first lines
// fade out.
class TopFadeMask : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    // Works on a copy of the rendered preview and scales its alpha by a gradient. At the preview's
    // full height of 48 the ramp ends at 48 × 0.45 = 21.6: text above that fades, text below it
    // stays solid.
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        // The mask needs an alpha channel to write into, whatever format the pixmap came in.
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const qreal dpr = image.devicePixelRatio();
        {
            QPainter p(&image);
            // DestinationIn keeps the picture's own colours and multiplies them by the gradient's
            // alpha, so the black of the stops never shows.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // The image carries its pixel ratio, so the painter works in logical units: 96 pixels
            // at a ratio of 2 give a height of 48.
            const qreal h = image.height() / dpr;
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, QColor(0, 0, 0, 0));
            g.setColorAt(0.45, QColor(0, 0, 0, 255));
            g.setColorAt(1, QColor(0, 0, 0, 255));
            p.fillRect(QRectF(0, 0, image.width() / dpr, h), g);
        }
        painter->drawImage(offset, image);
    }
};

} // namespace

// Muting changes the word for listening only: a muted dock in the speaking phase still reads
// "Speaking".
QString CommandCenterDock::title(const VoicePhase &phase, bool muted)
{
    using K = VoicePhaseKind;
    switch (phase.kind) {
    case K::ready: return u"Talk it through"_s;
    case K::connecting: return u"Connecting"_s;
    case K::listening: return muted ? u"Active, but muted"_s : u"Listening"_s;
    case K::thinking: return u"Thinking"_s;
    case K::speaking: return u"Speaking"_s;
    case K::paused: return u"Paused"_s;
    case K::failed: return failureHeading(phase);
    }
    return {};
}

QString CommandCenterDock::subtitle(const VoicePhase &phase, bool hasKey, double dollars, const std::optional<QString> &pauseNote)
{
    using K = VoicePhaseKind;
    switch (phase.kind) {
    case K::ready: return hasKey ? u"Click the circle to start"_s : u"Add an API key to start"_s;
    case K::failed: return u"Click the circle to try again"_s;
    case K::paused:
        if (pauseNote)
            return *pauseNote;
        // A pause without a note falls through to the cost, which connecting, listening, thinking
        // and speaking show too.
        break;
    default: break;
    }
    return VoiceConversation::costText(dollars);
}

// A failure's message wins over the transcript. Otherwise the walk goes back from the last entry
// and skips other kinds and empty texts, so the closing hint appears only when no usable line is
// left.
CommandCenterDock::Preview CommandCenterDock::preview(const VoicePhase &phase, const VoiceTranscript &transcript, const QDateTime &now,
                                                      const std::optional<VoiceSpeaking> &speaking)
{
    if (phase.kind == VoicePhaseKind::failed)
        return {phase.message, std::nullopt};
    const auto today = transcript.entries(now);
    for (auto e = today.rbegin(); e != today.rend(); ++e) {
        if ((e->kind != VoiceEntry::Kind::you && e->kind != VoiceEntry::Kind::it) || e->text.isEmpty())
            continue;
        if (e->kind == VoiceEntry::Kind::you)
            return {e->text, std::nullopt};
        // The live share counts only for the entry being spoken, matched by its id. Any other line
        // uses its stored share, and one without a stored share counts as fully heard, 1.
        const double share = speaking && speaking->item == e->id ? speaking->share : e->heard.value_or(1);
        return {e->text, share};
    }
    return {u"Ask what your sessions are doing, or tell one what to do."_s, std::nullopt};
}

// The order of the members in the class matters here: the context is moved in first, the clock is
// taken from its controller, and only then can the presence track bind to that clock.
CommandCenterDock::CommandCenterDock(Context context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)),
      m_clock(motionClockOf(m_context.controller))
{
    setObjectName(u"talk-dock"_s);
    ui::tagComponent(this, u"CommandCenterDock"_s);
    setCursor(Qt::PointingHandCursor);
    m_body = new DockBody([this](QPainter &p, const QRect &r) { paintFace(p, r); }, this);
    m_body->setObjectName(u"talk-dock-body"_s);
    // The body is placed by hand: its changes of size reach the dock's place through here.
    m_body->installEventFilter(this);
    m_frames = new MotionFrames([this] { return advanceMotion(); }, this);
    auto *outer = new QVBoxLayout(m_body);
    // 6 points around the rounded area, 10 by 8 inside it.
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(4);
    m_preview = new QWidget(m_body);
    m_preview->setObjectName(u"talk-dock-preview"_s);
    // The cap keeps a long line from growing the dock; the mask set below softens the top of what
    // is shown.
    m_preview->setMaximumHeight(48);
    m_previewLayout = new QVBoxLayout(m_preview);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_previewLayout->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    m_preview->setGraphicsEffect(new TopFadeMask(m_preview));
    outer->addWidget(m_preview);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    CommandCenterController *c = m_context.controller;
    auto *circle = new CommandCenterButton(c, m_context.openSettings, 52, m_body);
    // The dock takes the click: the circle only shows the phase here.
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    circle->setFocusPolicy(Qt::NoFocus);
    row->addWidget(circle);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    m_title = caption(T::captionStrong, P::ink, m_body);
    m_title->setObjectName(u"talk-dock-title"_s);
    m_subtitle = caption(T::caption, P::inkMuted, m_body);
    m_subtitle->setObjectName(u"talk-dock-subtitle"_s);
    m_subtitle->setWordWrap(true);
    words->addWidget(m_title);
    words->addWidget(m_subtitle);
    row->addLayout(words, 1);
    row->addWidget(new CommandCenterMuteButton(c, 32, false, m_body));
    CommandCenterMenu::Actions actions {m_context.showsCommandCenter, m_context.setShowsCommandCenter, m_context.openSettings, m_context.now};
    row->addWidget(new CommandCenterMenu(c, std::move(actions), m_body));
    outer->addLayout(row);
    ui::Hairline::overEdge(m_body, Qt::TopEdge);
    // The list holds member pointers of one type, so a signal with a different signature needs a
    // connect of its own.
    if (c)
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::mutedChanged,
                            &CommandCenterController::hasKeyChanged, &CommandCenterController::conversationDollarsChanged,
                            &CommandCenterController::pauseNoteChanged, &CommandCenterController::transcriptChanged,
                            &CommandCenterController::speakingChanged})
            connect(c, signal, this, &CommandCenterDock::refresh);
    // Shown only while a talk is live.
    hide();
    // This comes last because refresh uses the labels, the preview layout and the frame timer made
    // above. It undoes the hide when a talk is already live.
    refresh();
}

QString CommandCenterDock::titleText() const
{
    return m_title->text();
}

QString CommandCenterDock::subtitleText() const
{
    return m_subtitle->text();
}

void CommandCenterDock::refresh()
{
    CommandCenterController *c = m_context.controller;
    const bool live = c && c->phase().isLive();
    // Visibility and motion change only when the live state flips. Other signals during a talk
    // just renew the words, so they don't start the entrance again.
    if (live != m_live) {
        m_live = live;
        // The first refresh comes from the constructor, before m_placed is set, so a dock built in
        // the middle of a talk stands in place at once.
        const bool animated = !ui::EffectiveAppearance::reducesMotion() && m_placed;
        if (live) {
            // In from the bottom edge, fading in, in the place it takes at once.
            m_presence.restart(0, 1, animated);
            setVisible(true);
            m_frames->start();
        } else {
            // The ghost has to be made before the dock is hidden: it takes a picture of the
            // visible dock, and leave returns nullptr for a view that is not visible.
            m_leaving = MotionGhost::leave(this, m_clock, ui::Motion::standard, MotionGhost::Leave::moveDown);
            setVisible(false);
        }
        // Puts the body at its starting offset right away instead of waiting for the first timer
        // tick, which would let it show in place for a moment.
        placeBody();
    }
    m_placed = true;
    if (!c)
        return;
    m_title->setText(title(c->phase(), c->isMuted()));
    m_subtitle->setText(subtitle(c->phase(), c->hasKey(), c->conversationDollars(), c->pauseNote()));
    const bool shows = m_context.showsCommandCenter();
    setAccessibleName(u"Command Center, "_s
                      + (c->phase().kind == VoicePhaseKind::ready ? title(c->phase(), false) : CommandCenterTypedWords::status(c->phase(), c->isMuted())));
    setAccessibleDescription(shows ? u"Close Command Center"_s : u"Open Command Center"_s);
    // While the page is shown the preview is neither visible nor rebuilt; the stored key lets the
    // next refresh after closing tell whether its line is out of date.
    m_preview->setVisible(!shows);
    if (!shows) {
        const Preview p = preview(c->phase(), c->transcript(), m_context.now(), c->speaking());
        // The share is part of the key, so a spoken line is rebuilt as its heard part grows. A
        // line without a share ends in the bare separator and differs from the same text with
        // share 1. The separator also makes the first key differ from the empty stored one.
        const QString key = p.text + u'\x1f' + (p.share ? QString::number(*p.share) : QString());
        if (key != m_previewKey) {
            m_previewKey = key;
            // A layout item does not own its widget, so both are deleted, the widget first while
            // the item can still name it.
            while (QLayoutItem *item = m_previewLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            QWidget *view = nullptr;
            if (p.share) {
                view = makeCommandCenterHeardText(p.text, *p.share, m_preview);
                view->setFont(T::caption.font());
            } else {
                auto *l = caption(T::caption, P::inkMuted, m_preview);
                l->setWordWrap(true);
                l->setText(p.text);
                view = l;
            }
            view->setObjectName(u"talk-dock-line"_s);
            m_preview->setAccessibleName(p.text);
            m_previewLayout->addWidget(view);
        }
    }
    m_body->update();
}

void CommandCenterDock::paintFace(QPainter &p, const QRect &r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(r, ui::ThemedColor(P::surface).current());
    const bool shows = m_context.showsCommandCenter();
    // The open page gets the full line colour and a mere hover 8% of its alpha: an opaque colour
    // is drawn at 0.08.
    if (shows || m_hovered) {
        QColor fill = ui::ThemedColor(P::line).current();
        if (!shows)
            fill.setAlphaF(fill.alphaF() * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(r).adjusted(6, 6, -6, -6), 12, 12);
    }
}

QSize CommandCenterDock::sizeHint() const
{
    return m_body->sizeHint();
}

QSize CommandCenterDock::minimumSizeHint() const
{
    return m_body->minimumSizeHint();
}

// The subtitle and the preview wrap, so the height the dock needs depends on the width the sidebar
// gives it.
bool CommandCenterDock::hasHeightForWidth() const
{
    return m_body->hasHeightForWidth();
}

int CommandCenterDock::heightForWidth(int width) const
{
    return m_body->heightForWidth(width);
}

bool CommandCenterDock::eventFilter(QObject *watched, QEvent *event)
{
    // The dock has no layout that would pass the body's new size needs upwards, so updateGeometry
    // tells the parent's layout. The event is not swallowed: the body's own layout still has to
    // handle it.
    if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeBody();
    }
    return QWidget::eventFilter(watched, event);
}

void CommandCenterDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The body's offset is a share of the dock's height, so a new size means a new position even
    // in the middle of the motion.
    placeBody();
}

double CommandCenterDock::presence() const
{
    return m_presence.value();
}

QPoint CommandCenterDock::bodyOffset() const
{
    return m_body->pos();
}

bool CommandCenterDock::advanceMotion()
{
    placeBody();
    return m_presence.isMoving();
}

void CommandCenterDock::placeBody()
{
    // The clamp keeps a curve that overshoots from lifting the body above its place. With a height
    // of 80 and a presence of 0.25 the body sits 60 down, and the dock's edge cuts off the rest.
    const double p = std::clamp(presence(), 0.0, 1.0);
    m_body->setGeometry(0, int(std::lround((1 - p) * height())), width(), height());
    // Once the track rests the effect is removed altogether, so the body is painted directly
    // again.
    setFade(m_body, m_presence.isMoving() ? std::optional<double>(p) : std::nullopt);}

void CommandCenterDock::mouseReleaseEvent(QMouseEvent *event)
{
    // The same inset of 6 as the painted highlight: a release in the outer band does nothing.
    if (event->button() == Qt::LeftButton && rect().adjusted(6, 6, -6, -6).contains(event->position().toPoint())) {
        m_context.setShowsCommandCenter(!m_context.showsCommandCenter());
        // The connected signals all come from the controller, so the dock reads the page flag
        // again itself after changing it.
        refresh();
    }
}

void CommandCenterDock::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_body->update();
    QWidget::enterEvent(event);
}

void CommandCenterDock::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_body->update();
    QWidget::leaveEvent(event);
}

} // namespace quorvel
