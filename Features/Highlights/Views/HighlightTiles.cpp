/*
 * Draws a single highlight: a commits card, a picture decoded to the tile's size, or a board
 * rendered from its HTML. HighlightTileView::setTile starts load(), whose results are accepted
 * only while their run number is current. Picture bytes are decoded lazily in paintEvent. Boards
 * go through drawBoard(), which takes a cached image or renders the page in a hidden-away child
 * and grabs it in takeBoardPicture(). The cache and the queue limiting simultaneous renders are
 * shared by the tiles without a lock, so this belongs on the GUI thread.
 */
#include "Features/Highlights/Views/HighlightTiles.h"

#include "Features/Canvas/Model/BoardSize.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Canvas/Views/BoardStillView.h"
#include "Features/Highlights/Model/HighlightLayout.h"
#include "Features/Highlights/Model/HighlightPicture.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QCache>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <deque>

namespace quorvel {

using namespace ui;

// Makes a plain-text label in a themed colour. One line ignores its width hint, so long text can't
// widen the parent; any higher value of lines just turns word wrap on.
QLabel *highlightLabel(const QString &t, const FontSpec &font, const ThemedColor &color, QWidget *parent, int lines)
{
    // A peer's text may be huge: only what can be shown is laid out.
    auto *l = new QLabel(displayCut(t, Qt::ElideRight, wrappedDisplayLimit), parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font.font());
    setThemedColor(l, QPalette::WindowText, color);
    l->setWordWrap(lines > 1);
    if (lines == 1)
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// ---- shipped card ------------------------------------------------------------------------

QString HighlightShippedCard::title(const HighlightTile &tile)
{
    return tile.caption.isEmpty() ? QStringLiteral("Pushed") : tile.caption;
}

// A tile without commits counts as none. Five commits show 3, or 1 in the compact form.
int HighlightShippedCard::shownCommits(const HighlightTile &tile, bool compact)
{
    const int n = tile.commits ? int(tile.commits->size()) : 0;
    return std::min(n, compact ? 1 : 3);
}

// The 3 here must match the full form's limit in shownCommits(): five commits give "+2 more",
// three give nothing. The compact form never mentions a rest.
QString HighlightShippedCard::overflow(const HighlightTile &tile, bool compact)
{
    const int n = tile.commits ? int(tile.commits->size()) : 0;
    if (compact || n < 4)
        return {};
    return QStringLiteral("+") + QString::number(n - 3) + QStringLiteral(" more");
}

HighlightShippedCard::HighlightShippedCard(HighlightTile tile, bool compact, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    setThemedColor(this, QPalette::Window, Palette::surface);
    setAccessibleName(highlightKindLabel(tile.kind) + QStringLiteral(": ") + title(tile));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *mark = new QLabel(this);
    mark->setTextFormat(Qt::PlainText);
    mark->setFixedSize(20, 20);
    {
        // Drawn at 40 pixels and shown at 20. The pixel ratio is set after painting, so the
        // coordinates used above that are plain pixels.
        QPixmap pm(40, 40);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::green.opacity(0.08));
        p.drawEllipse(pm.rect());
        icons::paint(p, Iconoir::check, QRectF(10, 10, 20, 20), Palette::green.color());
        pm.setDevicePixelRatio(2);
        mark->setPixmap(pm);
    }
    header->addWidget(mark, 0, Qt::AlignTop);
    QLabel *titleLabel = highlightLabel(title(tile), Typography::captionStrong, Palette::ink, this, compact ? 1 : 2);
    titleLabel->setObjectName(QStringLiteral("title"));
    header->addWidget(titleLabel, 1);
    column->addLayout(header);
    const int shown = shownCommits(tile, compact);
    for (int i = 0; i < shown; ++i) {
        // Dereferencing the optional is allowed because shown is above 0 only when the commits
        // exist.
        const auto &c = (*tile.commits)[size_t(i)];
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // The hash whole at its own width; the subject takes what is left.
        QLabel *hash = highlightLabel(c.hash, Typography::mono, Palette::blueText, this);
        hash->setObjectName(QStringLiteral("hash"));
        // Undoes the ignored width that highlightLabel gives to one-line labels; otherwise the
        // hash would be squeezed by the subject.
        hash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(hash);
        QLabel *subject = highlightLabel(c.subject, Typography::caption, Palette::inkSecondary, this);
        subject->setObjectName(QStringLiteral("commit"));
        row->addWidget(subject, 1);
        column->addLayout(row);
    }
    if (const QString more = overflow(tile, compact); !more.isEmpty()) {
        QLabel *line = highlightLabel(more, Typography::caption, Palette::inkMuted, this);
        line->setObjectName(QStringLiteral("overflow"));
        column->addWidget(line);
    }
    column->addStretch(1);
    // The upstream line belongs to the compact form alone.
    if (compact && tile.upstream) {
        QLabel *up = highlightLabel(*tile.upstream, Typography::mono, Palette::inkFaint, this);
        up->setObjectName(QStringLiteral("upstream"));
        column->addWidget(up);
    }
}

// ---- board pictures ----------------------------------------------------------------------

namespace {

// Pictures of boards by their text and the screen's pixel ratio, about 96 MB of them.
QCache<QByteArray, QImage> &boardPictures()
{
    // Costs are counted in kilobytes, so 96 * 1024 is 96 MB. The cache owns its images and drops
    // the least recently used ones when the total is exceeded.
    static QCache<QByteArray, QImage> cache(96 * 1024);
    return cache;
}

// The hash keeps keys short however long the page is. The ratio is part of the key, as in "...@2",
// so a picture taken on an ordinary screen isn't reused on a dense one.
QByteArray pictureKey(const QString &html, qreal ratio)
{
    return QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Sha1).toHex() + '@' + QByteArray::number(ratio);
}

// A still is a web page of its own: a few at a time, the others wait their turn.
constexpr int stillsAtOnce = 2;
// State shared by all tiles. StillPlace alone changes the running count; waiting holds the draws
// that found no free place, oldest first.
struct Stills {
    int running = 0;
    std::deque<std::function<void()>> waiting;
};
Stills &stills()
{
    static Stills s;
    return s;
}

void startWaitingStill()
{
    Stills &all = stills();
    // A started entry may take no place, because its tile is gone or the picture is cached by now,
    // so the loop goes on until the places are full or the queue is empty.
    while (all.running < stillsAtOnce && !all.waiting.empty()) {
        // Moved out and popped before the call, since running it may push onto the same queue.
        const std::function<void()> start = std::move(all.waiting.front());
        all.waiting.pop_front();
        start();
    }
}

// Holds one of the running places for as long as its still lives.
class StillPlace : public QObject {
public:
    // As a child of the still it is destroyed along with it, so the place is given back whichever
    // way the still ends.
    explicit StillPlace(QObject *still) : QObject(still) { ++stills().running; }
    ~StillPlace() override
    {
        --stills().running;
        // Put off to the event loop, because this runs in the middle of the still's destruction.
        // At shutdown there may be no application object left to run it.
        if (qApp)
            QTimer::singleShot(0, qApp, &startWaitingStill);
    }
};

// The board is laid out at its own size; a huge one at a fraction of it (never below a quarter,
// the least the engine zooms to) so that its picture stays near 2048 pixels on its longer side.
qreal stillZoom(QSizeF board)
{
    // A board 4096 wide gets 0.5, one 1000 wide would get 2.05 and is held at 1, and one 10000
    // wide would get 0.2 and is held at 0.25, which makes a picture 2500 wide.
    return std::clamp(2048.0 / std::max(board.width(), board.height()), 0.25, 1.0);
}

} // namespace

// ---- tile ------------------------------------------------------------------------------

HighlightTileView::HighlightTileView(HighlightTile tile, MacHighlights *highlights, Fit fit, QWidget *parent, std::optional<ColorScheme> scheme)
    : QWidget(parent), m_highlights(highlights), m_fit(fit), m_scheme(scheme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setTile(std::move(tile));
}

// A scheme given at construction fixes the colours; without one they follow the current theme.
QColor HighlightTileView::color(const AdaptiveColor &c) const
{
    return m_scheme ? c.resolve(m_scheme) : c.current();
}

// Changing to another id drops the running still and loads again. The same non-empty id keeps the
// picture and refreshes just the name, the card and the painting.
void HighlightTileView::setTile(HighlightTile tile)
{
    const bool sameId = tile.id == m_tile.id && !m_tile.id.isEmpty();
    m_tile = std::move(tile);
    // Deleting the still also frees its rendering place through StillPlace.
    if (!sameId)
        delete m_still.data();
    setAccessibleName(highlightKindLabel(m_tile.kind) + QStringLiteral(": ") + m_tile.caption);
    delete m_card;
    m_card = nullptr;
    if (m_tile.kind == QLatin1StringView("shipped")) {
        // A covering tile gets the compact card. The card is rebuilt on each call, as its labels
        // are filled in its constructor.
        m_card = new HighlightShippedCard(m_tile, m_fit == Fit::cover, this);
        m_card->setGeometry(rect());
        m_card->show();
    }
    if (!sameId)
        load();
    update();
}

QString HighlightTileView::boardName() const
{
    return m_tile.caption.isEmpty() ? boardDisplayName(m_tile.file.value_or(QString())) : m_tile.caption;
}

void HighlightTileView::load()
{
    // Raising the number makes replies to earlier loads stale; the settle functions compare it
    // before storing anything.
    const quint64 run = ++m_run;
    if (!m_highlights)
        return;
    const QPointer<HighlightTileView> self(this);
    if (m_tile.kind == QLatin1StringView("board")) {
        auto future = m_highlights->boardFor(m_tile);
        auto settle = [self, run](const std::optional<QString> &html) {
            if (!self || self->m_run != run)
                return;
            self->m_missing = !html;
            self->m_html = html;
            if (html) {
                const auto [w, h] = quorvel::boardSize(*html);
                self->m_boardSize = QSizeF(w, h);
                self->drawBoard();
            }
            self->update();
        };
        // A finished future is handled at once, which avoids painting the fallback first. It may
        // hold no result, for example after being cancelled, and result() must not be called then.
        if (future.isFinished())
            settle(future.resultCount() ? future.result() : std::nullopt);
        else
            future.then(this, settle);
        return;
    }
    if (!m_tile.isPicture())
        return;
    if (auto known = m_highlights->picture(m_tile.id)) {
        m_data = known;
        // An invalid size never equals the tile's size, so the next paint is forced to decode the
        // new bytes.
        m_pixmapFor = QSize();
        update();
        return;
    }
    auto future = m_highlights->fetch(m_tile.id);
    auto settle = [self, run](const MacHighlights::Picture &bytes) {
        // A slower load for an earlier tile stores nothing here.
        if (!self || self->m_run != run)
            return;
        self->m_data = bytes;
        self->m_missing = !bytes;
        self->m_pixmapFor = QSize();
        self->update();
    };
    if (future.isFinished())
        settle(future.resultCount() ? future.result() : std::nullopt);
    else
        future.then(this, settle);
}

// The larger ratio fills the tile and the smaller one fits inside it. For a 300 by 200 tile and a
// 1000 by 1000 board the ratios are 0.3 and 0.2. An empty board gives 0 instead of a division by
// zero.
double HighlightTileView::boardScale(QSizeF tile, QSizeF board, Fit fit)
{
    if (board.isEmpty())
        return 0;
    const double sx = tile.width() / board.width();
    const double sy = tile.height() / board.height();
    return fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy);
}

QRectF HighlightTileView::boardFrame() const
{
    if (m_board.isNull())
        return {};
    // Scaled from the board's logical size when the picture was taken, not from the image's
    // pixels, which depend on zoom and screen ratio.
    const double s = boardScale(size(), m_pictureOf, m_fit);
    const QSizeF shown = m_pictureOf * s;
    // A covering board is anchored at its top left and cut at the right or bottom: 300 by 300 in a
    // 300 by 200 tile loses the lowest 100. A fitted one is centred.
    if (m_fit == Fit::cover)
        return QRectF(QPointF(0, 0), shown);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void HighlightTileView::drawBoard()
{
    // Does nothing without a page, while a still is at work, or while this tile is already queued,
    // so it can be called repeatedly.
    if (!m_html || m_still || m_waitsForStill)
        return;
    const qreal ratio = devicePixelRatioF();
    if (const QImage *known = boardPictures().object(pictureKey(*m_html, ratio))) {
        m_board = *known;
        m_pictureOf = m_boardSize;
        update();
        return;
    }
    // A still draws only on screen: a tile not shown yet draws its board once it is.
    if (!isVisible())
        return;
    if (stills().running >= stillsAtOnce) {
        // The flag stops a second entry for the same tile. The queued function holds a guarded
        // pointer, since the tile may be deleted while waiting.
        m_waitsForStill = true;
        stills().waiting.push_back([self = QPointer<HighlightTileView>(this)] {
            if (!self)
                return;
            self->m_waitsForStill = false;
            self->drawBoard();
        });
        return;
    }
    const QString html = *m_html;
    const QSizeF board = m_boardSize;
    const qreal zoom = stillZoom(board);
    auto *still = new BoardStillView(html, this);
    // Takes the place right after the still is created, so any way out below that deletes the
    // still also returns it.
    new StillPlace(still);
    m_still = still;
    still->page()->setZoomFactor(zoom);
    // Laid out at the board's own size beside the tile's face, where the tile's clip hides it.
    const QSize laid(int(std::ceil(board.width() * zoom)), int(std::ceil(board.height() * zoom)));
    still->setGeometry(-laid.width() - 64, 0, laid.width(), laid.height());
    still->show();
    if (!still->isLoaded()) {
        delete still;
        return;
    }
    const QPointer<BoardStillView> guard(still);
    connect(still->page(), &WebPage::loadFinished, this, [this, guard, zoom] {
        if (!guard)
            return;
        guard->page()->setZoomFactor(zoom);
        // The engine paints a moment after the load; the second look takes late fonts and layout.
        QTimer::singleShot(150, this, [this, guard] {
            // Skips a timer that outlived its still, as after a change of tile. The early look
            // shows something soon and leaves the still running for the later one.
            if (guard == m_still)
                takeBoardPicture(false);
        });
        QTimer::singleShot(800, this, [this, guard] {
            if (guard == m_still)
                takeBoardPicture(true);
        });
    });
    // A page that never finishes still gives up its place.
    QTimer::singleShot(15000, still, [this, guard] {
        if (guard == m_still)
            takeBoardPicture(true);
    });
}

// Grabs the still into the tile. Only the last look is cached and ends the still; a failed grab
// leaves the earlier picture in place.
void HighlightTileView::takeBoardPicture(bool last)
{
    if (!m_still || !m_html)
        return;
    const QImage picture = m_still->grab().toImage();
    if (!picture.isNull()) {
        m_board = picture;
        m_pictureOf = m_boardSize;
        if (last)
            boardPictures().insert(pictureKey(*m_html, devicePixelRatioF()), new QImage(picture),
                                   int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024)));
        update();
    }
    if (last) {
        // The pointer is cleared now, but the rendering place is freed only when the still is
        // really destroyed.
        m_still->deleteLater();
        m_still = nullptr;
    }
}

void HighlightTileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on a board whose page arrived while the tile was hidden, when drawBoard() refuses
    // to render.
    if (m_html && m_board.isNull())
        drawBoard();
}

void HighlightTileView::ensureDecoded()
{
    // Decoded when drawn, at the size drawn: layouts may resize a tile many times before.
    if (m_data && size() != m_pixmapFor)
        decode();
}

void HighlightTileView::decode()
{
    // In device pixels: a 200 by 100 tile at ratio 2 asks for 400 by 200.
    const QSize box = size() * devicePixelRatioF();
    m_pixmap = QPixmap();
    // Recorded before decoding and kept even if it fails, so bytes that can't be decoded aren't
    // tried again on each paint at the same size.
    m_pixmapFor = size();
    if (m_data && !box.isEmpty()) {
        const QImage image = HighlightPicture::decode(*m_data, box, m_fit == Fit::cover);
        if (!image.isNull()) {
            m_pixmap = QPixmap::fromImage(image);
            m_pixmap.setDevicePixelRatio(devicePixelRatioF());
        }
    }
    update();
}

void HighlightTileView::resizeEvent(QResizeEvent *)
{
    if (m_card)
        m_card->setGeometry(rect());
}

void HighlightTileView::paintEvent(QPaintEvent *)
{
    // The commits card is a child that fills the tile and paints itself.
    if (m_card)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    if (m_tile.kind == QLatin1StringView("board")) {
        p.fillRect(r, color(Palette::surface));
        if (!m_board.isNull()) {
            p.setClipRect(r);
            p.drawImage(boardFrame(), m_board);
            return;
        }
        p.setFont(Typography::caption.font());
        // Until a picture is there the board's name stands in, in a different ink once the board
        // is known to be missing.
        p.setPen(color(m_missing ? Palette::inkSecondary : Palette::inkDisabled));
        p.drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, displayCut(boardName(), Qt::ElideRight, singleLineDisplayLimit));
        return;
    }
    if (!m_tile.isPicture())
        return;
    ensureDecoded();
    p.fillRect(r, color(Palette::sunken));
    if (!m_pixmap.isNull()) {
        const QSizeF shown = m_pixmap.deviceIndependentSize();
        // Centred, so a covering picture loses equal parts on both sides: 400 by 200 in a 300 by
        // 200 tile starts at x -50. The clip cuts the overhang.
        const QSizeF target = shown.scaled(r.size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF place(r.center().x() - target.width() / 2, r.center().y() - target.height() / 2, target.width(), target.height());
        p.setClipRect(r);
        p.drawPixmap(place, m_pixmap, QRectF(QPointF(0, 0), m_pixmap.size()));
        return;
    }
    const QRectF symbol(r.center().x() - 8.5, r.center().y() - 8.5, 17, 17);
    icons::paint(p, icons::standInForSymbol(u"photo"), symbol, color(Palette::inkDisabled));
}

// ---- marks -------------------------------------------------------------------------------

HighlightMoreBadge::HighlightMoreBadge(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Called explicitly for counts of 1 and up too, because a badge added to a tile already on
    // screen would otherwise stay hidden.
    setVisible(count >= 1);
    resize(sizeHint());
}

// HighlightTileButton places the badge by this size, so the text measured here must be the text
// paintEvent draws.
QSize HighlightMoreBadge::sizeHint() const
{
    if (m_count < 1)
        return {0, 0};
    const QFontMetrics fm(Typography::captionStrong.font());
    return {fm.horizontalAdvance(QStringLiteral("+") + QString::number(m_count)) + 12, fm.height() + 4};
}

void HighlightMoreBadge::paintEvent(QPaintEvent *)
{
    if (m_count < 1)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::black.opacity(0.85));
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(Palette::white.color());
    p.setFont(Typography::captionStrong.font());
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("+") + QString::number(m_count));
}

HighlightMoreVeil::HighlightMoreVeil(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden below 1, so a tile with nothing left out keeps its picture undimmed.
    setVisible(count >= 1);
}

void HighlightMoreVeil::paintEvent(QPaintEvent *)
{
    if (m_count < 1)
        return;
    QPainter p(this);
    p.fillRect(rect(), Palette::black.opacity(0.55));
    p.setPen(Palette::white.color());
    p.setFont(Typography::title.font());
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("+") + QString::number(m_count));
}

} // namespace quorvel
