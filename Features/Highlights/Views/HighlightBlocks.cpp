/*
 * Builds the widget tree for one highlights block and carries clicks out of it. HighlightsBlock
 * picks one view by the layout's shape and forwards that view's tileClicked, or the commits
 * button's click, as its own signal. The picture views are made of HighlightTileButton, which
 * stacks a loading tile view, an optional veil, a rounded frame and an optional badge, and places
 * them by hand. Positions are mostly computed in resizeEvent, so several methods call their own
 * resizeEvent or place() after changing children. Decoration widgets let the mouse through, which
 * leaves the button beneath as the click target.
 */
#include "Features/Highlights/Views/HighlightBlocks.h"

#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Glass.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

// Height of the picture area in the carousel, covers, mosaic and journey. Gaps above it and
// caption lines below it are added on top, for example 320 + 6 for the carousel and 320 + 8 for
// the journey.
constexpr int kBlockHeight = 320;

QFont pillFont(bool mono)
{
    if (mono)
        return Typography::mono.font();
    QFont f = Typography::overline.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// A dark capsule label over a picture, at a corner of `area`.
void paintPill(QPainter &p, const QString &text, bool mono, const QRectF &area, Qt::Alignment corner)
{
    // Upper-cased before measuring, because the capsule's width comes from the text as drawn. Mono
    // text, used for the counter, is left alone.
    const QString shown = mono ? text : text.toUpper();
    const QFont font = pillFont(mono);
    const QFontMetricsF fm(font);
    const QSizeF size(fm.horizontalAdvance(shown) + 12, fm.height() + 4);
    // Only the right flag is looked at; other corners fall to the left, and the pill sits 8 below
    // the top in both cases. In an area from 0 to 400, a pill 60 wide aligned right starts at 400
    // - 8 - 60 = 332.
    const QPointF at(corner & Qt::AlignRight ? area.right() - 8 - size.width() : area.left() + 8, area.top() + 8);
    const QRectF r(at, size);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::black.opacity(0.85));
    // A radius of half the height turns the short sides into half circles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Palette::white.color());
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, shown);
}

// Masks a child's corners to the rounded rectangle and outlines it; lets the pointer through.
class RoundedFrame : public QWidget {
public:
    // The frame covers the whole picture, so without this attribute it would take the clicks meant
    // for the button under it.
    RoundedFrame(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The corners are painted over, not cut away: the full rectangle minus the rounded one is
        // filled with the page background. The frame must therefore stay above the picture, and
        // the effect matches only on a parent drawn in that same background colour.
        QPainterPath outer;
        outer.addRect(rect());
        QPainterPath inner;
        // The half-pixel inset centres the 1 pixel outline on whole pixels, so it stays sharp and
        // is not cut off at the widget's edge.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(outer.subtracted(inner), Palette::background.current());
        p.setPen(QPen(Palette::lineStrong.current(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
    }

private:
    qreal m_radius;
};

// Makes a row of kind, caption and, when given, a counter at the trailing end. The row belongs to
// the parent, but the caller still has to put it in a layout.
QWidget *captionLine(const QString &kind, const QString &caption, const std::optional<QString> &counter, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("captionLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *overline = new Overline(kind, Palette::inkFaint, row);
    overline->setObjectName(QStringLiteral("kind"));
    layout->addWidget(overline);
    auto *text = new QLabel(displayCut(caption, Qt::ElideRight, singleLineDisplayLimit), row);
    text->setObjectName(QStringLiteral("caption"));
    // QLabel guesses the format by default, so a caption that contains tags would be rendered as
    // rich text without this.
    text->setTextFormat(Qt::PlainText);
    text->setFont(Typography::caption.font());
    // An ignored width hint stops a long caption from widening the whole block. With the stretch
    // of 1 the caption takes what the kind and the counter leave.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setThemedColor(text, QPalette::WindowText, Palette::inkMuted);
    layout->addWidget(text, 1);
    if (counter) {
        auto *c = new QLabel(*counter, row);
        c->setTextFormat(Qt::PlainText);
        c->setObjectName(QStringLiteral("counter"));
        c->setFont(Typography::mono.font());
        setThemedColor(c, QPalette::WindowText, Palette::inkFaint);
        layout->addWidget(c);
    }
    return row;
}

// Spoken name of a tile: the kind's label, a colon and the caption.
QString kindCaption(const HighlightTile &t) { return highlightKindLabel(t.kind) + QStringLiteral(": ") + t.caption; }

} // namespace

// ---- tile button -----------------------------------------------------------------------

HighlightTileButton::HighlightTileButton(const HighlightTile &tile, MacHighlights *highlights, qreal radius, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(kindCaption(tile));
    // The view is created before the frame because later siblings stack on top, and the frame has
    // to cover the picture's corners.
    m_view = new HighlightTileView(tile, highlights, HighlightTileView::Fit::cover, this);
    m_frame = new RoundedFrame(radius, this);
}

const HighlightTile &HighlightTileButton::tile() const { return m_view->tile(); }

// Replaces the previous veil, if there was one. A count of 0 still makes a veil, but
// HighlightMoreVeil hides itself below 1, so callers can pass 0 for "none".
void HighlightTileButton::setVeil(int count)
{
    delete m_veil;
    m_veil = new HighlightMoreVeil(count, this);
    m_veil->setObjectName(QStringLiteral("veil"));
    m_veil->setGeometry(rect());
    // The new veil is now the topmost child, so the frame is lifted again to keep the corners
    // masked and the outline visible over it.
    m_frame->raise();
}

// Replaces the previous badge; one with a count below 1 hides itself and has an empty size hint.
void HighlightTileButton::setBadge(int count)
{
    delete m_badge;
    m_badge = new HighlightMoreBadge(count, this);
    m_badge->setObjectName(QStringLiteral("badge"));
    // Places the new badge at once instead of waiting for a real resize. The handler doesn't read
    // its event, which is why null can be passed; keep it that way.
    resizeEvent(nullptr);
}

// QAbstractButton leaves paintEvent pure virtual, so a body is required. The child widgets do all
// the drawing.
void HighlightTileButton::paintEvent(QPaintEvent *) {}

// Sets geometry and stacking together. From bottom to top the order is view, veil, frame, badge:
// the frame must mask the veil's corners, and the badge must not be masked by the frame.
void HighlightTileButton::resizeEvent(QResizeEvent *)
{
    m_view->setGeometry(rect());
    if (m_veil)
        m_veil->setGeometry(rect());
    m_frame->setGeometry(rect());
    m_frame->raise();
    if (m_badge) {
        const QSize s = m_badge->sizeHint();
        // Four pixels in from the top and right edges: on a tile 200 wide, a badge 30 wide starts
        // at 200 - 4 - 30 = 166.
        m_badge->setGeometry(width() - 4 - s.width(), 4, s.width(), s.height());
        m_badge->raise();
    }
}

// ---- carousel --------------------------------------------------------------------------

namespace {
// Draws the kind, counter, caption and dots over the carousel's picture. It keeps a plain pointer
// to the carousel's own vector and asks the carousel for the index while painting, so a change of
// picture needs just an update() here.
class CarouselOverlay : public QWidget {
public:
    explicit CarouselOverlay(HighlightCarousel *carousel, const std::vector<HighlightTile> *pictures)
        : QWidget(carousel), m_carousel(carousel), m_pictures(pictures)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With no pictures current() is -1, which would index far outside the vector once cast to
        // size_t.
        if (m_pictures->empty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const HighlightTile &t = (*m_pictures)[size_t(m_carousel->current())];
        const QRectF r = rect();
        paintPill(p, highlightKindLabel(t.kind), false, r, Qt::AlignLeft);
        const bool several = m_pictures->size() >= 2;
        if (several)
            paintPill(p, m_carousel->counter(), true, r, Qt::AlignRight);
        // The caption band along the bottom.
        const QFontMetricsF fm(Typography::caption.font());
        // From the top: 24 of fade, the caption line, 6 of gap and 6 of dots when there are
        // several pictures, then 8 below. With a line height of 15 that is 59, or 47 for a single
        // picture.
        const qreal bandHeight = 24 + fm.height() + (several ? 6 + 6 : 0) + 8;
        const QRectF band(0, r.height() - bandHeight, r.width(), bandHeight);
        // The band runs from transparent to dark, so white text stays readable on a bright picture
        // without a hard edge above it.
        QLinearGradient g(band.topLeft(), band.bottomLeft());
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(1, Palette::black.opacity(0.85));
        p.fillRect(band, g);
        p.setPen(Palette::white.color());
        p.setFont(Typography::caption.font());
        const QRectF textRect(10, band.top() + 24, r.width() - 20, fm.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(displayCut(t.caption, Qt::ElideRight, singleLineDisplayLimit), Qt::ElideRight, textRect.width()));
        if (several) {
            const int n = int(m_pictures->size());
            // Dots are 6 wide with gaps of 4, which is why x advances by 10. Three dots take 3 * 6
            // + 2 * 4 = 26, so the first starts 13 left of the middle.
            const qreal total = n * 6 + (n - 1) * 4;
            qreal x = r.width() / 2 - total / 2;
            for (int i = 0; i < n; ++i, x += 10) {
                p.setPen(Qt::NoPen);
                p.setBrush(i == m_carousel->current() ? Palette::white.color() : Palette::white.opacity(0.55));
                p.drawEllipse(QRectF(x, textRect.bottom() + 6, 6, 6));
            }
        }
    }

private:
    HighlightCarousel *m_carousel;
    const std::vector<HighlightTile> *m_pictures;
};
} // namespace

HighlightCarousel::HighlightCarousel(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent)
    : QWidget(parent), m_pictures(std::move(pictures)), m_highlights(highlights)
{
    // The 6 extra pixels are the gap above the picture; resizeEvent starts the picture area at y
    // 6.
    setFixedHeight(kBlockHeight + 6);
    // The overlay has to exist before showCurrent() runs at the end, since that lays it out and
    // updates it. It points at the member vector, which has already taken over the pictures.
    m_overlay = new CarouselOverlay(this, &m_pictures);
    // Both arrows are made or neither is. resizeEvent relies on this: it tests m_previous and then
    // uses m_next as well.
    if (m_pictures.size() >= 2) {
        auto *prev = new ControlIcon(QStringLiteral("chevron.left"), Typography::IconSize::regular, QFont::DemiBold, Palette::ink, GlassTone::frosted, 44, this);
        prev->setAccessibleName(QStringLiteral("Previous picture"));
        prev->setObjectName(QStringLiteral("previous"));
        connect(prev, &QAbstractButton::clicked, this, &HighlightCarousel::previous);
        auto *nextButton = new ControlIcon(QStringLiteral("chevron.right"), Typography::IconSize::regular, QFont::DemiBold, Palette::ink, GlassTone::frosted, 44, this);
        nextButton->setAccessibleName(QStringLiteral("Next picture"));
        nextButton->setObjectName(QStringLiteral("next"));
        connect(nextButton, &QAbstractButton::clicked, this, &HighlightCarousel::next);
        m_previous = prev;
        m_next = nextButton;
    }
    showCurrent();
}

// Counts from one: index 0 of three pictures reads "1 / 3". Without pictures current() is -1 and
// the text is "0 / 0".
QString HighlightCarousel::counter() const
{
    return QString::number(current() + 1) + QStringLiteral(" / ") + QString::number(m_pictures.size());
}

void HighlightCarousel::previous()
{
    // Stops at the first picture instead of wrapping round to the last.
    m_index = std::max(m_index - 1, 0);
    showCurrent();
}

void HighlightCarousel::next()
{
    // Stops at the last picture: with three, index 2 gives min(3, 2) = 2. Showing the same picture
    // again is cheap, because the tile view doesn't reload when a non-empty id stays the same.
    m_index = std::min(m_index + 1, int(m_pictures.size()) - 1);
    showCurrent();
}

// Brings the button and overlay in line with the current index. The first call creates the button;
// later calls swap the tile inside it, so the widget and its connection are kept.
void HighlightCarousel::showCurrent()
{
    if (m_pictures.empty())
        return;
    const HighlightTile &t = m_pictures[size_t(current())];
    if (!m_button) {
        m_button = new HighlightTileButton(t, m_highlights, 12, this);
        m_button->setObjectName(QStringLiteral("picture"));
        m_button->setAccessibleDescription(QStringLiteral("Opens the picture"));
        // The id is looked up at the moment of the click. The button is reused for each picture,
        // so an id captured here would keep opening the first one.
        connect(m_button, &QAbstractButton::clicked, this, [this] { Q_EMIT tileClicked(m_pictures[size_t(current())].id); });
    } else {
        m_button->tileView()->setTile(t);
        // The button's constructor names only the first picture, so the name has to follow each
        // swap.
        m_button->setAccessibleName(kindCaption(t));
    }
    // The button may be new and still without a geometry, and its stacking against the overlay and
    // arrows must be restored.
    resizeEvent(nullptr);
    // The overlay's size usually hasn't changed, so nothing else would make it repaint with the
    // new caption, counter and dot.
    m_overlay->update();
}

// Picture at the bottom, overlay over it, arrows on top. The button can be created after the
// others, so the raise() calls are what guarantee this order.
void HighlightCarousel::resizeEvent(QResizeEvent *)
{
    const QRect area(0, 6, width(), kBlockHeight);
    if (m_button)
        m_button->setGeometry(area);
    m_overlay->setGeometry(area);
    m_overlay->raise();
    if (m_previous) {
        // The arrows are 44 square, so 22 up from the middle centres them. The area spans y 6 to
        // 325, its centre is 165 and the arrows start at 143.
        m_previous->setGeometry(8, area.center().y() - 22, 44, 44);
        m_next->setGeometry(width() - 8 - 44, area.center().y() - 22, 44, 44);
        m_previous->raise();
        m_next->raise();
    }
}

void HighlightCarousel::paintEvent(QPaintEvent *) {}
void HighlightCarousel::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }

// ---- covers ----------------------------------------------------------------------------

HighlightCovers::HighlightCovers(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (const HighlightTile &t : pictures) {
        // The covers are built once and nothing is kept afterwards: the vector is a parameter that
        // ends with this constructor. That is also why the click handler below captures the id by
        // value and not the tile.
        auto *cover = new HighlightTileButton(t, highlights, 8, this);
        cover->setObjectName(QStringLiteral("cover"));
        cover->setFixedHeight(kBlockHeight);
        // With the width hint ignored and equal stretch, the covers share the row evenly whatever
        // their content. Three covers in 612 pixels get (612 - 2 * 6) / 3 = 200 each.
        cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(cover, &QAbstractButton::clicked, this, [this, id = t.id] { Q_EMIT tileClicked(id); });
        row->addWidget(cover, 1);
    }
    column->addLayout(row);
    // front() needs at least one picture. The caption line describes the first cover, so its
    // counter begins with 1, as in "1/3".
    if (!pictures.empty())
        column->addWidget(captionLine(highlightKindLabel(pictures.front().kind), pictures.front().caption,
                                      QStringLiteral("1/") + QString::number(pictures.size()), this));
}

// ---- mosaic ----------------------------------------------------------------------------

HighlightMosaic::HighlightMosaic(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent)
    : QWidget(parent), m_pictures(std::move(pictures)), m_highlights(highlights)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    // The cells live in this box and are positioned by place(), while the column layout handles
    // just the box and the caption under it.
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("mosaicBox"));
    m_box->setFixedHeight(kBlockHeight);
    column->addWidget(m_box);
    build();
}

// Throws away the cells and the caption and makes them anew for the current m_wide. Old cells are
// deleted at once, so pointers obtained from cells() must not be kept across a resize.
void HighlightMosaic::build()
{
    qDeleteAll(m_cells);
    m_cells.clear();
    // The number shown depends on the width class. It must lie between 0 and the number of
    // pictures, because it indexes the vector and bounds the copy below. If 6 of 9 are shown, more
    // is 3.
    const int shown = HighlightLayout::mosaicShown(int(m_pictures.size()), m_wide);
    const int more = int(m_pictures.size()) - shown;
    for (int i = 0; i < shown; ++i) {
        const HighlightTile &t = m_pictures[size_t(i)];
        auto *cell = new HighlightTileButton(t, m_highlights, i == 0 ? 0 : 0, m_box);
        cell->setObjectName(QStringLiteral("cell"));
        // The veil counts what is left out, on the last shown picture of the rows.
        cell->setVeil(i > 0 && t.id == m_pictures[size_t(shown - 1)].id ? more : 0);
        connect(cell, &QAbstractButton::clicked, this, [this, id = t.id] { Q_EMIT tileClicked(id); });
        // A child added to a parent that is already visible stays hidden until shown, which is the
        // case when a resize triggers the rebuild.
        cell->show();
        m_cells << cell;
    }
    // The kind label counts the shown pictures alone; the ones left out are added as a suffix such
    // as " +3".
    std::vector<HighlightTile> shownTiles(m_pictures.begin(), m_pictures.begin() + shown);
    QString kind = highlightCountLabel(shownTiles);
    if (more >= 1)
        kind += QStringLiteral(" +") + QString::number(more);
    // Deleting the widget also takes it out of the layout, so the new line ends up directly below
    // the box again.
    delete m_caption;
    QWidget *line = captionLine(kind, shown ? m_pictures.front().caption : QString(), std::nullopt, this);
    // The cast holds because the constructor installs a QVBoxLayout on this widget; a different
    // layout there would break it.
    static_cast<QVBoxLayout *>(layout())->addWidget(line);
    m_caption = line;
    // Runs the layout now, so that place() works with the box's settled width and not with one
    // from before the caption changed.
    layout()->activate();
    place();
}

// Puts the lead picture at the left over the full height and the rest in rows to its right, with
// gaps of 4. At 604 wide with two others, the lead is int(8/13 * 600) = 369 wide, the rows start
// at x 373 and are 231 wide, and each is (320 - 4) / 2 = 158 high.
void HighlightMosaic::place()
{
    if (m_cells.isEmpty())
        return;
    const int W = m_box->width();
    const int H = m_box->height();
    const int rest = int(m_cells.size()) - 1;
    const double share = leadShare(rest);
    const int leadWidth = rest > 0 ? int(share * (W - 4)) : W;
    m_cells[0]->setGeometry(0, 0, leadWidth, H);
    // A lone picture already fills the box, and the row arithmetic below would divide by zero
    // rows.
    if (rest == 0)
        return;
    QList<QList<HighlightTileButton *>> rows;
    // Up to three others get a full-width row each. From four on there are two rows: two cells,
    // then everything else. Five others at 604 wide give a first row with cells of 165 and a
    // second with three cells of about 108.7.
    if (rest < 4) {
        for (int i = 1; i <= rest; ++i)
            rows << QList<HighlightTileButton *> {m_cells[i]};
    } else {
        rows << QList<HighlightTileButton *> {m_cells[1], m_cells[2]};
        rows << m_cells.mid(3);
    }
    const int x0 = leadWidth + 4;
    const int restWidth = W - x0;
    // Sizes stay fractional and are rounded per cell at the end, so rounding errors don't add up
    // along a row or column.
    const double rowHeight = (H - 4.0 * (rows.size() - 1)) / rows.size();
    for (int r = 0; r < rows.size(); ++r) {
        const int n = int(rows[r].size());
        const double cellWidth = (restWidth - 4.0 * (n - 1)) / n;
        for (int c = 0; c < n; ++c)
            rows[r][c]->setGeometry(QRectF(x0 + c * (cellWidth + 4), r * (rowHeight + 4), cellWidth, rowHeight).toRect());
    }
}

// The threshold is strict: 560 is narrow, 561 is wide. Crossing it can change how many pictures
// are shown, so the cells are rebuilt; other resizes just move them.
void HighlightMosaic::resizeEvent(QResizeEvent *)
{
    const bool wide = m_box->width() > 560;
    if (wide != m_wide) {
        // Set before build(), which reads it to choose the number of cells.
        m_wide = wide;
        build();
    } else {
        place();
    }
}

// ---- journey ---------------------------------------------------------------------------

QString HighlightJourney::coverLabel(const HighlightJourneyStage &stage)
{
    // A stage without a cover gives its label with an empty caption after the colon. A count of 0
    // adds no suffix.
    QString label = highlightStageLabel(stage.stage) + QStringLiteral(": ") + (stage.cover ? stage.cover->caption : QString());
    if (stage.more >= 1)
        label += QStringLiteral(", and ") + QString::number(stage.more) + QStringLiteral(" more");
    return label;
}

namespace {

// One stage of the journey: a dot and a piece of track on top, a heading with an optional time,
// and a body. The words are read during construction and not kept. Clicks are emitted through the
// journey, because this class has no signals of its own.
class StageColumn : public QWidget {
public:
    StageColumn(const HighlightJourneyStage &stage, const std::vector<HighlightWord> &words, MacHighlights *highlights,
                HighlightJourney *journey, QWidget *parent)
        : QWidget(parent), m_stage(stage.stage)
    {
        setObjectName(QStringLiteral("stage-") + highlightStageRaw(stage.stage));
        const auto asked = std::find_if(words.begin(), words.end(), [](const HighlightWord &w) { return w.kind == QLatin1StringView("asked"); });
        // The cover's time wins. The asked stage falls back to the first word of kind "asked";
        // other stages without a cover have no time.
        std::optional<QDateTime> time;
        if (stage.cover)
            time = stage.cover->at;
        else if (stage.stage == HighlightStage::asked && asked != words.end())
            time = asked->at;
        m_label = highlightStageLabel(stage.stage);
        // Stays empty without a time, and resizeEvent uses that to keep the time label hidden.
        if (time)
            m_time = QLocale().toString(time->toLocalTime().time(), QLocale::ShortFormat);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // Keeps the top 10 pixels free for the dot and line that paintEvent draws; the two must
        // change together.
        column->addSpacing(10); // the track
        m_heading = new QWidget(this);
        auto *heading = new QHBoxLayout(m_heading);
        heading->setContentsMargins(0, 0, 0, 0);
        heading->setSpacing(4);
        heading->addWidget(new Overline(m_label, Palette::inkSecondary, m_heading));
        m_timeLabel = new QLabel(m_time, m_heading);
        m_timeLabel->setTextFormat(Qt::PlainText);
        m_timeLabel->setObjectName(QStringLiteral("time"));
        m_timeLabel->setFont(Typography::caption.font());
        heading->addWidget(m_timeLabel);
        m_timeLabel->setVisible(time.has_value());
        heading->addStretch(1);
        column->addWidget(m_heading);
        auto *body = new QHBoxLayout;
        // Columns stand edge to edge so that their tracks join; this right margin is what
        // separates the bodies.
        body->setContentsMargins(0, 0, 8, 0);
        const auto box = [this](const QString &text, const ThemedColor &fill, const ThemedColor &stroke) {
            auto *l = new QLabel(displayCut(text, Qt::ElideRight, wrappedDisplayLimit), this);
            l->setObjectName(QStringLiteral("box"));
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setFont(Typography::caption.font());
            setThemedStyleSheet(l, QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; color: %3; }"),
                                {fill, stroke, Palette::ink});
            return l;
        };
        // The asked stage is tested before the cover, so it shows the question's text even when it
        // has a cover, while its time still comes from that cover.
        if (stage.stage == HighlightStage::asked) {
            if (asked != words.end())
                body->addWidget(box(asked->text, Palette::sunken, Palette::well));
            else
                body->addStretch(1);
        } else if (stage.stage == HighlightStage::stillAsking) {
            body->addWidget(box(QStringLiteral("Needs an answer"), Palette::goldWash, Palette::goldLine));
        } else if (stage.cover) {
            auto *cover = new HighlightTileButton(*stage.cover, highlights, 8, this);
            cover->setObjectName(QStringLiteral("cover"));
            // Replaces the name set by the button's constructor, which knows neither the stage nor
            // how many more pictures it holds.
            cover->setAccessibleName(HighlightJourney::coverLabel(stage));
            cover->setBadge(stage.more);
            cover->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            QObject::connect(cover, &QAbstractButton::clicked, journey, [journey, id = stage.cover->id] { Q_EMIT journey->tileClicked(id); });
            body->addWidget(cover);
        } else {
            body->addStretch(1);
        }
        column->addLayout(body, 1);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The heading with its time when it fits, else the label alone.
        const int need = m_heading->layout()->itemAt(0)->widget()->sizeHint().width() + 4 + m_timeLabel->sizeHint().width();
        m_timeLabel->setVisible(!m_time.isEmpty() && need <= width());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2 pixel line at y 4 runs through the middle of the 10 pixel dot. Each column paints
        // its own stretch over its full width.
        p.fillRect(QRectF(0, 4, width(), 2), Palette::lineBold.current());
        const QColor dot = m_stage == HighlightStage::asked ? Palette::inkSecondary.current()
            : m_stage == HighlightStage::stillAsking        ? Palette::gold.color()
                                                            : Palette::green.color();
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(0, 0, 10, 10));
    }

private:
    HighlightStage m_stage;
    QString m_label;
    QString m_time;
    QWidget *m_heading;
    QLabel *m_timeLabel;
};

} // namespace

HighlightJourney::HighlightJourney(std::vector<HighlightJourneyStage> stages, std::vector<HighlightWord> words, MacHighlights *highlights,
                                   QWidget *parent)
    : QWidget(parent), m_stages(std::move(stages))
{
    setFixedHeight(kBlockHeight + 8);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("highlights-journey"));
    m_scroll->setAccessibleName(QStringLiteral("highlights-journey"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands ownership to the scroll area. The
    // scroll area isn't told to resize its widget, so resizeEvent has to size the row.
    m_row = new QWidget;
    for (const auto &s : m_stages)
        m_columns << new StageColumn(s, words, highlights, this, m_row);
    m_scroll->setWidget(m_row);
}

// An equal share of the width, but at least 152. Four stages get 175 each at 700 wide; at 500 the
// share of 125 is raised to 152. The divisor is at least 1, so an empty journey doesn't divide by
// zero.
int HighlightJourney::stageWidth() const
{
    const int w = width() / std::max<int>(1, int(m_stages.size()));
    return std::max(w, 152);
}

// Uses the same share as stageWidth(): true exactly when the minimum takes over, which for four
// stages means below 608 wide.
bool HighlightJourney::scrolls() const { return width() / std::max<int>(1, int(m_stages.size())) < 152; }

void HighlightJourney::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(0, 8, width(), kBlockHeight);
    const int w = m_stages.empty() ? width() : stageWidth();
    // The row is never narrower than the view. Four stages at 500 wide make it 4 * 152 = 608, and
    // the excess is reached by scrolling.
    m_row->resize(std::max(width(), w * int(m_columns.size())), kBlockHeight);
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns[i]->setGeometry(i * w, 0, w, kBlockHeight);
    // The bar itself is hidden by policy; it is enabled only while the row is wider than the view.
    m_scroll->horizontalScrollBar()->setEnabled(scrolls());
}

// ---- block -------------------------------------------------------------------------------

namespace {
// The commits card as a button, at the card's own height.
class CommitsButton : public QAbstractButton {
public:
    CommitsButton(const HighlightTile &tile, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("commits"));
        setCursor(Qt::PointingHandCursor);
        // The card in its full, non-compact form. Card and frame both ignore the mouse, so a click
        // anywhere on them lands on this button.
        m_card = new HighlightShippedCard(tile, false, this);
        m_frame = new RoundedFrame(12, this);
        // The height is taken once from the card's size hint, plus the 6 pixel gap above that
        // resizeEvent leaves.
        setFixedHeight(m_card->sizeHint().height() + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *) override
    {
        m_card->setGeometry(0, 6, width(), height() - 6);
        m_frame->setGeometry(0, 6, width(), height() - 6);
    }

private:
    HighlightShippedCard *m_card;
    QWidget *m_frame;
};
} // namespace

HighlightsBlock::HighlightsBlock(const CommandCenterLine &line, const HighlightLayout &layout, MacHighlights *highlights, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // m_content stays null for a line, and also for commits when nothing is shown; the block is
    // then empty.
    switch (layout.shape) {
    case HighlightShape::line:
        break;
    case HighlightShape::commits:
        if (!layout.shown.empty()) {
            // The last shown tile supplies the card. back() is undefined on an empty vector, hence
            // the check before it.
            auto *card = new CommitsButton(layout.shown.back(), this);
            card->setAccessibleDescription(QStringLiteral("Opens the session's changes"));
            connect(card, &QAbstractButton::clicked, this, &HighlightsBlock::changesClicked);
            m_content = card;
        }
        break;
    case HighlightShape::carousel: {
        auto *carousel = new HighlightCarousel(layout.pictures, highlights, this);
        connect(carousel, &HighlightCarousel::tileClicked, this, &HighlightsBlock::tileClicked);
        m_content = carousel;
        break;
    }
    case HighlightShape::covers: {
        // Covers take the layout's shown tiles, whereas the carousel and the mosaic receive all
        // its pictures and decide themselves what to display.
        auto *covers = new HighlightCovers(layout.shown, highlights, this);
        connect(covers, &HighlightCovers::tileClicked, this, &HighlightsBlock::tileClicked);
        m_content = covers;
        break;
    }
    case HighlightShape::mosaic: {
        auto *mosaic = new HighlightMosaic(layout.pictures, highlights, this);
        connect(mosaic, &HighlightMosaic::tileClicked, this, &HighlightsBlock::tileClicked);
        m_content = mosaic;
        break;
    }
    case HighlightShape::journey: {
        // Both the stages and the line's highlights are optional; empty vectors stand in for them,
        // which the journey's width arithmetic allows for.
        auto *journey = new HighlightJourney(layout.stages.value_or(std::vector<HighlightJourneyStage> {}),
                                             line.highlights ? line.highlights->words : std::vector<HighlightWord> {}, highlights, this);
        connect(journey, &HighlightJourney::tileClicked, this, &HighlightsBlock::tileClicked);
        m_content = journey;
        break;
    }
    }
    if (m_content) {
        // A view that named itself keeps its name, as the commits button does with "commits"; the
        // others become "content".
        m_content->setObjectName(m_content->objectName().isEmpty() ? QStringLiteral("content") : m_content->objectName());
        column->addWidget(m_content);
    }
}

} // namespace quorvel
