#pragma once

// Agent markdown inside the activity feed: the same blocks as the agent markdown view, but
// every paragraph, heading, table cell and code body is a selectable piece, so the feed's one
// selection can run across all of them. Fonts and colour are set here, not inherited.

#include "Features/Session/Model/AgentText.h"
#include "UI/Palette.h"
#include "UI/Selection/StyledText.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QWidget>

#include <optional>

namespace quorvel {

namespace ui {
class LazyColumn;
class SelectablePieceView;
}

// The fonts and colour of a piece.
struct PieceStyle {
    QColor color;
    QFont regular;  // body text
    QFont bold;     // strong text and headings
    QFont mono;     // code runs, 12 points whatever the size

    PieceStyle(const QColor &color, qreal size);

    // The piece of a block's styled text; `heading` sets every run but code in the bold face.
    ui::StyledText piece(const AttributedText &text, bool heading) const;
};

// The whole text in one font and colour.
ui::StyledText plainPiece(const QString &text, const QColor &color, const QFont &font);

class ActivityText : public QWidget {
    Q_OBJECT
public:
    ActivityText(QString markdown, ui::ThemedColor color, qreal size, bool largeHeadings,
                 QWidget *parent = nullptr);

    // IBMPlexSans at a fixed 13 points: the feed's own text font (named apart from
    // QWidget::font(), which it must not hide).
    static QFont feedFont();

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    qreal textSize() const { return m_size; }
    bool largeHeadings() const { return m_largeHeadings; }

    // The views of the blocks made so far, in order: the column makes only those near
    // where it shows.
    QList<QWidget *> blockViews() const;
    // How many blocks the text has, and the column that lays them out.
    int blockCount() const;
    ui::LazyColumn *column() const { return m_column; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

    // Markdown at least this long is read on a worker thread: a 20,000-row table or a code
    // block of many thousand lines takes tens of milliseconds to read, which the window would
    // otherwise spend not answering. Until it is read the view shows nothing.
    static constexpr qsizetype parsedAwayFrom = 32 * 1024;

private:
    // Reads the markdown (at once, or on a worker when it is long), then builds the views.
    void reread();
    // Gives the column the blocks read; a change of appearance or parent gives them again
    // without reading again.
    void rebuild();
    // The blocks made again in the appearance's colours.
    void restyle();
    QWidget *makeBlock(int block, QWidget *parent);
    // The control under a cut paragraph that shows the next stretch of it.
    QWidget *makeShowMore(int block, QWidget *parent);
    // The control after the blocks that shows the whole text when a paragraph is too long to
    // style in the feed.
    QWidget *makeShowAll(QWidget *parent);

    QString m_markdown;
    std::optional<QList<AgentText::Block>> m_parsed;
    int m_reading = 0; // counts the reads started, so that a stale one is dropped
    ui::ThemedColor m_color;
    qreal m_size;
    bool m_largeHeadings;
    std::optional<PieceStyle> m_style;
    std::optional<PieceStyle> m_headingStyle;
    // Presses of each cut paragraph's "Show more", kept while its piece comes and goes.
    QHash<int, int> m_moreShown;
    // The column's index of each text block's entry.
    QList<int> m_entryOf;
    ui::LazyColumn *m_column;
};

// The feed's shared clock. When a scope holds one, the timed views under it show that time
// and keep no timer of their own; setting it tells them all.
void setActivityClock(QWidget *scope, std::optional<QDateTime> now);
std::optional<QDateTime> activityClock(const QWidget *widget);
// The event that the timed views under a scope get when its clock is set.
int activityClockEventType();

} // namespace quorvel
