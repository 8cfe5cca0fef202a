/*
 * Shows one of two forms: a plain button while the phase is ready or there is no controller,
 * otherwise a state circle beside a two-line caption. refresh() writes all the words, tones and
 * tips and picks the form; the controller's signals, a change of appearance and a click on the
 * caption all lead to it. When the form changes it restarts a fade, which advanceMotion() applies
 * frame by frame. The size hints and resizeEvent() decide together whether the ready button has
 * room for its words or shrinks to its icon.
 */
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMenu.h"
#include "Features/Voice/Model/VoiceConversation.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// The widest a line of the caption beside the circle is laid out, and the least the caption keeps.
constexpr int kCaptionLineWidth = 220;
constexpr int kCaptionLeast = 80;
// The heading (a word or two: "Listening", "No microphone") stays whole up to this width; the
// line under it gives way first.
constexpr int kCaptionHeadingMost = 140;

// The small state circle as a round button of its own.
class StateCircleButton : public QAbstractButton {
public:
    StateCircleButton(CommandCenterController *controller, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(u"talk-toolbar-talk"_s);
        ui::tagComponent(this, u"CommandCenterStateCircle"_s);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        auto *l = new QHBoxLayout(this);
        // 4 points on the leading side.
        l->setContentsMargins(4, 0, 0, 0);
        // The inner button only draws the circle. It lets the mouse through, so presses reach this
        // outer button and its clicked signal.
        auto *circle = new CommandCenterButton(controller, nullptr, 22, this);
        circle->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(circle);
    }

protected:
    // QAbstractButton leaves painting to its subclasses; here the child paints, so nothing is
    // drawn.
    void paintEvent(QPaintEvent *) override {}
    // Only the circle takes clicks: its radius is 11, half of the 22 given to the inner button,
    // and its centre lies at x = 15 after the margin of 4. With a height of 22, (15, 0) is a hit
    // at 0 + 121 <= 121, and (4, 0) a miss at 121 + 121 = 242. Margin, size and these numbers must
    // change together.
    bool hitButton(const QPoint &pos) const override
    {
        const QPointF d = QPointF(pos) - QPointF(4 + 11, height() / 2.0);
        return d.x() * d.x() + d.y() * d.y() <= 11 * 11;
    }
};

// The two-line caption, in a capsule while the page is shown.
class CaptionButton : public QAbstractButton {
public:
    CaptionButton(std::function<bool()> shows, QWidget *parent) : QAbstractButton(parent), m_shows(std::move(shows))
    {
        setObjectName(u"talk-toolbar-caption"_s);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Asked at each paint rather than stored, so a repaint is needed whenever the answer
        // changes; refresh() requests it.
        if (!m_shows())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::ThemedColor(P::line).current());
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    // Clicks follow the capsule's outline even while it is not painted, so the corners outside the
    // rounding do nothing.
    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        return capsule.contains(pos);
    }

private:
    std::function<bool()> m_shows;
};

// One line of the caption: it ends in an ellipsis where the row is short of room, and never
// grows past a width of its own, so that a long cause never takes the row from the group's name.
ui::ElidedLabel *line(const ui::FontSpec &font, QWidget *parent)
{
    auto *l = new ui::ElidedLabel(QString(), parent);
    l->setFont(font.font());
    l->setElideMode(Qt::ElideRight);
    l->setMaximumWidth(kCaptionLineWidth);
    return l;
}

// Inside a button a label draws with the button's text role, so both roles carry the tone.
void tone(QWidget *label, const ui::ThemedColor &color)
{
    ui::setThemedColors(label, {{QPalette::WindowText, color}, {QPalette::ButtonText, color}});
}

} // namespace

// Shared by the ready button and the circle. A live phase is ended, and every other phase goes to
// startOrSetUp() along with the way to the settings. Without a controller nothing happens.
void CommandCenterToolbarButton::toggleTalk(CommandCenterController *controller, const std::function<void()> &openSettings)
{
    if (!controller)
        return;
    if (controller->phase().isLive())
        controller->end();
    else
        CommandCenterButton::startOrSetUp(controller, openSettings);
}

// A failure shows how to retry and a pause shows its note if it has one. Everything else,
// including a pause without a note, shows the conversation's cost. Without a controller the line
// is empty.
QString CommandCenterToolbarButton::captionSubtitle(CommandCenterController *c)
{
    if (!c)
        return {};
    switch (c->phase().kind) {
    case VoicePhaseKind::failed: return u"Click the circle to try again"_s;
    case VoicePhaseKind::paused:
        if (c->pauseNote())
            return *c->pauseNote();
        break;
    default: break;
    }
    return VoiceConversation::costText(c->conversationDollars());
}

// The clock takes the controller from m_context because context has already been moved from, so
// m_context has to be initialised first.
CommandCenterToolbarButton::CommandCenterToolbarButton(Context context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)),
      m_clock(motionClockOf(m_context.controller))
{
    setObjectName(u"talk-toolbar"_s);
    ui::tagComponent(this, u"CommandCenterToolbarButton"_s);
    CommandCenterController *c = m_context.controller;
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_ready = new QToolButton(this);
    m_ready->setObjectName(u"talk-toolbar-ready"_s);
    m_ready->setText(u"Talk it through"_s);
    m_ready->setIcon(ui::icons::icon(ui::Iconoir::voice, int(ui::icons::sideForFont(m_ready->font()))));
    m_ready->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_ready->setAutoRaise(true);
    connect(m_ready, &QToolButton::clicked, this, [this] { toggleTalk(m_context.controller, m_context.openSettings); });
    outer->addWidget(m_ready);

    m_live = new QWidget(this);
    auto *row = new QHBoxLayout(m_live);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_talk = new StateCircleButton(c, m_live);
    connect(m_talk, &QAbstractButton::clicked, this, [this] { toggleTalk(m_context.controller, m_context.openSettings); });
    row->addWidget(m_talk, 0, Qt::AlignVCenter);
    m_caption = new CaptionButton(m_context.showsCommandCenter, m_live);
    auto *words = new QVBoxLayout(m_caption);
    words->setContentsMargins(6, 2, 10, 2);
    words->setSpacing(0);
    m_title = line(T::captionStrong, m_caption);
    m_title->setObjectName(u"talk-toolbar-title"_s);
    m_subtitle = line(T::caption, m_caption);
    m_subtitle->setObjectName(u"talk-toolbar-subtitle"_s);
    words->addWidget(m_title);
    words->addWidget(m_subtitle);
    // The words let the mouse through; otherwise a press on them would not reach the caption
    // button around them.
    for (ui::ElidedLabel *l : {m_title, m_subtitle})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A click has already flipped the button's own checked state. What counts is the context's
    // answer, so that is inverted and refresh() sets the checked state from it again.
    connect(m_caption, &QAbstractButton::clicked, this, [this] {
        m_context.setShowsCommandCenter(!m_context.showsCommandCenter());
        refresh();
    });
    row->addWidget(m_caption, 0, Qt::AlignVCenter);
    outer->addWidget(m_live);
    // The caption keeps a few words of each line where the row is short of room.
    m_caption->setMinimumWidth(kCaptionLeast);

    // The context menu holds the command center menu's entries.
    CommandCenterMenu::Actions actions {m_context.showsCommandCenter, m_context.setShowsCommandCenter, m_context.openSettings,
                                        m_context.now ? m_context.now : [] { return QDateTime::currentDateTime(); }};
    // Kept hidden for the whole life of the toolbar button: it serves only as the source from
    // which fillMenu() takes entries.
    m_menu = new CommandCenterMenu(c, std::move(actions), this);
    m_menu->hide();

    // The callback reports whether the form is still moving.
    m_frames = new MotionFrames([this] { return advanceMotion(); }, this);
    if (c)
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::mutedChanged,
                            &CommandCenterController::hasKeyChanged, &CommandCenterController::conversationDollarsChanged,
                            &CommandCenterController::pauseNoteChanged})
            connect(c, signal, this, &CommandCenterToolbarButton::refresh);
    // The words carry their tones in their palettes, taken again in the other appearance.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &CommandCenterToolbarButton::refresh);
    // Comes last because it writes to both forms and may start m_frames, so all of them must
    // exist.
    refresh();
}

// Decides the form for refresh(), the motion and the size hints alike, so they cannot disagree
// about which one is current.
bool CommandCenterToolbarButton::showsReadyForm() const
{
    CommandCenterController *c = m_context.controller;
    return !c || c->phase().kind == VoicePhaseKind::ready;
}

void CommandCenterToolbarButton::refresh()
{
    CommandCenterController *c = m_context.controller;
    const bool ready = showsReadyForm();
    const bool hasKey = c && c->hasKey();
    const QString readyWords = hasKey ? u"Start talking"_s : u"Set up voice"_s;
    m_ready->setToolTip(ui::plainTip(readyWords));
    m_ready->setAccessibleName(readyWords);
    const bool failed = c && c->phase().kind == VoicePhaseKind::failed;
    const QString talkWords = failed ? u"Try again"_s : u"Stop talking"_s;
    m_talk->setToolTip(ui::plainTip(talkWords));
    m_talk->setAccessibleName(talkWords);
    // Without a controller a default phase stands in, so the status words below need no null test.
    const VoicePhase phase = c ? c->phase() : VoicePhase();
    m_talk->setAccessibleDescription(CommandCenterTypedWords::status(phase, false));
    const bool shows = m_context.showsCommandCenter();
    m_title->setText(CommandCenterTypedWords::status(phase, c && c->isMuted()));
    // The width of the heading, rounded up, plus the caption's side margins of 6 and 10. A text of
    // 99.3 gives 100 + 16 = 116, used as it is; one of 50 gives 66 and is raised to 80; one of 130
    // gives 146 and is cut to 140. The explicit minimum also lets the layout squeeze the caption
    // below its size hint, which its Fixed policy alone would forbid.
    const int heading = qCeil(QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text())) + 6 + 10;
    m_caption->setMinimumWidth(std::clamp(heading, kCaptionLeast, kCaptionHeadingMost));
    tone(m_title, P::ink);
    m_subtitle->setText(captionSubtitle(c));
    tone(m_subtitle, shows ? P::inkSecondary : P::inkMuted);
    const QString captionWords = shows ? u"Close Command Center"_s : u"Open Command Center"_s;
    m_caption->setToolTip(ui::plainTip(captionWords));
    m_caption->setAccessibleName(captionWords);
    m_caption->setChecked(shows);
    // Setting an unchanged checked state does not repaint, yet the capsule's colour may have
    // changed with the appearance.
    m_caption->update();

    const int form = ready ? 1 : 0;
    // 1 stands for the ready form and 0 for the live one; a negative m_shownForm means none has
    // been shown yet. The first form therefore appears without a fade, as does any form under
    // reduced motion. Refreshes within the same form leave a running fade alone.
    if (form != m_shownForm) {
        // The new form comes in on the standard spring, fading in.
        m_form.restart(0, 1, m_shownForm >= 0 && !ui::EffectiveAppearance::reducesMotion());
        m_shownForm = form;
        m_ready->setVisible(ready);
        m_live->setVisible(!ready);
        // Applies the starting opacity at once, so the new form is not seen at full strength
        // before the first frame.
        advanceMotion();
        m_frames->start();
    }
}

// The form that is not current never keeps a fade, even if the phase turned back midway. The
// current one carries the spring's value while it moves and loses its fade in the call that finds
// it at rest.
bool CommandCenterToolbarButton::advanceMotion()
{
    QWidget *shown = showsReadyForm() ? static_cast<QWidget *>(m_ready) : m_live;
    QWidget *other = shown == m_ready ? m_live : static_cast<QWidget *>(m_ready);
    setFade(other, std::nullopt);
    const bool moving = m_form.isMoving();
    setFade(shown, moving ? std::optional<double>(m_form.value()) : std::nullopt);
    return moving;
}

// Worked out from font and icon instead of asking the button, whose own hint shrinks once it shows
// only the icon. With an icon 16 wide and words 90 wide the result is 16 + 4 + 90 + 12 = 122.
QSize CommandCenterToolbarButton::readyWithWords() const
{
    const QFontMetrics fm(m_ready->font());
    const QSize icon = m_ready->iconSize();
    // As the style lays a button of an icon beside its words: the icon, a gap, the words, margins.
    return {icon.width() + 4 + fm.horizontalAdvance(m_ready->text()) + 12, std::max(icon.height(), fm.height()) + 6};
}

// The ready form asks for the room of its words even while only the icon shows, so a layout with
// space to spare can bring them back.
QSize CommandCenterToolbarButton::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return showsReadyForm() ? QSize(readyWithWords().width(), std::max(hint.height(), readyWithWords().height())) : hint;
}

// The ready form may shrink to the icon and its margins, 16 + 12 = 28 for an icon 16 wide. Without
// this the words would set the minimum and the icon-only style would never be reached.
QSize CommandCenterToolbarButton::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    return showsReadyForm() ? QSize(m_ready->iconSize().width() + 12, least.height()) : least;
}

void CommandCenterToolbarButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // For a needed width of 122, the words show at 122 and vanish at 121. The threshold does not
    // depend on the current style, so switching cannot make the button flip back and forth.
    const Qt::ToolButtonStyle style = width() >= readyWithWords().width() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    if (m_ready->toolButtonStyle() != style)
        m_ready->setToolButtonStyle(style);
}

void CommandCenterToolbarButton::contextMenuEvent(QContextMenuEvent *event)
{
    // Built anew for each request, so the entries are filled in at the moment of opening; exec()
    // returns once the menu has closed.
    QMenu menu(this);
    fillMenu(&menu);
    menu.exec(event->globalPos());
}

void CommandCenterToolbarButton::fillMenu(QMenu *menu) const
{
    m_menu->fill(menu);
}

} // namespace quorvel
