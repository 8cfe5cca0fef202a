// Of the application it uses: `browsers()`, `canvases()`, `selection()`.

#include "App/CanvasOverlays.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/CanvasController.h"

#include "UI/Controls/PaintedButton.h"

#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"
#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

namespace {

using CanvasAnnotate::Ink;
using ATool = CanvasAnnotate::Tool;

// The switch has no default, so a compiler can warn when a tool is added without an icon. The
// return after it covers a value outside the enum.
ui::Iconoir iconOf(ATool tool)
{
    switch (tool) {
    case ATool::hand: return ui::Iconoir::dragHandGesture;
    case ATool::pen: return ui::Iconoir::designPencil;
    case ATool::note: return ui::Iconoir::notes;
    case ATool::comment: return ui::Iconoir::messageText;
    }
    return ui::Iconoir::dragHandGesture;
}

using ui::PaintedButton;

// Makes a button that keeps no state of its own: `colour` and `chosen` are asked at each paint, so
// whoever changes their answer must also cause a repaint. `chosen` may be left empty for a button
// that is never highlighted, but `colour` must be callable.
PaintedButton *iconButton(QWidget *parent, ui::Iconoir icon, QSize size, std::function<QColor(const PaintedButton *)> colour,
                          std::function<bool(const PaintedButton *)> chosen = {})
{
    auto *b = new PaintedButton(parent);
    b->setFixedSize(size);
    // Reached with Tab, while a click leaves the keyboard with the page.
    b->setFocusPolicy(Qt::TabFocus);
    // The functions are captured by value because the button goes on painting long after this call
    // has returned.
    b->paint = [icon, colour, chosen](QPainter &p, const QRect &r, const PaintedButton *self) {
        if (chosen && chosen(self)) {
            p.setPen(Qt::NoPen);
            p.setBrush(ui::Palette::line.current());
            p.drawRoundedRect(QRectF(r), 8, 8);
        }
        // Puts the 15 by 15 icon on whole pixels. For a 34 by 30 button the integer centre is (16,
        // 14), so the icon starts at (9, 7).
        const QRectF target(r.center().x() - 7.5 + 0.5, r.center().y() - 7.5 + 0.5, 15, 15);
        ui::icons::paint(p, icon, target, self->isEnabled() ? colour(self) : ui::Palette::inkDisabled.current(), ui::icons::strokeWidthForWeight(QFont::DemiBold));
    };
    return b;
}

// The line sits at x 4 of 9 pixels, which leaves four clear on either side. Clicks pass through to
// the bar.
QWidget *separator(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedSize(9, 20);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QWidget(w);
    line->setGeometry(4, 0, 1, 20);
    line->setAutoFillBackground(true);
    ui::setThemedStyleSheet(line, QStringLiteral("background: %1"), {ui::Palette::lineStrong});
    return w;
}

} // namespace

// ---- the floating bar -----------------------------------------------------------------------

CanvasFloatingBar::CanvasFloatingBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(38);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    // Alpha is a whole number up to 255: 0.35 of it is 89.25, cut to 89.
    shadow->setColor(QColor(0, 0, 0, int(0.35 * 255)));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
}

// Draws the body that the child controls lie on.
void CanvasFloatingBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn half a pixel in, the one pixel outline stays inside the widget. At height 38 it runs
    // from 0.5 to 37.5, so the stroke covers 0 to 38 and is not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ui::Palette::lineStrong.current(), 1));
    p.setBrush(ui::Palette::sunken.current());
    p.drawRoundedRect(r, 16, 16);
}

// ---- the annotate toolbar -------------------------------------------------------------------

AnnotateToolbar::AnnotateToolbar(Application *app, QString group, QWidget *parent)
    : CanvasFloatingBar(parent), m_app(app), m_canvases(*app->canvases()), m_group(std::move(group))
{
    setAccessibleName(QStringLiteral("Annotate"));
    ui::tagComponent(this, QStringLiteral("AnnotateToolbar"), ui::ComponentTagPlace::inside);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    // The buttons are stored by the tool's integer value in an array of four, so the values must
    // stay within 0 to 3; the inks below follow the same rule.
    for (ATool tool : CanvasAnnotate::allTools) {
        const auto isChosen = [this, tool](const PaintedButton *) {
            // m_app is tested before m_canvases is touched: the reference cannot tell when its
            // object is gone, while the pointer turns null. The other handlers and painters keep
            // this order too.
            return m_app && AnnotateChoices::chosen(m_canvases.isCanvasFront(m_group), m_canvases.annotateTool(m_group)) == tool;
        };
        auto *b = iconButton(this, iconOf(tool), QSize(34, 30),
                             [isChosen](const PaintedButton *self) { return isChosen(self) ? ui::Palette::ink.current() : ui::Palette::inkSecondary.current(); },
                             isChosen);
        b->setToolTip(ui::plainTip(AnnotateChoices::help(tool)));
        b->setAccessibleName(AnnotateChoices::name(tool));
        // The highlight comes from the controller's tool, not from Qt's checked state, so a click
        // cannot make the two disagree.
        b->setCheckable(false);
        connect(b, &QToolButton::clicked, this, [this, tool] {
            if (m_app)
                m_canvases.setAnnotateTool(tool, m_group);
        });
        m_tools[int(tool)] = b;
        row->addWidget(b);
    }
    row->addWidget(separator(this));
    for (Ink ink : CanvasAnnotate::allInks) {
        auto *b = new PaintedButton(this);
        b->setFixedSize(24, 30);
        b->setFocusPolicy(Qt::TabFocus);
        // The swatch reaches 7.5 pixels from the centre with its rim, and the ring of the current
        // ink spans 8.5 to 10. That leaves a one pixel gap between them and fits the 12 pixels to
        // the button's edge.
        b->paint = [this, ink](QPainter &p, const QRect &r, const PaintedButton *) {
            const QPointF c = QRectF(r).center();
            // A rim in the muted ink, so that a pale ink still shows its swatch on the bar.
            p.setPen(QPen(ui::Palette::inkMuted.current(), 1));
            p.setBrush(CanvasAnnotate::color(ink));
            p.drawEllipse(c, 7, 7);
            if (m_app && m_canvases.annotateInk() == ink) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(ui::Palette::ink.current(), 1.5));
                p.drawEllipse(c, 9.25, 9.25);
            }
        };
        b->setToolTip(ui::plainTip(AnnotateChoices::inkName(ink)));
        b->setAccessibleName(AnnotateChoices::inkName(ink));
        // The ink is set without a group, unlike the tool, so one choice serves every group's
        // toolbar.
        connect(b, &QToolButton::clicked, this, [this, ink] {
            if (m_app)
                m_canvases.setAnnotateInk(ink);
        });
        m_inks[int(ink)] = b;
        row->addWidget(b);
    }
    row->addWidget(separator(this));
    m_undo = iconButton(this, ui::Iconoir::undo, QSize(30, 30), [](const PaintedButton *) { return ui::Palette::inkSecondary.current(); });
    m_undo->setToolTip(ui::plainTip(AnnotateChoices::undoHelp));
    m_undo->setAccessibleName(QStringLiteral("Undo"));
    connect(m_undo, &QToolButton::clicked, this, [this] {
        if (m_app)
            m_canvases.sendToCanvas(CanvasCommand {CanvasCommand::Undo {}}, m_group);
    });
    row->addWidget(m_undo);
    // The buttons read their state while painting, so these signals only need to ask for a
    // repaint. The design group is among them because the highlight depends on whether this
    // group's canvas is in front.
    connect(&app->selection(), &Selection::designGroupChanged, this, &AnnotateToolbar::refresh);
    for (auto signal : {&CanvasController::annotateToolsChanged, &CanvasController::annotateInkChanged})
        connect(&m_canvases, signal, this, &AnnotateToolbar::refresh);
    connect(app->browsers(), &ToolboxStore::statesChanged, this, &AnnotateToolbar::refresh);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &AnnotateToolbar::refresh);
    // Must come after the last widget is added, as the hint covers only what the layout holds.
    // CanvasPane places the bar by its size, outside any layout.
    setFixedWidth(sizeHint().width());
}

// Copies nothing from the controller; it schedules painting, and the tool and ink buttons look up
// what is chosen then.
void AnnotateToolbar::refresh()
{
    update();
    for (QToolButton *b : m_tools)
        b->update();
    for (QToolButton *b : m_inks)
        b->update();
}

// ---- the zoom bar ---------------------------------------------------------------------------

CanvasZoomBar::CanvasZoomBar(Application *app, QString group, ToolTab tab, QWidget *parent)
    : CanvasFloatingBar(parent), m_app(app), m_canvases(*app->canvases()), m_toolboxStore(*app->browsers()), m_group(std::move(group)), m_tab(std::move(tab))
{
    setAccessibleName(QStringLiteral("Zoom"));
    ui::tagComponent(this, QStringLiteral("CanvasZoom"), ui::ComponentTagPlace::above);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    const auto secondary = [](const PaintedButton *) { return ui::Palette::inkSecondary.current(); };
    m_out = iconButton(this, ui::Iconoir::minus, QSize(24, 28), secondary);
    m_out->setToolTip(QStringLiteral("Zoom out"));
    m_out->setAccessibleName(QStringLiteral("Zoom out"));
    m_percent = new QLabel(this);
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setFont(ui::Typography::mono.font());
    m_percent->setMinimumWidth(40);
    m_percent->setAlignment(Qt::AlignCenter);
    m_in = iconButton(this, ui::Iconoir::plus, QSize(24, 28), secondary);
    m_in->setToolTip(QStringLiteral("Zoom in"));
    m_in->setAccessibleName(QStringLiteral("Zoom in"));
    // A plain tool button, since its colour and padding come from the style sheet that refresh
    // sets, where the icon buttons paint themselves.
    m_fit = new QToolButton(this);
    m_fit->setAutoRaise(true);
    m_fit->setFocusPolicy(Qt::TabFocus);
    m_fit->setText(QStringLiteral("Fit"));
    m_fit->setFont(ui::Typography::caption.font());
    m_fit->setFixedHeight(28);
    m_fit->setToolTip(QStringLiteral("Fit every board in the width"));
    row->addWidget(m_out);
    row->addWidget(m_percent);
    row->addWidget(m_in);
    row->addWidget(m_fit);
    connect(m_out, &QToolButton::clicked, this, &CanvasZoomBar::zoomOut);
    connect(m_in, &QToolButton::clicked, this, &CanvasZoomBar::zoomIn);
    connect(m_fit, &QToolButton::clicked, this, &CanvasZoomBar::fit);
    // The percent follows what the page reports, while the Fit button follows what the store
    // holds, so both have to be watched.
    connect(&m_canvases, &CanvasController::canvasZoomShownChanged, this, &CanvasZoomBar::refresh);
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, &CanvasZoomBar::refresh);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &CanvasZoomBar::refresh);
    // Measuring takes three steps. This refresh sets the style sheets, whose padding counts
    // towards the width; a three figure percent is then put in, and the bar is fixed at that size;
    // the last refresh restores the real value. Without the middle step, going from 50% to 100%
    // could outgrow the bar.
    refresh();
    m_percent->setText(QStringLiteral("200%"));
    setFixedWidth(sizeHint().width());
    refresh();
}

// Looks up the zoom reported for this group and tab together, and falls back to a fixed value
// until there is one. That gives the zoom steps a number to start from.
double CanvasZoomBar::shownZoom() const
{
    if (!m_app)
        return CanvasZoomSteps::unreported;
    const auto it = m_canvases.canvasZoomShown().find(toolMoves::pageKey(m_group, m_tab));
    return it != m_canvases.canvasZoomShown().end() ? it->second : CanvasZoomSteps::unreported;
}

// Steps from the zoom on show, not the stored one, which is absent while the canvas is fitted. It
// writes only to the store: CanvasPane passes the value to the page, and the label changes once
// the page's new zoom is reported.
void CanvasZoomBar::zoomOut()
{
    if (m_app)
        m_toolboxStore.setCanvasZoom(CanvasZoomSteps::zoomedOut(shownZoom()), m_tab.id, m_group);
}

void CanvasZoomBar::zoomIn()
{
    if (m_app)
        m_toolboxStore.setCanvasZoom(CanvasZoomSteps::zoomedIn(shownZoom()), m_tab.id, m_group);
}

// Fit is stored as no zoom at all, which refresh reads back as fitted.
void CanvasZoomBar::fit()
{
    if (m_app)
        m_toolboxStore.setCanvasZoom(std::nullopt, m_tab.id, m_group);
}

// Brings the label and the Fit button up to date from the two sources. It uses both widgets, so
// the constructor may call it only after making them.
void CanvasZoomBar::refresh()
{
    if (!m_app)
        return;
    const int percent = CanvasZoomSteps::percent(shownZoom());
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
    m_percent->setAccessibleName(QStringLiteral("Zoom ") + QString::number(percent) + QStringLiteral(" percent"));
    ui::setThemedStyleSheet(m_percent, QStringLiteral("color: %1"), {ui::Palette::ink});
    // Tests for a stored zoom, not for a particular percent: a canvas set to 100% by hand is not
    // fitted, even if fitting would give the same size.
    const bool fitted = !m_toolboxStore.canvasZoom(m_tab.id, m_group);
    m_fit->setEnabled(!fitted);
    ui::setThemedStyleSheet(m_fit, QStringLiteral("QToolButton { color: %1; padding: 0 8px; border: none; background: transparent; }"),
                            {fitted ? ui::Palette::inkMuted : ui::Palette::inkSecondary});
    update();
}

// ---- the designing shimmer ------------------------------------------------------------------

DesigningShimmer::DesigningShimmer(QWidget *parent, std::function<QDateTime()> clock) : QWidget(parent), m_clock(std::move(clock))
{
    // CanvasPane raises this widget above the page, so presses must pass through it for the canvas
    // to stay usable during a sweep.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    ui::tagComponent(this, QStringLiteral("DesigningShimmer"), ui::ComponentTagPlace::inside);
    // A repaint every 16 ms is about 62 a second. The band's place comes from the clock, not from
    // a count of ticks, so a late tick makes the sweep coarser but not slower.
    m_ticks.setInterval(16);
    connect(&m_ticks, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_fade.setDuration(fadeMs);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    // The value is kept as well as painted, because a fade that is cut short has to start the next
    // one from where it got to.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    // Goes through the same path as switching on or off, so the band also fades when the motion
    // setting changes while a session designs.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::reduceMotionChanged, this, [this] { update_(); });
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

bool DesigningShimmer::isActive() const { return m_on && !ui::EffectiveAppearance::reducesMotion(); }

// CanvasPane calls this on many signals, mostly with no change, so an equal value returns before
// timer or fade is touched.
void DesigningShimmer::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update_();
}

// Brings the timer and the fade in line with isActive. A fade that is turned back midway starts
// from the present opacity: switched off at 0.4, it eases from 0.4 to 0 over the full 600 ms, with
// no jump.
void DesigningShimmer::update_()
{
    const double target = isActive() ? 1.0 : 0.0;
    // The ticks may stop at once, even with the band still visible, because the fade asks for a
    // repaint at each of its own steps.
    if (isActive())
        m_ticks.start();
    else
        m_ticks.stop();
    // Leaves a fade alone when it is already heading for the target, as restarting would stretch
    // it out, and starts none when the opacity is there already. Before the first fade the end
    // value is unset and reads as 0, which matches the initial opacity of 0.
    if (m_fade.endValue().toDouble() == target && (m_fade.state() == QAbstractAnimation::Running || m_opacity == target))
        return;
    m_fade.stop();
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(target);
    m_fade.start();
}

void DesigningShimmer::paintEvent(QPaintEvent *)
{
    // At zero opacity nothing would show, and an empty widget has no diagonal to lay the band
    // along.
    if (m_opacity <= 0 || width() <= 0 || height() <= 0)
        return;
    const double w = width();
    const double h = height();
    const double b = ShimmerBand::length(w, h);
    const double c = ShimmerBand::centre(m_clock(), b);
    const bool dark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    QColor tint = dark ? QColor(255, 255, 255) : ui::Palette::gold.color();
    tint.setAlphaF(dark ? 0.08 : 0.13);
    QColor clear = tint;
    clear.setAlphaF(0);
    // A position t along the sweep lies at (t * w, (1 - t) * h), from the bottom left at 0 to the
    // top right at 1. In a 400 by 200 widget, with centre 0.5 and length 0.4, the band runs from
    // (120, 140) to (280, 60).
    QLinearGradient band(QPointF((c - b / 2) * w, (1 - (c - b / 2)) * h), QPointF((c + b / 2) * w, (1 - (c + b / 2)) * h));
    band.setColorAt(0, clear);
    band.setColorAt(0.5, tint);
    band.setColorAt(1, clear);
    QPainter p(this);
    // Multiplies the tint's own alpha, so halfway through a fade in the light scheme the 0.13 peak
    // draws at 0.065.
    p.setOpacity(m_opacity);
    // Plus lighter in the dark, plain blending in the light.
    p.setCompositionMode(dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver);
    // Filling the whole widget still paints only the band, because a gradient extends its end
    // colours outwards and both ends are fully transparent.
    p.fillRect(rect(), band);
}

} // namespace quorvel
