/*
 * Shows one line's highlights a frame at a time, as a reel or a picture viewer, on a stage that
 * keeps its dark colours whatever the appearance. The frame list is worked out afresh from the
 * line and the session on each call, and the position is an index into that list. Taps, drags,
 * horizontal scrolls and new data change the index or the line, then rebuild() throws away the
 * child widgets and makes new ones, and place() sets their geometry by hand. The viewer does not
 * close itself or open a board, session or changes: it emits signals for those.
 */
#include "Features/Highlights/Views/HighlightViewer.h"

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Highlights/Model/HighlightPicture.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Glass.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

constexpr auto kDark = ColorScheme::dark;
// Palette colours adapt to the appearance, so they are resolved here to the dark variant; painting
// with an unresolved one could give light-mode colours on the dark stage.
QColor dark(const AdaptiveColor &c) { return c.resolve(kDark); }

// The time is converted to the local zone before its date is dropped; the locale then decides
// between 12 and 24 hours.
QString shortTime(const QDateTime &at) { return QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat); }

// Labels here may wrap: they are laid out by width.
QLabel *text(const QString &t, const FontSpec &font, const QColor &color, QWidget *parent)
{
    // highlightLabel is called with its default of one line, so a caller whose text may run longer
    // turns word wrap on itself.
    QLabel *l = highlightLabel(t, font, color, parent);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return l;
}

const FontSpec kSmall {"IBMPlexSans", 11, TextStyle::caption};
const FontSpec kCaption {"IBMPlexSans", 12, TextStyle::subheadline};
const FontSpec kBody {"IBMPlexSans", 13, TextStyle::body};
const FontSpec kTitle {"IBMPlexSans-SmBld", 13, TextStyle::body};
const FontSpec kChip {"IBMPlexSans-SmBld", 10, TextStyle::caption2};

// The frame's label and time on a capsule; gold for the person's own words.
class FrameChip : public QWidget {
public:
    FrameChip(const HighlightFrame &frame, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text = (frame.label + QStringLiteral(" \u00b7 ") + shortTime(frame.at)).toUpper();
        // Tile frames without a word are tested first, so they stay plain; among words, only
        // "asked" and "chose" are gold, and "said" is not.
        m_gold = frame.word && (frame.word->kind == QLatin1StringView("asked") || frame.word->kind == QLatin1StringView("chose"));
        QFont f = kChip.font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        m_font = f;
        // Measured from the font that already carries the letter spacing. With plain metrics a
        // ten-character text would come out about 5 px too narrow and be clipped. The 16 and 8
        // leave 8 px at each side and 4 px above and below.
        const QFontMetrics fm(f);
        setFixedSize(fm.horizontalAdvance(m_text) + 16, fm.height() + 8);
    }
    bool isGold() const { return m_gold; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_gold ? Palette::gold.color() : dark(Palette::line));
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setPen(m_gold ? Palette::nearBlack.color() : dark(Palette::ink));
        p.setFont(m_font);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_gold = false;
    QFont m_font;
};

// A round icon over a title; prominent fills the circle with ink.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const QString &title, const QString &symbol, bool prominent, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol), m_prominent(prominent)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Room for the 40 px circle, a 4 px gap and one line of text. paintEvent starts the title
        // at y 44, so the two must change together.
        setMinimumSize(56, 40 + 4 + QFontMetrics(kSmall.font()).height());
    }
    bool isProminent() const { return m_prominent; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        // At the minimum width of 56 the circle runs from x 8 to 48. The half pixel at the top
        // keeps the 1 px outline inside the widget instead of cutting it at the edge.
        const QRectF circle(width() / 2.0 - 20, 0.5, 40, 40);
        p.setBrush(m_prominent ? dark(Palette::ink) : dark(Palette::line));
        p.setPen(QPen(on ? dark(Palette::lineStrong) : dark(Palette::well), 1));
        p.drawEllipse(circle);
        const QColor glyph = m_prominent ? dark(Palette::background) : on ? dark(Palette::ink) : dark(Palette::inkDisabled);
        icons::paint(p, icons::standInForSymbol(m_symbol), QRectF(circle.center().x() - 6.5, circle.center().y() - 6.5, 13, 13), glyph);
        p.setPen(on ? dark(Palette::inkSecondary) : dark(Palette::inkDisabled));
        p.setFont(kSmall.font());
        p.drawText(QRectF(0, 44, width(), height() - 44), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QString m_symbol;
    bool m_prominent;
};

// The bars (reel mode) or dots (picture mode) of the position.
class Progress : public QWidget {
public:
    Progress(bool reel, int count, int index, QWidget *parent) : QWidget(parent), m_reel(reel), m_count(count), m_index(index)
    {
        setObjectName(QStringLiteral("progress"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The height is the top margin plus the mark: 14 for bars, 20 for dots. place() puts the
        // header straight below it, and paintEvent uses the same 12 and 14 as its top offsets.
        setFixedHeight(reel ? 12 + 2 : 14 + 6);
    }
    // An empty list is given index -1, which makes this 0 and lights no bar.
    int lit() const { return m_index + 1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (m_reel) {
            // 14 px at each side and 4 px between bars: 880 wide with 4 frames gives (880 - 28 -
            // 12) / 4 = 210 per bar. The two max() calls keep an empty list from adding a gap or
            // dividing by zero.
            const qreal w = (width() - 28 - 4.0 * std::max(0, m_count - 1)) / std::max(1, m_count);
            for (int i = 0; i < m_count; ++i) {
                // Bars fill up to and including the current frame, while the dots below light the
                // current one alone.
                p.setBrush(i <= m_index ? dark(Palette::ink) : dark(Palette::lineBold));
                p.drawRoundedRect(QRectF(14 + i * (w + 4), 12, w, 2), 1, 1);
            }
            return;
        }
        if (m_count < 2)
            return; // keeps its space
        // Dots of 6 px with 6 px gaps: 5 frames take 30 + 24 = 54, so at width 880 the first
        // starts at 440 - 27 = 413 and the next at 425.
        const qreal total = m_count * 6 + (m_count - 1) * 6;
        for (int i = 0; i < m_count; ++i) {
            p.setBrush(i == m_index ? dark(Palette::ink) : dark(Palette::lineBold));
            p.drawEllipse(QRectF(width() / 2.0 - total / 2 + i * 12, 14, 6, 6));
        }
    }

private:
    bool m_reel;
    int m_count;
    int m_index;
};

} // namespace

// The children are built here once, before the start tile is looked up; the first showEvent finds
// its index and builds them again. The timer ends a horizontal scroll that sends no end phase,
// after 150 ms without movement.
HighlightViewerView::HighlightViewerView(CommandCenterLine line, MacHighlights *highlights, std::optional<QString> startTile,
                                         std::optional<Session> sessionNow, QWidget *parent)
    : QWidget(parent), m_line(std::move(line)), m_highlights(highlights), m_startTile(std::move(startTile)),
      m_sessionNow(std::move(sessionNow))
{
    tagComponent(this, QStringLiteral("HighlightViewerView"));
    resize(880, 550);
    m_wheelEnd = new QTimer(this);
    m_wheelEnd->setSingleShot(true);
    m_wheelEnd->setInterval(150);
    connect(m_wheelEnd, &QTimer::timeout, this, [this] {
        swipe(m_wheelTravel);
        m_wheelTravel = 0;
    });
    // The starting count for setLine, which asks to close only when the count changes to zero, so
    // a line that was empty from the start does not trigger it.
    m_lastCount = int(frames().size());
    rebuild();
}

// Computed on each call, because a session that starts or stops needing an answer is an input to
// the layout. The name hides QWidget::layout(); this widget has no Qt layout, and place() does
// that work.
HighlightLayout HighlightViewerView::layout() const
{
    const bool asking = m_sessionNow && m_sessionNow->needsAnswer();
    return HighlightLayout(m_line.highlights.value_or(Highlights {}), asking, false);
}

bool HighlightViewerView::isReel() const { return layout().opens == HighlightOpens::reel; }

// The two modes have different lists: the reel takes its frames from the whole highlights, the
// picture viewer only from the pictures the layout picked. An index is therefore meaningful only
// for the mode it was set in.
std::vector<HighlightFrame> HighlightViewerView::frames() const
{
    const HighlightLayout l = layout();
    if (l.opens == HighlightOpens::reel)
        return HighlightFrame::frames(m_line.highlights.value_or(Highlights {}));
    return HighlightFrame::pictureFrames(l.pictures);
}

std::optional<HighlightFrame> HighlightViewerView::current() const
{
    const auto f = frames();
    if (f.empty())
        return std::nullopt;
    // Clamped for reading only, m_index itself is left alone: index 5 in a list of 3 reads frame
    // 2. The empty list has to be ruled out first, as the upper bound would be -1.
    return f[size_t(std::min<int>(int(f.size()) - 1, std::max(m_index, 0)))];
}

// Keeps the position by number, not by frame. When the list shrinks from 5 to 3 while frame index
// 4 is open, the index becomes 2, the new last frame.
void HighlightViewerView::setLine(CommandCenterLine line)
{
    m_line = std::move(line);
    const int count = int(frames().size());
    if (count != m_lastCount) {
        m_lastCount = count;
        if (count == 0) {
            // The function goes on to rebuild() after this signal, so a receiver must not delete
            // the viewer on the spot; deleteLater() leaves it alive until control is back in the
            // event loop.
            emit closeAsked();
        } else {
            m_index = std::min(m_index, count - 1);
        }
    }
    rebuild();
}

// Goes through setLine with the unchanged line, since the session can alter the mode and with it
// the number of frames; the count check and clamping there are needed here too. The line is passed
// as a copy, so moving it back into m_line is harmless.
void HighlightViewerView::setSessionNow(std::optional<Session> session)
{
    m_sessionNow = std::move(session);
    setLine(m_line);
}

void HighlightViewerView::showEvent(QShowEvent *)
{
    // Runs for the first show only. Hiding and showing the viewer again keeps the frame the person
    // had reached instead of jumping back to the start tile.
    if (m_started)
        return;
    m_started = true;
    m_index = HighlightFrame::index(m_startTile, frames());
    if (m_highlights)
        m_highlights->cache().prune(QDateTime::currentDateTime());
    rebuild();
}

void HighlightViewerView::previous()
{
    if (m_index < 1)
        return;
    --m_index;
    rebuild();
}

void HighlightViewerView::next()
{
    // The size is cast to int before the subtraction: for an empty list the limit is then -1 and
    // the call returns, where an unsigned 0 - 1 would wrap to a huge number. Neither end wraps
    // round to the other.
    if (m_index >= int(frames().size()) - 1)
        return;
    ++m_index;
    rebuild();
}

// Says where a tile came from, for the line under its caption. A board without a file and a kind
// not listed here give an empty string.
QString HighlightViewerView::sourceLine(const HighlightTile &tile)
{
    if (tile.kind == QLatin1StringView("board"))
        return tile.file ? boardDisplayName(*tile.file) : QString();
    if (tile.kind == QLatin1StringView("screen"))
        return QStringLiteral("The agent's screenshot");
    if (tile.kind == QLatin1StringView("yours"))
        return QStringLiteral("Your picture");
    return {};
}

// The text that Copy puts on the clipboard when there is no readable picture. Words go as they are
// and other tiles as their caption, while a shipped tile lists its commits: with no caption and
// one commit "a1b2" named "Fix" the result is "Pushed", a line break, then "a1b2 Fix".
QString HighlightViewerView::shareText(const HighlightFrame &frame)
{
    if (frame.word)
        return frame.word->text;
    if (!frame.tile)
        return {};
    const HighlightTile &t = *frame.tile;
    if (t.kind != QLatin1StringView("shipped"))
        return t.caption;
    QStringList parts {t.caption.isEmpty() ? QStringLiteral("Pushed") : t.caption};
    QStringList commits;
    for (const auto &c : t.commits.value_or(std::vector<ActivityEntry::PushedCommit> {}))
        commits << c.hash + QLatin1Char(' ') + c.subject;
    if (!commits.isEmpty())
        parts << commits.join(QLatin1Char('\n'));
    return parts.join(QLatin1Char('\n'));
}

// The index counts from zero and the heading from one: index 1 of 5 frames ends in "2 of 5". A
// tile is named by its kind, a word by the frame's own label.
QString HighlightViewerView::heading() const
{
    const auto f = current();
    if (!f)
        return {};
    const QString head = f->tile ? highlightKindLabel(f->tile->kind) : f->label;
    return head + QStringLiteral(" \u00b7 ") + QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(frames().size());
}

// Builds the menu but does not open it; the caller pops it up. It deletes itself on closing, so it
// is made new for each use and must not be kept. Without a current frame it comes back empty, not
// null.
QMenu *HighlightViewerView::shareMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("share"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto f = current();
    if (!f)
        return menu;
    const bool picture = f->tile && (f->tile->kind == QLatin1StringView("screen") || f->tile->kind == QLatin1StringView("yours"));
    // The bytes are fetched once, while the menu is built. The actions hold their own copies, so
    // they still act on this picture if the viewer has moved to another frame by the time one is
    // chosen.
    const auto bytes = picture && m_highlights ? m_highlights->picture(f->tile->id) : std::nullopt;
    if (bytes && HighlightPicture::isReadable(*bytes)) {
        const HighlightTile tile = *f->tile;
        const QByteArray data = *bytes;
        menu->addAction(QStringLiteral("Copy"), this, [data] { QGuiApplication::clipboard()->setImage(QImage::fromData(data)); });
        menu->addAction(QStringLiteral("Save As\u2026"), this, [this, tile, data] {
            const QString suggested = QFileInfo(HighlightPicture::shareFilePath(tile.id, tile.mime)).fileName();
            const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), suggested);
            if (path.isEmpty())
                return;
            // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
            // interrupted or failed write leaves a file already at that path as it was.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(data);
                file.commit();
            }
        });
        menu->addAction(QStringLiteral("Open"), this, [tile, data] {
            // Nothing to open when the picture could not be written.
            if (const QString path = HighlightPicture::writeShareFile(tile.id, tile.mime, data); !path.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
        return menu;
    }
    const QString shared = shareText(*f);
    menu->addAction(QStringLiteral("Copy"), this, [shared] {
        QClipboard *board = QGuiApplication::clipboard();
        board->clear();
        board->setText(shared);
    });
    return menu;
}

// Returns null where there is nothing to offer: no frame, a shipped tile, or a frame with neither
// tile nor word. Callers must test for it. As with shareMenu(), the menu deletes itself on
// closing.
QMenu *HighlightViewerView::contextMenu()
{
    const auto f = current();
    if (!f || (f->tile && f->tile->kind == QLatin1StringView("shipped")) || (!f->tile && !f->word))
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (f->tile) {
        const QString id = f->tile->id;
        // The action keeps the id, not the frame, so it removes the tile that was clicked even if
        // another one is current by then. The frames are read from m_line, so the tile leaves the
        // viewer once setLine brings a line without it.
        menu->addAction(icons::icon(Iconoir::xmarkCircle, 16), QStringLiteral("Remove from highlights"), this, [this, id] {
            if (m_highlights)
                m_highlights->remove(id, m_line.id);
        });
    } else {
        const QString words = f->word->text;
        menu->addAction(icons::icon(Iconoir::copy, 16), QStringLiteral("Copy words"), this, [words] {
            QClipboard *board = QGuiApplication::clipboard();
            board->clear();
            board->setText(words);
        });
    }
    return menu;
}

void HighlightViewerView::contextMenuEvent(QContextMenuEvent *event)
{
    // Position and stage geometry are both in the viewer's coordinates. The header, the caption
    // and the dark space around the stage get no menu.
    if (m_stage && m_stage->geometry().contains(event->pos()))
        if (QMenu *menu = contextMenu())
            menu->popup(event->globalPos());
}

// Deletes the children at once and makes them anew for the current index, so no pointer to one of
// them may be kept across this call. Menus are children of the viewer itself, which lets an open
// one outlive a rebuild.
void HighlightViewerView::rebuild()
{
    for (QWidget *w : {m_progress, m_header, m_stage, m_caption, m_actionsRow})
        delete w;
    // Cleared because the stage, caption and action row are made again only when there is a frame;
    // place() and paintEvent read null as "not there".
    m_progress = m_header = m_stage = m_caption = m_actionsRow = nullptr;
    const auto all = frames();
    const bool reel = isReel();
    setObjectName(reel ? QStringLiteral("highlights-reel") : QStringLiteral("highlights-viewer"));
    setAccessibleName(objectName());
    m_progress = new Progress(reel, int(all.size()), std::min<int>(m_index, int(all.size()) - 1), this);
    // A child added to a widget that is already visible stays hidden until it is shown, which is
    // why each part made here gets its own show().
    m_progress->show();

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(14, 8, 14, 0);
    header->setSpacing(8);
    ThemedColor dotColor = QColor(dark(Palette::inkMuted));
    bool hollow = false;
    if (m_sessionNow) {
        // Needing the person outranks the status: a waiting session that needs them gets a gold
        // dot, not a green one. Background work only makes the dot hollow and leaves its colour.
        if (m_sessionNow->needsYou())
            dotColor = Palette::gold;
        else
            switch (m_sessionNow->status) {
            case SessionStatus::waiting:
                dotColor = Palette::green;
                break;
            case SessionStatus::working:
                dotColor = Palette::blue;
                break;
            case SessionStatus::idle:
                dotColor = QColor(dark(Palette::inkMuted));
                break;
            case SessionStatus::gone:
                dotColor = QColor(dark(Palette::inkFaint));
                break;
            }
        hollow = m_sessionNow->hasBackgroundWork();
    }
    auto *dot = new Dot(dotColor, 8, hollow, m_header);
    dot->setObjectName(QStringLiteral("sessionDot"));
    header->addWidget(dot);
    QLabel *title = text(m_line.title.value_or(QStringLiteral("Session")), kTitle, dark(Palette::ink), m_header);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    header->addWidget(text(QStringLiteral("\u00b7 ") + shortTime(m_line.at), kSmall, dark(Palette::inkMuted), m_header));
    header->addStretch(1);
    auto *close = new ControlIcon(QStringLiteral("xmark"), Typography::IconSize::regular, QFont::DemiBold, QColor(dark(Palette::ink)), GlassTone::plain, 44, m_header);
    close->setObjectName(QStringLiteral("highlights-close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        emit closeAsked();
    });
    header->addWidget(close);
    m_header->show();

    const auto f = current();
    if (f) {
        // The stage.
        if (f->tile && f->tile->kind == QLatin1StringView("shipped")) {
            m_stage = new HighlightShippedCard(*f->tile, false, this);
        } else if (f->tile) {
            m_stage = new QWidget(this);
            // The stage has no layout, so the view gets its size from place(), which looks it up
            // as a child of the stage. The scheme is passed so that the tile does not follow a
            // light appearance.
            auto *view = new HighlightTileView(*f->tile, m_highlights, HighlightTileView::Fit::whole, m_stage, kDark);
            view->setObjectName(QStringLiteral("tile"));
            (new FrameChip(*f, m_stage))->move(8, 8);
            // Keeps the picture at the bottom of the stack, with the chip visible in its corner.
            view->lower();
        } else if (f->word) {
            m_stage = new QWidget(this);
            auto *column = new QVBoxLayout(m_stage);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(10);
            column->addWidget(new FrameChip(*f, m_stage));
            // The agent's words are set as plain body text; the person's get the smaller font and
            // the bordered box below.
            const bool said = f->word->kind == QLatin1StringView("said");
            QLabel *words = text(f->word->text, said ? kBody : kCaption, dark(Palette::ink), m_stage);
            words->setObjectName(QStringLiteral("words"));
            words->setWordWrap(true);
            // A left drag on the words selects text and is taken by the label, so it does not
            // count as a swipe.
            words->setTextInteractionFlags(Qt::TextSelectableByMouse);
            if (!said)
                // The stage is dark in both appearances: its colours are the dark ones.
                setThemedStyleSheet(words, QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 16px; padding: 12px 14px; }"),
                                    {dark(Palette::sunken), dark(Palette::lineStrong)});
            column->addWidget(words);
            column->addStretch(1);
        }
        if (m_stage) {
            // A name the stage already carries is kept; "stage" is only the fallback.
            m_stage->setObjectName(m_stage->objectName().isEmpty() ? QStringLiteral("stage") : m_stage->objectName());
            m_stage->show();
        }

        // The caption.
        m_caption = new QWidget(this);
        auto *caption = new QVBoxLayout(m_caption);
        caption->setContentsMargins(16, 10, 16, 10);
        caption->setSpacing(4);
        auto *over = new Overline(heading(), QColor(dark(Palette::inkFaint)), m_caption);
        over->setObjectName(QStringLiteral("heading"));
        caption->addWidget(over);
        // Three cases: a picture or board shows its caption and source, a word shows who said it,
        // and a shipped tile shows its upstream if it has one. A shipped tile without an upstream
        // has the heading alone.
        if (f->tile && f->tile->kind != QLatin1StringView("shipped")) {
            QLabel *c = text(f->tile->caption, kCaption, dark(Palette::ink), m_caption);
            c->setWordWrap(true);
            caption->addWidget(c);
            QLabel *source = text(sourceLine(*f->tile), kSmall, dark(Palette::inkMuted), m_caption);
            source->setObjectName(QStringLiteral("source"));
            caption->addWidget(source);
        } else if (f->word) {
            QLabel *source = text(f->word->kind == QLatin1StringView("said") ? QStringLiteral("The agent's own words, from the activity")
                                                                             : QStringLiteral("Your prompt"),
                                  kSmall, dark(Palette::inkMuted), m_caption);
            source->setObjectName(QStringLiteral("source"));
            caption->addWidget(source);
        } else if (f->tile && f->tile->upstream) {
            QLabel *source = text(*f->tile->upstream, kSmall, dark(Palette::inkMuted), m_caption);
            source->setObjectName(QStringLiteral("source"));
            caption->addWidget(source);
        }
        m_caption->show();

        // The action row.
        m_actionsRow = new QWidget(this);
        auto *row = new QHBoxLayout(m_actionsRow);
        row->setContentsMargins(0, 6, 0, 14);
        row->setSpacing(0);
        const bool shipped = f->tile && f->tile->kind == QLatin1StringView("shipped");
        // True when the first button has somewhere to lead. It then is enabled and prominent;
        // otherwise it is dimmed and Session becomes the prominent one, so exactly one of the two
        // stands out.
        const bool first = f->tile && (shipped || f->tile->kind == QLatin1StringView("board"));
        auto *board = new ActionButton(shipped ? QStringLiteral("Changes") : QStringLiteral("Board"),
                                       shipped ? QStringLiteral("arrow.up.right.square") : QStringLiteral("rectangle.on.rectangle"), first, m_actionsRow);
        board->setObjectName(QStringLiteral("action-board"));
        board->setEnabled(first);
        board->setAccessibleName(board->text() + (first ? QString() : QStringLiteral(", dimmed")));
        // The tile is captured by value, so the signal carries the tile this button was built for.
        connect(board, &QAbstractButton::clicked, this, [this, tile = f->tile, shipped] {
            if (shipped)
                emit changesAsked();
            else if (tile)
                emit boardAsked(*tile);
        });
        auto *session = new ActionButton(QStringLiteral("Session"), QStringLiteral("terminal"), !first, m_actionsRow);
        session->setObjectName(QStringLiteral("action-session"));
        session->setAccessibleName(QStringLiteral("Session"));
        connect(session, &QAbstractButton::clicked, this, [this] {
            emit sessionAsked();
        });
        auto *share = new ActionButton(QStringLiteral("Share"), QStringLiteral("square.and.arrow.up"), false, m_actionsRow);
        share->setObjectName(QStringLiteral("action-share"));
        share->setAccessibleName(QStringLiteral("Share"));
        // popup() returns at once, with the menu's corner at the button's lower left; the menu
        // frees itself when closed.
        connect(share, &QAbstractButton::clicked, this, [this, share] { shareMenu()->popup(share->mapToGlobal(QPoint(0, share->height()))); });
        for (QWidget *b : {static_cast<QWidget *>(board), static_cast<QWidget *>(session), static_cast<QWidget *>(share)})
            row->addWidget(b, 1);
        Hairline::overEdge(m_actionsRow, Qt::TopEdge);
        m_actionsRow->show();
    }
    place();
    // The outline round a tile is painted by the viewer, not by the stage, so a new stage geometry
    // needs a repaint here.
    update();
}

// Works inwards from both ends: progress and header from the top, action row and caption from the
// bottom, and the stage in what is left. It must run after the children exist and again on each
// resize.
void HighlightViewerView::place()
{
    const int W = width();
    const int H = height();
    int y = 0;
    if (m_progress) {
        m_progress->setGeometry(0, 0, W, m_progress->height());
        y = m_progress->height();
    }
    if (m_header) {
        const int h = m_header->sizeHint().height();
        m_header->setGeometry(0, y, W, h);
        y += h;
    }
    if (!m_stage)
        return;
    const int rowWidth = std::min(W, 640);
    const int actionsHeight = m_actionsRow ? m_actionsRow->sizeHint().height() : 0;
    // Wrapped text needs its height for the actual width, or long captions would be cut.
    // heightForWidth() gives -1 when the height does not depend on the width, and then the size
    // hint is used.
    const int captionHeight = m_caption ? m_caption->heightForWidth(rowWidth) > 0 ? m_caption->heightForWidth(rowWidth) : m_caption->sizeHint().height() : 0;
    int bottom = H;
    if (m_actionsRow) {
        m_actionsRow->setGeometry((W - rowWidth) / 2, H - actionsHeight, rowWidth, actionsHeight);
        bottom -= actionsHeight;
    }
    if (m_caption) {
        m_caption->setGeometry((W - rowWidth) / 2, bottom - captionHeight, rowWidth, captionHeight);
        bottom -= captionHeight;
    }
    const auto f = current();
    // A picture or board takes at most 56% of the height, 308 of 550, even with more room free. In
    // a very short window the room would go negative, so it stops at 0.
    const int limit = int(0.56 * H);
    const int room = std::max(0, bottom - y);
    QRect stage;
    if (f && f->tile && f->tile->kind != QLatin1StringView("shipped")) {
        // 1.6 stands in when the tile states no size; a stated side below 1 also falls back to it,
        // which avoids dividing by zero.
        double ratio = 1280.0 / 800.0;
        if (f->tile->width && f->tile->height && *f->tile->width >= 1 && *f->tile->height >= 1)
            ratio = double(*f->tile->width) / double(*f->tile->height);
        // The 1000 only gives the ratio a shape to scale. At 880 by 550 with ratio 1.6 and at
        // least 308 of room, 1600 by 1000 is fitted into 856 by 308 and becomes 493 by 308, placed
        // at x 193.
        const QSize fit = QSizeF(ratio * 1000, 1000).scaled(QSizeF(W - 24, std::min(limit, room)), Qt::KeepAspectRatio).toSize();
        stage = QRect((W - fit.width()) / 2, y + (room - fit.height()) / 2, fit.width(), fit.height());
        if (auto *view = m_stage->findChild<HighlightTileView *>())
            view->setGeometry(0, 0, fit.width(), fit.height());
    } else {
        const int w = std::min(W - 32, 640);
        // Cards and words are not held to the 56% limit, only to the free room. The larger of the
        // two heights is taken, so a heightForWidth() of -1 loses to the size hint.
        const int h = std::min(room, std::max(m_stage->sizeHint().height(), m_stage->heightForWidth(w)));
        stage = QRect((W - w) / 2, y + (room - h) / 2, w, h);
    }
    m_stage->setGeometry(stage);
}

void HighlightViewerView::resizeEvent(QResizeEvent *) { place(); }

void HighlightViewerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), dark(Palette::background));
    if (m_stage && current() && current()->tile) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(dark(Palette::lineStrong), 1));
        // Moved half a pixel outwards, so the 1 px line falls just outside the stage. Children are
        // painted over their parent, and a line inside the stage's edge would be covered.
        p.drawRoundedRect(QRectF(m_stage->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 12, 12);
    }
}

// Only a left press starts a gesture. m_pressAt being set means one is under way; the move and
// release handlers do nothing without it.
void HighlightViewerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt = event->position().toPoint();
    m_dragging = false;
}

void HighlightViewerView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    const QPoint d = event->position().toPoint() - *m_pressAt;
    // Once set, this holds until the release. A drag that comes back to where it began is still a
    // drag and does not turn into a tap.
    if (std::hypot(d.x(), d.y()) >= swipeStart)
        m_dragging = true;
}

void HighlightViewerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton)
        return;
    const QPoint start = *m_pressAt;
    m_pressAt.reset();
    const QPoint end = event->position().toPoint();
    // The distance is checked again because a release can arrive without a move event before it.
    // Only the horizontal part is passed on, so a vertical drag changes nothing and is not taken
    // for a tap either.
    if (m_dragging || std::hypot(end.x() - start.x(), end.y() - start.y()) >= swipeStart) {
        m_dragging = false;
        swipe(end.x() - start.x());
        return;
    }
    // Taps turn frames only in the reel; in picture mode a click on the viewer does nothing. In
    // the reel at width 880, x 439 goes back and x 440 goes forward.
    if (!isReel())
        return;
    if (end.x() < width() / 2.0)
        previous();
    else
        next();
}

// Leftward travel is negative and brings the next frame, as if the current one were pushed away.
// Travel short of swipeTravel does nothing, and one call moves a single frame however far the
// travel went.
void HighlightViewerView::swipe(qreal travel)
{
    if (travel <= -swipeTravel)
        next();
    else if (travel >= swipeTravel)
        previous();
}

void HighlightViewerView::wheelEvent(QWheelEvent *event)
{
    // A horizontal two-finger scroll is a swipe: its whole travel counts once it ends.
    const qreal dx = !event->pixelDelta().isNull() ? event->pixelDelta().x() : event->angleDelta().x() / 8.0;
    // Purely vertical scrolling is left out. The end phase must still pass, since it can come with
    // no movement of its own and is what settles the travel summed so far. Without pixel deltas
    // the angle is used, in degrees: 120 becomes 15.
    if (dx == 0 && event->phase() != Qt::ScrollEnd)
        return;
    m_wheelTravel += dx;
    // The end phase settles the swipe now and stops the timer, so the same travel is not counted a
    // second time.
    if (event->phase() == Qt::ScrollEnd) {
        m_wheelEnd->stop();
        swipe(m_wheelTravel);
        m_wheelTravel = 0;
    } else {
        // Starting a running timer restarts it, so the 150 ms count from the last movement and not
        // from the first.
        m_wheelEnd->start();
    }
    event->accept();
}

} // namespace quorvel
