/*
 * Draws context use and plan limits, both as a small header chip and as the full summary inside a
 * popover. The summary renders from one Values snapshot: the popover takes a new one from the link
 * on each watched signal, and setValues drops it if nothing differs. Any real change throws away
 * the whole content widget and builds it again, so no widget is updated in place. With limits on
 * show, a wait to the next full minute also rebuilds, since the reset texts depend on the time.
 * The chip creates the popover on demand and keeps only its own percentage current.
 */
#include "Features/Models/Views/UsageViews.h"

#include "Link/ModelPicker.h"
#include "Features/Models/Views/LimitsPolling.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Link/LinkRecords.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

using namespace ui;

// The caller passes its own normal colour, so one tone can give ink for a large figure and a
// quieter ink for the bar below it, while warning and critical look the same everywhere.
ThemedColor toneColor(UsageTone tone, ThemedColor normal)
{
    switch (tone) {
    case UsageTone::critical: return Palette::red;
    case UsageTone::warning: return Palette::orange;
    case UsageTone::normal: break;
    }
    return normal;
}

namespace {

// Qt 6.4 cannot ask a font for tabular figures; the figures keep their size through
// ElidedLabel's steady digits instead.
QFont digitFont(const FontSpec &spec)
{
    return spec.font();
}

PaneLabel *line(const QString &text, const QFont &font, ThemedColor color, QWidget *parent)
{
    // Text too long for its row is cut at the right with an ellipsis and does not wrap. Longer
    // messages need a PaneLabel with word wrap instead.
    auto *label = new PaneLabel(text, font, color, parent);
    label->setElideMode(Qt::ElideRight);
    return label;
}

// A row whose texts share their first baseline: the labels here are one line of one height
// per font, so aligning their bottoms lines up the baselines.
QHBoxLayout *baselineRow(int spacing)
{
    // Made without a parent: the caller must set it on a widget or add it to another layout, which
    // then owns it.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// ---- UsageBar --------------------------------------------------------------------------------

UsageBar::UsageBar(double fraction, ThemedColor color, int height, QWidget *parent)
    : QWidget(parent), m_fraction(fraction), m_color(color), m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void UsageBar::setFraction(double fraction, ThemedColor color)
{
    m_fraction = fraction;
    m_color = color;
    // A repaint is enough, because neither the fraction nor the colour affects the size.
    update();
}

double UsageBar::shownFraction() const
{
    // Tested before the clamp because every comparison with NaN is false, so std::clamp would hand
    // NaN back and the width would be NaN too. Other values are cut to the range: 1.2 draws as 1
    // and -0.1 as 0.
    if (std::isnan(m_fraction))
        return 0;
    return std::clamp(m_fraction, 0.0, 1.0);
}

void UsageBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = m_height / 2.0;
    p.setBrush(Palette::line.current());
    p.drawRoundedRect(QRectF(rect()), r, r);
    const qreal w = shownFraction() * width();
    // An empty bar still shows its track, which is already painted.
    if (w <= 0)
        return;
    p.setBrush(m_color.current());
    // The horizontal radius is held to half the fill's width. In a bar 268 wide and 8 high, 1%
    // gives a fill 2.68 wide with a radius of 1.34 across, not 4.
    p.drawRoundedRect(QRectF(0, 0, w, m_height), std::min(r, w / 2), r);
}

// ---- UsageSummary ----------------------------------------------------------------------------

UsageClock UsageClock::system()
{
    return {LinkClock::system(), [] { return QDateTime::currentDateTimeUtc(); }, QTimeZone::systemTimeZone(), QLocale()};
}

// Copies all that the summary shows into one comparable value. An id that matches no session
// leaves context and modelLabel unset, which the summary draws as context still to come, while the
// limits are filled in regardless.
UsageSummary::Values UsageSummary::Values::of(const MacLink &link, const QString &sessionId, bool showsContextBar)
{
    Values v;
    for (const Session &s : link.sessions())
        if (s.id == sessionId) {
            v.context = s.context;
            v.modelLabel = shownModel(s);
            break;
        }
    v.offersLimits = link.hasLimits();
    v.limits = link.limits();
    v.agents = link.agents();
    // An absent os is this machine's own kind, which is not a Mac.
    v.isMac = isMacOs(link.daemon());
    v.showsContextBar = showsContextBar;
    return v;
}

UsageSummary::UsageSummary(Values values, UsageClock clock, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_clock(std::move(clock))
{
    // Only the wait clock has a fallback. The now callback must be callable, as rebuild calls it
    // whenever there are limits to list.
    if (!m_clock.clock)
        m_clock.clock = LinkClock::system();
    tagComponent(this, QStringLiteral("UsageSummary"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void UsageSummary::setValues(Values values)
{
    // Link signals also arrive for changes that do not concern this session. Stopping here keeps
    // the present widgets, and the pending minute wait stays valid because its generation has not
    // moved.
    if (values == m_values)
        return;
    m_values = std::move(values);
    rebuild();
}

void UsageSummary::rebuild()
{
    // Deletes every label and bar at once and takes the old content out of the column; on the
    // first call the pointer is null and nothing happens. No pointer to a widget inside the
    // content may be kept across a rebuild.
    delete m_content;
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // Context.
    auto *context = new QVBoxLayout;
    context->setSpacing(8);
    auto *header = baselineRow(8);
    header->addWidget(new Overline(QStringLiteral("This session's context"), Palette::inkMuted, m_content), 0, Qt::AlignBottom);
    header->addStretch(1);
    header->addSpacing(8);
    if (m_values.modelLabel) {
        auto *model = line(*m_values.modelLabel, Typography::captionStrong, Palette::inkMuted, m_content);
        model->setObjectName(QStringLiteral("usage-model"));
        header->addWidget(model, 0, Qt::AlignBottom);
    }
    context->addLayout(header);
    if (m_values.context) {
        const int left = m_values.context->percentLeft();
        const UsageTone tone = contextTone(left);
        auto *figures = new QWidget(m_content);
        figures->setObjectName(QStringLiteral("usage-context"));
        auto *row = baselineRow(8);
        figures->setLayout(row);
        auto *big = line(QString::number(left) + QLatin1Char('%'), digitFont(Typography::display), toneColor(tone, Palette::ink), figures);
        big->setObjectName(QStringLiteral("usage-context-figure"));
        big->setSteadyDigits(true);
        const QString rest = QStringLiteral("left \u00B7 ") + UsageDisplay::compactCount(m_values.context->used) + QStringLiteral(" of ")
            + UsageDisplay::compactCount(m_values.context->size);
        auto *used = line(rest, Typography::footnote, Palette::inkSecondary, figures);
        row->addWidget(big, 0, Qt::AlignBottom);
        row->addWidget(used, 0, Qt::AlignBottom);
        row->addStretch(1);
        figures->setAccessibleName(QString::number(left) + QStringLiteral(" percent left, ") + rest);
        context->addWidget(figures);
        if (m_values.showsContextBar) {
            // This bar shows what is left, so it shrinks as the context fills: 37 percent left
            // draws as 0.37. The limit bars further down show what is used and grow.
            auto *bar = new UsageBar(left / 100.0, toneColor(tone, Palette::inkSecondary), 8, m_content);
            bar->setObjectName(QStringLiteral("usage-context-bar"));
            context->addWidget(bar);
        }
    } else {
        context->addWidget(line(QStringLiteral("Shows after the agent's next reply."), Typography::footnote, Palette::inkMuted, m_content));
    }
    stack->addLayout(context);

    // Limits.
    ++m_minuteGeneration;
    if (m_values.offersLimits) {
        // Three cases: no value means the limits have not arrived yet, an empty list means they
        // arrived with nothing to show, and otherwise each agent gets a block. Only the last case
        // has texts that age, so only it schedules a minute wait.
        if (!m_values.limits) {
            auto *asking = line(QStringLiteral("Asking for plan limits\u2026"), Typography::footnote, Palette::inkMuted, m_content);
            asking->setObjectName(QStringLiteral("usage-loading"));
            stack->addWidget(asking);
        } else if (m_values.limits->empty()) {
            auto *none = new PaneLabel(QStringLiteral("No plan limits yet. Claude Code reports them after its next reply on a Pro or Max plan; "
                                                      "Codex with each reply."),
                                       Typography::footnote, Palette::inkMuted, m_content);
            none->setWordWrap(true);
            none->setObjectName(QStringLiteral("usage-no-limits"));
            stack->addWidget(none);
        } else {
            // Read once, so all reset texts of one build are measured from the same moment.
            const QDateTime now = m_clock.now();
            auto *agents = new QVBoxLayout;
            agents->setSpacing(20);
            for (const UsageDisplay::AgentLimits &group : UsageDisplay::groups(*m_values.limits, m_values.agents.kinds())) {
                auto *block = new QVBoxLayout;
                block->setSpacing(12);
                block->addWidget(new Overline(UsageDisplay::agentHeading(m_values.agents.name(group.agent), m_values.isMac), Palette::inkMuted, m_content));
                for (const PlanLimit &limit : group.limits) {
                    const ThemedColor color = toneColor(limitTone(limit.usedPercent), Palette::inkSecondary);
                    auto *rowWidget = new QWidget(m_content);
                    // Names the row by agent and minutes so it can be found from outside; a limit
                    // of 300 minutes ends in "-300".
                    rowWidget->setObjectName(QStringLiteral("usage-limit-%1-%2").arg(group.agent.rawValue).arg(limit.minutes));
                    auto *rowColumn = new QVBoxLayout(rowWidget);
                    rowColumn->setContentsMargins(0, 0, 0, 0);
                    rowColumn->setSpacing(6);
                    auto *top = baselineRow(8);
                    const QString label = UsageDisplay::limitLabel(limit.minutes);
                    const QString used = UsageDisplay::usedText(limit.usedPercent);
                    top->addWidget(line(label, Typography::footnote, Palette::ink, rowWidget), 0, Qt::AlignBottom);
                    top->addStretch(1);
                    top->addSpacing(8);
                    auto *usedLabel = line(used, Typography::mono, color, rowWidget);
                    usedLabel->setObjectName(QStringLiteral("usage-used"));
                    top->addWidget(usedLabel, 0, Qt::AlignBottom);
                    rowColumn->addLayout(top);
                    // The used share, in the same colour as the figure above it. 80 percent
                    // becomes 0.8, and anything over 100 draws as a full bar through the clamp in
                    // shownFraction.
                    auto *bar = new UsageBar(limit.usedPercent / 100.0, color, 6, rowWidget);
                    bar->setObjectName(QStringLiteral("usage-bar"));
                    rowColumn->addWidget(bar);
                    QString spoken = label + QStringLiteral(", ") + used;
                    // A limit without a reset text gets no third line, and its spoken name ends
                    // after the used share.
                    if (const auto reset = UsageDisplay::resetText(limit.resetsAt, now, m_clock.zone, m_clock.locale)) {
                        auto *resetLabel = line(*reset, Typography::caption, Palette::inkMuted, rowWidget);
                        resetLabel->setObjectName(QStringLiteral("usage-reset"));
                        rowColumn->addWidget(resetLabel);
                        spoken += QStringLiteral(", ") + *reset;
                    }
                    rowWidget->setAccessibleName(spoken);
                    block->addWidget(rowWidget);
                }
                agents->addLayout(block);
            }
            stack->addLayout(agents);
            scheduleMinute();
        }
    }
    m_column->addWidget(m_content);
    updateGeometry();
    // The content's height varies, for instance when limits replace the loading line, so a popup
    // around the summary is resized right away. A summary without a parent is its own window and
    // is left alone.
    if (QWidget *w = window(); w != this && w->windowFlags().testFlag(Qt::Popup))
        w->adjustSize();
}

void UsageSummary::scheduleMinute()
{
    const qint64 ms = m_clock.now().toMSecsSinceEpoch();
    // Time to the next full minute, from 1 to 60000 ms. At 125000 the remainder is 5000 and the
    // wait 55000; exactly on a minute it is 60000 and not 0, so the rebuild cannot run in a tight
    // loop. The second modulo keeps the remainder positive for times before 1970.
    const qint64 toBoundary = 60000 - (ms % 60000 + 60000) % 60000;
    const quint64 generation = m_minuteGeneration;
    m_clock.clock->singleShot(std::chrono::milliseconds(toBoundary), this, [this, generation] {
        // Each rebuild raises the generation, so a wait started by an earlier one finds a
        // different number and does nothing. Otherwise every change of values would add one more
        // chain of minute rebuilds. The current wait rebuilds, which schedules the next.
        if (generation == m_minuteGeneration)
            rebuild();
    });
}

QStringList UsageSummary::shownTexts() const
{
    QStringList out;
    if (!m_content)
        return out;
    // Children are listed in the order they were created, so the texts come out top to bottom only
    // as long as rebuild creates its widgets in that order. Bars carry no text and are passed
    // over.
    const QList<QWidget *> all = m_content->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (auto *label = qobject_cast<ElidedLabel *>(w))
            out << label->text();
        else if (auto *overline = qobject_cast<Overline *>(w))
            out << overline->text();
    }
    return out;
}

// ---- UsagePopover ----------------------------------------------------------------------------

UsagePopover::UsagePopover(MacLink *link, QString sessionId, UsageClock clock, QWidget *parent, std::chrono::milliseconds period)
    : QWidget(parent, Qt::Popup), m_link(link), m_sessionId(std::move(sessionId))
{
    setObjectName(QStringLiteral("UsagePopover"));
    tagComponent(this, QStringLiteral("UsagePopover"), ComponentTagPlace::inside);
    setFixedWidth(300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The link is dereferenced here, so it must not be null at construction. Later uses go through
    // the QPointer, as the link may be destroyed while the popover lives.
    m_summary = new UsageSummary(UsageSummary::Values::of(*link, m_sessionId, true), std::move(clock), this);
    // The popover's width less the 16 of margin on each side, which leaves 268.
    m_summary->setFixedWidth(300 - 32);
    column->addWidget(m_summary, 0, Qt::AlignLeft | Qt::AlignTop);
    m_polling = new LimitsPolling(link, this, period);
    m_watcher = new Watcher([this] {
        if (m_link)
            m_summary->setValues(UsageSummary::Values::of(*m_link, m_sessionId, true));
    }, this);
    // These signals cover what Values::of reads from the link. A new field there needs its signal
    // here as well, or the popover shows an old value until another signal fires.
    m_watcher->watch(link, &MacLink::sessionsChanged);
    m_watcher->watch(link, &MacLink::hasLimitsChanged);
    m_watcher->watch(link, &MacLink::limitsChanged);
    m_watcher->watch(link, &MacLink::agentsChanged);
    m_watcher->watch(link, &MacLink::daemonChanged);
}

void UsagePopover::paintEvent(QPaintEvent *)
{
    paintPopoverFace(this);
}

// Opens its own painter on the widget, so call it from that widget's paintEvent with no other
// painter active on it.
void paintPopoverFace(QWidget *popover)
{
    QPainter p(popover);
    p.fillRect(popover->rect(), Palette::raised.current());
    p.setPen(QPen(Palette::lineStrong.current(), 1));
    // The pen is centred on its path, so the half-pixel inset keeps the whole line inside the
    // widget.
    p.drawRect(QRectF(popover->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---- ContextPercent --------------------------------------------------------------------------

ContextPercent::ContextPercent(SessionContext context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setFont(digitFont(Typography::captionStrong));
}

void ContextPercent::setContext(SessionContext context)
{
    if (context == m_context)
        return;
    // Worked out before m_context is replaced, because text() reads the old value. Only a change
    // in length asks for a new layout: 100% to 99% does, 57% to 56% just repaints.
    const bool resize = text().size() != (QString::number(context.percentLeft()) + QLatin1Char('%')).size();
    m_context = context;
    if (resize)
        updateGeometry();
    update();
}

QString ContextPercent::text() const
{
    return QString::number(m_context.percentLeft()) + QLatin1Char('%');
}

QColor ContextPercent::color() const
{
    return toneColor(contextTone(m_context.percentLeft()), Palette::inkSecondary).current();
}

QSize ContextPercent::sizeHint() const
{
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()), m.height()};
}

void ContextPercent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(color());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- ContextButton ---------------------------------------------------------------------------

ContextButton::ContextButton(MacLink *link, Session session, QWidget *parent)
    : HeaderChip(parent), m_link(link), m_session(std::move(session))
{
    setObjectName(QStringLiteral("ContextButton"));
    tagComponent(this, QStringLiteral("ContextButton"), ComponentTagPlace::below);
    setToolTip(QStringLiteral("Context left, and plan limits"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    m_percent = new ContextPercent(m_session.context.value_or(SessionContext {}), this);
    row->addWidget(m_percent, 0, Qt::AlignCenter);
    // The percentage already holds this context, so the call returns early there; what it adds is
    // the accessible name. It has to come after m_percent is created.
    setSession(m_session);
}

void ContextButton::setSession(const Session &session)
{
    m_session = session;
    const SessionContext context = session.context.value_or(SessionContext {});
    m_percent->setContext(context);
    setAccessibleName(UsageDisplay::contextLabel(context));
}

UsagePopover *ContextButton::usagePopover() const
{
    // Null as long as no usage popover exists.
    return qobject_cast<UsagePopover *>(popover());
}

QWidget *ContextButton::makePopover()
{
    // The popover's constructor dereferences the link, so nothing is opened once the link is gone.
    // The popover keeps the session id it is given here; a later setSession does not reach it.
    if (!m_link)
        return nullptr;
    return new UsagePopover(m_link, m_session.id, usageClock, this, pollPeriod);
}

} // namespace quorvel
