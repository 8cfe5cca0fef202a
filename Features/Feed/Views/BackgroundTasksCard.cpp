/*
 * Draws a session's background tasks as a rounded card: a busy ring with a summary and a note on
 * top, then one painted row for each task. The card builds its rows once, in the constructor, and
 * afterwards changes only the time they show. A FeedClock given the tasks' start times calls
 * refreshClock, which hands one time to the rows through setNow. Each row paints its own icon,
 * text and time from the rectangles of geometry(), and heightForWidth uses the same rectangles, so
 * the height asked for and the drawing agree.
 */
#include "Features/Feed/Views/BackgroundTasksCard.h"

#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Protocol/Durations.h"
#include "UI/Captions.h"
#include "UI/Controls/TextClocks.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

using namespace ui;

namespace {

constexpr int kTileSide = 32;
constexpr int kRowSpacing = 12;

// Lays `text` out in at most `maxLines` lines of `width`, the last one elided at its end.
QList<QString> wrappedLines(const QString &whole, const QFont &font, qreal width, int maxLines)
{
    // A few lines show far less than the display limit of one.
    const QString text = ui::displayCut(whole);
    QList<QString> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the line breaks inside itself, so a long path or identifier does not run
    // past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line the whole remainder is taken, not just what fits, so that
        // elidedText can mark where text is lost; a remainder that fits comes back unchanged. With
        // maxLines 2, the first pass appends a wrapped line and the second one ends the loop.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Callers turn the number of lines into a height, so there is at least one, even for an empty
    // text.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// The card proper: a rounded raised surface with a blue outline.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the one-pixel outline centred on this path lies
        // fully inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised.current());
        p.drawRoundedRect(r, 16, 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::blue.opacity(0.45), 1));
        p.drawRoundedRect(r, 16, 16);
    }
};

// Three quarters of a circle: the session is busy, nothing here turns.
class Ring : public QWidget {
public:
    explicit Ring(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(14, 14);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Palette::blue.color(), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The inset is one pixel of margin plus half the 1.5 pen: 14 - 2 * 1.75 leaves a circle
        // 10.5 across whose stroke is not cut off. drawArc counts in sixteenths of a degree, and a
        // negative span runs clockwise.
        const QRectF r = QRectF(rect()).adjusted(1 + 0.75, 1 + 0.75, -1 - 0.75, -1 - 0.75);
        // From the trailing point, clockwise through three quarters of the outline.
        p.drawArc(r, 0, -270 * 16);
    }
};

// A muted note that wraps to the width it is given. It measures and paints with the same font and
// the same word-wrap flag; if only one of the two changed, the last line could be cut off or leave
// a gap.
class WrappingNote : public QWidget {
public:
    WrappingNote(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Typography::footnote.font());
        return {fm.horizontalAdvance(m_text), fm.height()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QFontMetrics fm(Typography::footnote.font());
        // The tall rectangle only gives the text room to wrap downwards; the height returned is
        // that of the wrapped text. A width of 0 or less is measured as 1.
        return fm.boundingRect(QRect(0, 0, std::max(1, w), 100000), Qt::TextWordWrap, m_text).height();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(Typography::footnote.font());
        p.setPen(Palette::inkMuted.current());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

} // namespace

// ---- row -----------------------------------------------------------------------------

BackgroundTaskRow::BackgroundTaskRow(BackgroundTask task, QDateTime now, bool isLast, QWidget *parent)
    : QWidget(parent), m_task(std::move(task)), m_now(std::move(now)), m_isLast(isLast)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Hairline::overEdge(this, Qt::TopEdge);
    setAccessibleName(m_task.summary(m_now));
}

// The text shown must be read before m_now changes, since runningTime() derives from it. The new
// time is kept even when the text stays the same, but such a tick costs no repaint and no new
// accessible name.
void BackgroundTaskRow::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    // The clock ticks every second; past the first minute the time shown changes less often.
    const QString shown = runningTime();
    m_now = now;
    if (runningTime() == shown)
        return;
    setAccessibleName(m_task.summary(m_now));
    update();
}

// Ignores case, so "Shell" and "shell" both give "terminal"; any other kind, an empty one
// included, gets the gear.
QString BackgroundTaskRow::symbolName(const QString &kind)
{
    const QString lower = kind.toLower();
    if (lower == QStringLiteral("shell"))
        return QStringLiteral("terminal");
    if (lower == QStringLiteral("agent"))
        return QStringLiteral("person");
    return QStringLiteral("gearshape");
}

QString BackgroundTaskRow::title() const
{
    return m_task.title ? *m_task.title : m_task.kindLabel();
}

// Without a title the kind's label already stands in as the title, so it is not repeated here.
std::optional<QString> BackgroundTaskRow::subtitle() const
{
    if (m_task.command)
        return *m_task.command;
    if (m_task.title)
        return m_task.kindLabel();
    return std::nullopt;
}

QString BackgroundTaskRow::runningTime() const
{
    return elapsedText(ActivityTimeline::runningSeconds(m_task.since, m_now));
}

// Works out where everything goes for one width. The time keeps its full width on the right, the
// tile its 32 on the left, and the text gets what lies between: at width 360 with a time 40 wide,
// 360 - 44 - 12 - 40 = 264. A row too narrow for that gets a text width of 0, not a negative one.
BackgroundTaskRow::Geometry BackgroundTaskRow::geometry(int width) const
{
    Geometry g;
    const QFontMetricsF timeMetrics(Typography::mono.font());
    const qreal timeWidth = std::ceil(timeMetrics.horizontalAdvance(runningTime()));
    const qreal textLeft = kTileSide + kRowSpacing;
    const qreal textWidth = std::max<qreal>(0, width - textLeft - kRowSpacing - timeWidth);
    const QFont titleFont = Typography::bodyFixed.font();
    const QFontMetricsF titleMetrics(titleFont);
    g.titleLines = int(wrappedLines(title(), titleFont, textWidth, 2).size());
    const qreal titleHeight = std::ceil(titleMetrics.height() * g.titleLines);
    qreal subtitleHeight = 0;
    if (const auto sub = subtitle()) {
        const QFont f = m_task.command ? Typography::mono.font() : Typography::caption.font();
        subtitleHeight = std::ceil(QFontMetricsF(f).height());
    }
    const qreal column = titleHeight + (subtitleHeight > 0 ? 2 + subtitleHeight : 0);
    // The taller of the tile and the text column sets the height, and the other is centred against
    // it. A title 20 high over a subtitle 14 high makes 20 + 2 + 14 = 36, so the tile starts (36 -
    // 32) / 2 = 2 below the top of the column.
    const qreal content = std::max<qreal>(kTileSide, column);
    const qreal top = topPadding();
    g.tile = QRectF(0, top + (content - kTileSide) / 2, kTileSide, kTileSide);
    const qreal columnTop = top + (content - column) / 2;
    g.title = QRectF(textLeft, columnTop, textWidth, titleHeight);
    // Without a subtitle the rectangle stays null, and its bottom of 0 does not count in
    // heightForWidth.
    if (subtitleHeight > 0)
        g.subtitle = QRectF(textLeft, columnTop + titleHeight + 2, textWidth, subtitleHeight);
    const qreal timeHeight = std::ceil(timeMetrics.height());
    g.time = QRectF(width - timeWidth, top + (content - timeHeight) / 2, timeWidth, timeHeight);
    return g;
}

// The rectangles already include the top padding, so only the bottom one is added. When the text
// is no taller than the tile that makes 12 + 32 + 12 = 56, or 44 for the last row, which has no
// bottom padding.
int BackgroundTaskRow::heightForWidth(int width) const
{
    const Geometry g = geometry(width);
    const qreal content = std::max(g.tile.bottom(), std::max(g.title.bottom(), g.subtitle.bottom()));
    return int(std::ceil(content)) + bottomPadding();
}

QSize BackgroundTaskRow::sizeHint() const
{
    const int w = 360;
    return {w, heightForWidth(w)};
}

QSize BackgroundTaskRow::minimumSizeHint() const
{
    // The tile, the gaps on both sides of the text and 40 for text and time: 32 + 24 + 40 = 96.
    return {kTileSide + kRowSpacing * 2 + 40, sizeHint().height()};
}

void BackgroundTaskRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry(width());

    // Icon tile.
    const QRectF tile = g.tile.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::well.current(), 1));
    p.setBrush(Palette::sunken.current());
    p.drawRoundedRect(tile, 8, 8);
    const qreal glyph = 13.0 * 4 / 3;
    const QRectF glyphRect(g.tile.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    icons::paint(p, icons::standInForSymbol(symbolName(m_task.kind)), glyphRect,
                 Palette::inkSecondary.current(), icons::strokeWidthForWeight(QFont::Medium));

    // Title, at most two lines.
    const QFont titleFont = Typography::bodyFixed.font();
    p.setFont(titleFont);
    p.setPen(Palette::ink.current());
    const QFontMetricsF titleMetrics(titleFont);
    // The same call with the same width as in geometry(), so as many lines are drawn as the height
    // was reserved for.
    const auto lines = wrappedLines(title(), titleFont, g.title.width(), 2);
    qreal y = g.title.top();
    for (const QString &line : lines) {
        p.drawText(QRectF(g.title.left(), y, g.title.width(), titleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.height();
    }

    // Subtitle: a long command keeps its start and its end.
    if (const auto sub = subtitle()) {
        const QFont f = m_task.command ? Typography::mono.font() : Typography::caption.font();
        p.setFont(f);
        p.setPen(Palette::inkMuted.current());
        const Qt::TextElideMode mode = m_task.command ? Qt::ElideMiddle : Qt::ElideRight;
        p.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                   m_subtitleElision.elided(*sub, f, g.subtitle.width(), mode));
    }

    p.setFont(Typography::mono.font());
    p.setPen(Palette::inkSecondary.current());
    p.drawText(g.time, Qt::AlignRight | Qt::AlignVCenter, runningTime());
}

// ---- card ----------------------------------------------------------------------------

QString BackgroundTasksCard::sentence(size_t count)
{
    return count == 1 ? QStringLiteral("The session finishes when this ends.")
                      : QStringLiteral("The session finishes when these end.");
}

BackgroundTasksCard::BackgroundTasksCard(std::optional<QString> text, std::vector<BackgroundTask> tasks,
                                         QWidget *parent)
    : QWidget(parent), m_tasks(std::move(tasks))
{
    setObjectName(QStringLiteral("BackgroundTasksCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(14);
    if (text) {
        m_text = new ActivityText(*text, Palette::ink, 13, true, this);
        outer->addWidget(m_text);
    }

    m_card = new CardSurface(this);
    m_card->setObjectName(QStringLiteral("activity-background"));
    outer->addWidget(m_card);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(12);

    auto *header = new QWidget(m_card);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(new Ring(header), 0, Qt::AlignVCenter);
    m_overline = new Overline(backgroundSummary(qint64(m_tasks.size())), Palette::blue, header);
    titleRow->addWidget(m_overline, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    headerColumn->addLayout(titleRow);
    auto *note = new WrappingNote(sentence(m_tasks.size()), header);
    headerColumn->addWidget(note);
    // The header reads as one element.
    header->setAccessibleName(m_overline->text() + QStringLiteral(", ") + note->text());
    cardColumn->addWidget(header);

    auto *rows = new QWidget(m_card);
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // One starting time for all the rows: the activity clock found for the parent if there is one,
    // else the time of the parent's text clock.
    const QDateTime start = activityClock(parent).value_or(ui::TextClocks::of(parent)->now());
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        auto *row = new BackgroundTaskRow(m_tasks[i], start, i + 1 == m_tasks.size(), rows);
        rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    // Without tasks the container stays out of the column, where it would cost another 12 of
    // spacing. It is still a child of the card, so it must also be hidden or it would show along
    // with it.
    if (!m_tasks.empty())
        cardColumn->addWidget(rows);
    else
        rows->hide();

    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, &BackgroundTasksCard::refreshClock);
    std::vector<QDateTime> origins;
    for (const BackgroundTask &task : m_tasks)
        origins.push_back(task.since);
    m_clock->countFrom(std::move(origins));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QDateTime BackgroundTasksCard::now() const
{
    return m_clock->now();
}

bool BackgroundTasksCard::isTicking() const
{
    return m_clock->isTicking();
}

// Reads the time once, so the rows cannot show different instants within one tick; each row
// decides for itself whether to repaint.
void BackgroundTasksCard::refreshClock()
{
    const QDateTime t = now();
    for (auto *row : m_rows)
        row->setNow(t);
}

} // namespace quorvel
