/*
 * Turns one transcript row into a finished widget: a divider, a spoken entry or a typed line.
 * makeCommandCenterRow picks the branch, spokenRow or typedRow picks a layout by the row's kind,
 * and small shared builders for text, cards and captions put it together; tagged then names the
 * result by its object name. Texts, times and sessions are read once while building, so a changed
 * row has to be built again. Clicks travel back through closures that hold the host as a plain
 * pointer, so the host must outlive the rows.
 */
#include "Features/CommandCenter/Views/CommandCenterRows.h"

#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Link/MacLink.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "UI/Controls/LazyColumn.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Protocol/PairingRecords.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

using namespace views;
namespace P = ui::Palette;
namespace T = ui::Typography;

// The session's own status word wins. Without one the answer comes from needsAnswer alone, so a
// session that has no word and waits for nothing reads as done.
QString CommandCenterSessionStatus::word(const Session &session)
{
    if (const auto word = session.statusWord())
        return *word;
    return session.needsAnswer() ? QStringLiteral("Needs you") : QStringLiteral("Done");
}

ui::ThemedColor CommandCenterSessionStatus::color(const Session &session)
{
    // The pane's status card colours a session by the same rule.
    return PaneStatusCard::statusColor(session);
}

namespace {

// Words shown in at most two lines, the second cut with an ellipsis at the width it is given:
// a wrapped label held to two lines would drop the rest without a sign.
class TwoLineText : public ToneText {
public:
    // The full words are kept in m_whole because text() holds the shortened form after the first
    // resize.
    TwoLineText(const QString &whole, ui::ThemedColor color, const QFont &font, QWidget *parent)
        : ToneText(whole, color, font, parent), m_whole(whole)
    {
        // Two lines at most by what it is given, each as tall as the label lays it out.
        setWordWrap(true);
    }

protected:
    // Works from m_whole and not from text(), so words cut at a narrow width come back when the
    // label widens. The text is set only if it differs: setting it can cause another layout pass
    // and resize, and the comparison lets that settle.
    void resizeEvent(QResizeEvent *event) override
    {
        ToneText::resizeEvent(event);
        const QString shown = fitted(contentsRect().width());
        if (shown != text())
            setText(shown);
    }

private:
    // Lays out just the first line to find where it breaks, then elides everything after it into
    // one second line. If the words "The tests pass and the branch is ready to merge" break after
    // "and", the result is "The tests pass and", a line break, and "the branch is ready…" cut to
    // the width.
    QString fitted(int width) const
    {
        const QFontMetricsF fm(font());
        QTextLayout layout(m_whole, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return m_whole;
        }
        // Breaking two pixels short of the width leaves the label some slack, so its own wrapping
        // does not split the head again. The lower bound keeps the line width positive: a width of
        // 0 gives 1, not -2.
        first.setLineWidth(std::max(width - 2, 1));
        const QString head = m_whole.mid(first.textStart(), first.textLength()).trimmed();
        // simplified() turns line breaks in the remainder into spaces, so that the elided part
        // really is a single line.
        const QString rest = m_whole.mid(first.textStart() + first.textLength()).simplified();
        layout.endLayout();
        if (rest.isEmpty())
            return head;
        return head + QLatin1Char('\n') + fm.elidedText(rest, Qt::ElideRight, width);
    }

    QString m_whole;
};

// The time is shown in the system's zone and the default locale, so spoken and typed rows read
// alike.
QString timeText(const QDateTime &at)
{
    return PausedPairing::shortTimeText(at, QTimeZone::systemTimeZone(), QLocale());
}

// Wrapped plain text the person can select, cut to the display limit: a peer's words may be
// endless.
ToneText *text(const QString &words, ui::ThemedColor color, const ui::FontSpec &font, QWidget *parent)
{
    auto *t = new ToneText(ui::displayCut(words, Qt::ElideRight, ui::wrappedDisplayLimit), color, font.font(), parent);
    t->setWordWrap(true);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return t;
}

// Installs the layout on `w`, which must not have one yet. Margins start at zero; callers that
// want padding set it on the returned layout.
QVBoxLayout *column(QWidget *w, int spacing)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A symbol of the platform drawn in one of the palette's colours. Where the icon set has none
// of its own (the photo, the question mark in a circle) the mark is drawn here.
class SymbolMark : public QWidget {
public:
    // The square is a quarter larger than the point size, rounded up: 13 gives 16.25 and so 17,
    // and 10 gives 13.
    SymbolMark(QString symbol, qreal pointSize, QFont::Weight weight, ui::ThemedColor color, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_weight(weight), m_color(std::move(color))
    {
        setObjectName(QStringLiteral("talk-symbol"));
        setProperty("symbol", m_symbol);
        const int side = int(std::ceil(pointSize * 1.25));
        setFixedSize(side, side);
        // Clicks pass through the mark to the widget it sits on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so after a change of appearance a repaint is
        // enough.
        const QColor ink = m_color.current();
        const QRectF box = QRectF(rect());
        // Two stroke widths stand for all weights in the hand-drawn marks; the icon set gets its
        // own width from strokeWidthForWeight further down.
        const qreal stroke = m_weight >= QFont::DemiBold ? 1.6 : 1.2;
        if (m_symbol == u"photo") {
            // A framed picture: a sun over two hills.
            const QRectF frame = box.adjusted(box.width() * 0.08, box.height() * 0.18, -box.width() * 0.08, -box.height() * 0.18);
            p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame, 2, 2);
            // One open line with two peaks, the left one at 38% of the frame's width and the right
            // one, slightly lower, at 75%. It starts and ends one pixel inside the frame's lower
            // corners.
            QPainterPath hills;
            hills.moveTo(frame.left() + 1, frame.bottom() - 1);
            hills.lineTo(frame.left() + frame.width() * 0.38, frame.top() + frame.height() * 0.45);
            hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7);
            hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.55);
            hills.lineTo(frame.right() - 1, frame.bottom() - 1);
            p.drawPath(hills);
            p.setBrush(ink);
            p.setPen(Qt::NoPen);
            const qreal r = frame.height() * 0.12;
            p.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3), r, r);
            return;
        }
        if (m_symbol == u"questionmark.circle") {
            // The ring is drawn in by a full stroke on each side, because a pen paints half its
            // width outside the shape and the widget's edge would clip it.
            const QRectF ring = box.adjusted(stroke, stroke, -stroke, -stroke);
            p.setPen(QPen(ink, stroke));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(ring);
            QFont f = font();
            // The question mark scales with the ring but never goes below 6 pixels. In a 13-pixel
            // box with a stroke of 1.6 the ring is 9.8 high, and 72% of that rounds to 7.
            f.setPixelSize(std::max(6, int(std::lround(ring.height() * 0.72))));
            f.setWeight(QFont::Bold);
            p.setFont(f);
            p.drawText(ring, Qt::AlignCenter, QStringLiteral("?"));
            return;
        }
        const ui::Iconoir icon = m_symbol == u"doc" ? ui::Iconoir::page : ui::icons::standInForSymbol(m_symbol);
        ui::icons::paint(p, icon, box, ink, ui::icons::strokeWidthForWeight(m_weight));
    }

private:
    QString m_symbol;
    QFont::Weight m_weight;
    ui::ThemedColor m_color;
};

// A card that takes the click on its whole rectangle; without an action it takes none.
class CardButton : public RoundedFrame {
public:
    // An empty `action` is allowed: the card then keeps the ordinary cursor and ignores clicks.
    // The minimum height of 56 is a default that a caller may lower, as typedEventRow does.
    CardButton(std::function<void()> action, QWidget *parent)
        : RoundedFrame(12, P::background, P::lineStrong, parent), m_action(std::move(action))
    {
        setMinimumHeight(56);
        if (m_action)
            setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(QStringLiteral("Opens the session"));
    }

protected:
    // The action runs on release and only while the pointer is still inside the card, so pressing
    // and dragging off it cancels the click.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

// The receipt's and the started card's frame: the headline with the session's status word at
// the right, the lines under it added by the caller.
CardButton *card(const QString &id, const QString &headline, ui::ThemedColor headColor, const std::optional<Session> &session,
                 std::function<void()> open, QWidget *parent)
{
    auto *card = new CardButton(std::move(open), parent);
    card->setObjectName(id);
    card->setAccessibleName(headline);
    // The column becomes the card's own layout. Callers reach it through layout() to add their
    // lines under the headline, which makes the order of their calls the order on screen.
    auto *col = column(card, 2);
    col->setContentsMargins(12, 10, 12, 10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // The headline takes the spare width, and the status is aligned to the top, so it stays level
    // with the first line when the headline wraps.
    auto *title = text(headline, headColor, T::captionStrong, card);
    title->setObjectName(QStringLiteral("talk-headline"));
    head->addWidget(title, 1);
    // Without a known session the headline stands alone, with no status word.
    if (session) {
        auto *status = new ui::Overline(CommandCenterSessionStatus::word(*session), CommandCenterSessionStatus::color(*session), card);
        status->setObjectName(QStringLiteral("talk-session-status"));
        ui::tagComponent(status, QStringLiteral("CommandCenterSessionStatus"), ui::ComponentTagPlace::below, Qt::RightEdge);
        head->addWidget(status, 0, Qt::AlignTop);
    }
    col->addLayout(head);
    return card;
}

QWidget *receiptCard(const QString &id, const QString &headline, ui::ThemedColor headColor, const QString &detail,
                     const std::optional<QString> &caption, const std::optional<Session> &session, std::function<void()> open,
                     QWidget *parent)
{
    // Extends card() with up to two lines. An empty detail or a missing caption adds no widget at
    // all, so no blank line or extra spacing is left in the card.
    CardButton *c = card(id, headline, headColor, session, std::move(open), parent);
    if (!detail.isEmpty())
        c->layout()->addWidget(text(detail, P::inkSecondary, T::footnote, c));
    if (caption)
        c->layout()->addWidget(text(*caption, P::inkMuted, T::caption, c));
    return c;
}

// A 40-point square of an attachment: its thumbnail filling it, or the photo or document
// symbol on the sunken colour when there is none or it is not a readable image.
class AttachmentTile : public QWidget {
public:
    AttachmentTile(const VoiceEntry::Attachment &a, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("talk-attachment-tile"));
        setFixedSize(40, 40);
        // fromData gives a null image for bytes it cannot read, so an unreadable thumbnail and a
        // missing one end up in the same symbol fallback.
        if (a.thumbnail)
            m_thumbnail = QImage::fromData(*a.thumbnail);
        setProperty("showsThumbnail", !m_thumbnail.isNull());
        if (m_thumbnail.isNull()) {
            auto *mark = new SymbolMark(a.isImage ? QStringLiteral("photo") : QStringLiteral("doc"), 13, QFont::Normal, P::inkSecondary, this);
            // Placed by hand because the tile has no layout and a fixed size: a 17-pixel mark in
            // the 40-pixel square lands at (11, 11).
            mark->move((width() - mark->width()) / 2, (height() - mark->height()) / 2);
        }
    }
    bool showsThumbnail() const { return !m_thumbnail.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The clip rounds the corners of the picture and of the plain fill alike.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        if (m_thumbnail.isNull()) {
            p.fillRect(rect(), ui::ThemedColor(P::sunken).current());
            return;
        }
        // Filling the square: the picture scaled to cover it, its middle shown.
        const QSizeF covered = QSizeF(m_thumbnail.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // The overhang is split evenly, so the offset is negative on the longer side. A 200 by 100
        // thumbnail is scaled to 80 by 40 and drawn at x = -20, which cuts 20 from each end.
        const QRectF target(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered);
        p.drawImage(target, m_thumbnail);
    }

private:
    QImage m_thumbnail;
};

// One line of a receipt: the tile on the left, the name above the detail on the right. The row's
// accessible name joins both, so it can be read out as one item.
QWidget *attachmentLine(const VoiceEntry::Attachment &a, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("talk-attachment"));
    line->setAccessibleName(a.name + QStringLiteral(" · ") + a.detail());
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(10);
    row->addWidget(new AttachmentTile(a, line), 0, Qt::AlignVCenter);
    // The two labels are created on `line` and move to this inner widget when they are added to
    // its layout. The widget is reached again below through words->parentWidget().
    auto *words = column(new QWidget(line), 2);
    auto *name = new PaneLabel(a.name, T::captionStrong.font(), P::ink, line);
    name->setObjectName(QStringLiteral("talk-attachment-name"));
    name->setElidesPath(true);
    auto *detail = new PaneLabel(a.detail(), T::caption.font(), P::inkSecondary, line);
    detail->setObjectName(QStringLiteral("talk-attachment-detail"));
    words->addWidget(name);
    words->addWidget(detail);
    row->addWidget(words->parentWidget(), 1, Qt::AlignVCenter);
    return line;
}

// The words take all the width beside the dot and may wrap, while the dot stays centred on their
// full height.
QWidget *dotRow(const QString &id, ui::ThemedColor dot, const QString &words, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new ui::Dot(dot, 8), 0, Qt::AlignVCenter);
    l->addWidget(text(words, P::inkSecondary, T::caption, row), 1);
    return row;
}

// A symbol and a line of caption text: the log's notes and the failure to answer.
QWidget *symbolRow(const QString &id, const QString &symbol, ui::ThemedColor symbolColor, const QString &words, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    row->setAccessibleName(words);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto *mark = new SymbolMark(symbol, 10, QFont::DemiBold, symbolColor, row);
    auto *line = text(words, P::inkSecondary, T::caption, row);
    // The text's object name is derived from the row's id, so a changed id changes both names.
    line->setObjectName(id + QStringLiteral("-text"));
    // The symbol sits on the text's first line, however many lines it wraps to.
    auto *markColumn = new QVBoxLayout;
    markColumn->setContentsMargins(0, std::max(0, (line->fontMetrics().height() - mark->height()) / 2), 0, 0);
    markColumn->addWidget(mark);
    markColumn->addStretch(1);
    l->addLayout(markColumn);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->addWidget(line, 1, Qt::AlignTop);
    // The Maximum policy keeps the row from growing past its natural height when the list has room
    // to spare.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return row;
}

// The words of a bubble that is as wide as they are on one line, up to the row's room: a
// wrapped label's own guess at its width would wrap a sentence at a fraction of the page.
class BubbleWords : public ToneText {
public:
    using ToneText::ToneText;
    // Measures each line the words already contain and asks for the widest, plus margins and one
    // spare pixel. With no margins, lines of 120 and 80 give a hint of 121. The height is then
    // taken for that width; a narrower row still wraps the words.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int w = 0;
        for (const QString &line : text().split(u'\n'))
            w = std::max(w, fm.horizontalAdvance(line));
        w += contentsMargins().left() + contentsMargins().right() + 2 * margin() + 1;
        return {w, heightForWidth(w)};
    }
};

// A typed message of the person: the bubble sits at the right with its caption under it. The words
// are the full message; shortening happens here.
QWidget *youBubble(const QString &id, const QString &words, const QString &caption, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *col = column(row, 4);
    auto *line = new QHBoxLayout;
    // The left margin of 48 keeps even a long message from filling the row, and the stretch pushes
    // a short one to the right edge.
    line->setContentsMargins(48, 0, 0, 0);
    line->addStretch(1);
    auto *bubble = new RoundedFrame(16, P::sunken, P::well, row);
    bubble->setObjectName(QStringLiteral("talk-bubble"));
    auto *b = column(bubble, 0);
    b->setContentsMargins(12, 10, 12, 10);
    // Only the excerpt goes into the label. When something was cut, a button that has the full
    // words is added below it.
    const ui::Excerpt excerpt = ui::excerptOf(words, ui::cardExcerpt);
    auto *said = new BubbleWords(excerpt.shown, P::ink, T::subheadline.font(), bubble);
    said->setObjectName(QStringLiteral("talk-bubble-text"));
    said->setWordWrap(true);
    said->setTextInteractionFlags(Qt::TextSelectableByMouse);
    b->addWidget(said);
    if (excerpt.cut)
        b->addWidget(new ui::ShowAllButton(words, excerpt, QStringLiteral("Message"), T::subheadline.font(), bubble), 0, Qt::AlignLeft);
    line->addWidget(bubble);
    col->addLayout(line);
    col->addWidget(text(caption, P::inkMuted, T::caption, row), 0, Qt::AlignRight);
    return row;
}

// Puts a small caption above `body` and takes ownership of it. Callers may pass a body made
// without a parent, or nullptr for a row that is just its caption.
QWidget *captioned(const QString &id, const QString &caption, QWidget *body, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *col = column(row, 6);
    col->addWidget(new ui::Overline(caption, P::inkMuted, row));
    if (body) {
        // The body is given its parent here, so from this point it is destroyed together with the
        // row.
        body->setParent(row);
        col->addWidget(body);
    }
    return row;
}

// The heard part in ink, the rest straight after it in the muted ink; the rest's colour is
// written into the text, so it is written again when the appearance changes.
class HeardText : public ToneText {
public:
    // The base starts with an empty string, because the visible text needs m_heard and m_rest and
    // is written at the end, once both are set. The words are cut to the display limit before the
    // split, so `share` applies to what is shown and not to the full length.
    HeardText(const QString &words, double share, QWidget *parent) : ToneText(QString(), P::ink, T::body.font(), parent)
    {
        const auto [heard, rest] = CommandCenterTypedWords::splitHeard(ui::displayCut(words, Qt::ElideRight, ui::wrappedDisplayLimit), share);
        m_heard = heard;
        m_rest = rest;
        setObjectName(QStringLiteral("talk-it-text"));
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The callback writes the whole text anew, since the muted colour is part of the markup
        // and would otherwise stay that of the old appearance.
        ui::setThemedRichText(this, [this] { return written(); });
    }
    const QString &heard() const { return m_heard; }
    const QString &rest() const { return m_rest; }

private:
    static QString escaped(const QString &plain)
    {
        // Escaping has to come before the line breaks are turned into tags, or the tags would be
        // escaped too. "a<b", a line break and "c" become "a&lt;b<br>c".
        QString out = plain.toHtmlEscaped();
        out.replace(u'\n', QStringLiteral("<br>"));
        return out;
    }
    // Joins the two parts without a gap inside one span. pre-wrap keeps runs of spaces that rich
    // text would fold together. arg() is applied to the colour's literal alone, before the words
    // are appended, so a "%1" in the speech stays as it is.
    QString written() const
    {
        const QColor dim = ui::ThemedColor(P::inkMuted).current();
        return QStringLiteral("<span style=\"white-space:pre-wrap\">") + escaped(m_heard) + QStringLiteral("<span style=\"color:%1\">").arg(dim.name())
               + escaped(m_rest) + QStringLiteral("</span></span>");
    }
    QString m_heard;
    QString m_rest;
};

// Shared by the transcript's spoken answer and the exported makeCommandCenterHeardText, so both
// carry the same tag and look.
QWidget *heardText(const QString &words, double share, QWidget *parent)
{
    auto *t = new HeardText(words, share, parent);
    ui::tagComponent(t, QStringLiteral("CommandCenterSpokenText"), ui::ComponentTagPlace::below, Qt::RightEdge);
    return t;
}

// The agent's typed answer: the whole of its markdown drawn as the agent wrote it, in the body
// face and ink, every paragraph selectable.
QWidget *markdownAnswer(const QString &markdown)
{
    // Created without a parent: the caller hands it to captioned, which adopts it.
    auto *view = new AgentTextView(markdown, false);
    view->setObjectName(QStringLiteral("talk-typed-it-text"));
    view->setFont(T::body.font());
    new PaneTone(view, P::ink);
    // The view makes its blocks as they come into view: those made later are selectable too.
    const auto selectable = [](QWidget *block) {
        // findChildren returns descendants only, so a block that is itself a label has to be added
        // by hand.
        QList<QLabel *> labels = block->findChildren<QLabel *>();
        if (auto *label = qobject_cast<QLabel *>(block))
            labels.prepend(label);
        // The flag is added to the ones the label already has, so other interactions it allows
        // remain.
        for (QLabel *label : labels)
            label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    };
    // One pass covers the blocks that exist now, and the connection covers the rest. With the view
    // as its context, the connection ends when the view does.
    selectable(view);
    QObject::connect(view->column(), &ui::LazyColumn::blockMade, view, [selectable](int, QWidget *block) { selectable(block); });
    return view;
}

// What a click on a spoken card does: nothing without a host.
std::function<void()> spokenOpen(const VoiceEntry &e, const CommandCenterRowInputs &in)
{
    if (!in.host)
        return {};
    // The ids are copied, so the closure does not depend on the entry it was made from. Either may
    // be empty and is passed on as it is; the host decides what that means.
    return [host = in.host, macId = e.macId, sessionId = e.sessionId] { host->openSpokenSession(macId, sessionId); };
}

// Builds the row for one spoken entry, by kind. The session shown on a card comes from `in` and is
// not looked up here, unlike in typedRow, which asks the host.
QWidget *spokenRow(const VoiceEntry &e, const CommandCenterRowInputs &in, QWidget *parent)
{
    using K = VoiceEntry::Kind;
    const QString time = timeText(e.at);
    switch (e.kind) {
    case K::you: {
        // What was said, in a bubble the row's width; "…" for words not heard yet.
        auto *bubble = new RoundedFrame(12, P::sunken, P::well);
        bubble->setObjectName(QStringLiteral("talk-bubble"));
        auto *b = column(bubble, 0);
        b->setContentsMargins(12, 10, 12, 10);
        auto *words = text(e.text.isEmpty() ? QStringLiteral("…") : e.text, P::inkSecondary, T::subheadline, bubble);
        words->setObjectName(QStringLiteral("talk-you-text"));
        b->addWidget(words);
        // The "said" form of the caption is chosen by the inputs, not by the entry: "You · said ·
        // 14:02" against "You · 14:02".
        return captioned(QStringLiteral("talk-you"), in.said ? QStringLiteral("You · said · ") + time : QStringLiteral("You · ") + time,
                         bubble, parent);
    }
    // An answer without text yet is just its caption; the null body tells captioned to add nothing
    // below it.
    case K::it:
        return captioned(QStringLiteral("talk-it"), QStringLiteral("Quorvel · ") + time,
                         e.text.isEmpty() ? nullptr : heardText(e.text, in.share, nullptr), parent);
    case K::receipt: {
        // The page's closure does nothing for a receipt that names no session; the card is
        // always a button.
        QWidget *c = receiptCard(QStringLiteral("talk-receipt"), CommandCenterPageWords::receiptHeadline(e),
                                 e.delivery == VoiceEntry::Delivery::failed ? ui::ThemedColor(P::gold) : ui::ThemedColor(P::ink),
                                 e.text, std::nullopt, in.session, spokenOpen(e, in), parent);
        // Attachment lines are appended after the card is complete, so they stand below the detail
        // text in the order the entry lists them.
        if (e.attachments)
            for (const VoiceEntry::Attachment &a : *e.attachments)
                c->layout()->addWidget(attachmentLine(a, c));
        return c;
    }
    case K::needsYou:
    case K::finished:
        // Both events share one sentence pattern: the title "Build" gives "Build needs you ·
        // 14:02" or "Build is done · 14:02", and a missing title is replaced by "A session".
        return dotRow(QStringLiteral("talk-event"), e.kind == K::needsYou ? ui::ThemedColor(P::gold) : ui::ThemedColor(P::green),
                      e.title.value_or(QStringLiteral("A session")) + (e.kind == K::needsYou ? QStringLiteral(" needs you") : QStringLiteral(" is done"))
                          + QStringLiteral(" · ") + time,
                      parent);
    case K::started: {
        CardButton *c = card(QStringLiteral("talk-started"), CommandCenterPageWords::startedHeadline(e), P::ink, in.session, spokenOpen(e, in), parent);
        // The cast relies on card() having installed a QVBoxLayout. The lines then follow in a
        // fixed order: purpose, first prompt, note, footer; the prompt and the note are left out
        // when absent.
        auto *lines = static_cast<QVBoxLayout *>(c->layout());
        auto *purpose = text(e.text, P::inkSecondary, T::footnote, c);
        purpose->setObjectName(QStringLiteral("talk-started-text"));
        lines->addWidget(purpose);
        if (const auto prompt = CommandCenterPageWords::firstPromptLine(e)) {
            // A failed delivery colours the prompt's line gold and leaves the headline in ink,
            // while a failed receipt has its headline in gold.
            auto *l = text(*prompt, e.delivery == VoiceEntry::Delivery::failed ? ui::ThemedColor(P::gold) : ui::ThemedColor(P::inkSecondary),
                           T::footnote, c);
            l->setObjectName(QStringLiteral("talk-started-prompt"));
            lines->addWidget(l);
        }
        if (e.note) {
            auto *l = text(*e.note, P::inkMuted, T::footnote, c);
            l->setObjectName(QStringLiteral("talk-started-note"));
            lines->addWidget(l);
        }
        auto *footer = text(CommandCenterPageWords::startedFooter(e, time), P::inkMuted, T::caption, c);
        footer->setObjectName(QStringLiteral("talk-started-footer"));
        lines->addWidget(footer);
        return c;
    }
    case K::askedWhich:
    case K::listening:
        return symbolRow(QStringLiteral("talk-note"), e.kind == K::listening ? QStringLiteral("mic.slash") : QStringLiteral("questionmark.circle"),
                         P::inkMuted, CommandCenterPageWords::noteLine(e, time), parent);
    }
    // A kind outside the switch still yields a widget, because tagged reads the returned row's
    // object name and must not get a null pointer.
    return new QWidget(parent);
}

// A session's status news: the headline and detail open the session; a finished line's
// highlights reel opens the viewer.
QWidget *typedEventRow(const CommandCenterLine &line, const CommandCenterRowInputs &in, const std::optional<Session> &session,
                       const std::function<void()> &open, QWidget *parent)
{
    const QString &kind = line.kind;
    const bool needsYou = session && session->needsAnswer();
    // typedRow sends just three kinds here, so green, the last case, stands for "finished".
    const ui::ThemedColor dot = kind == u"needsYou" ? ui::ThemedColor(P::gold) : kind == u"working" ? ui::ThemedColor(P::blue) : ui::ThemedColor(P::green);
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("talk-typed-event-row"));
    row->setMinimumHeight(44);
    auto *h = new QHBoxLayout(row);
    h->setSpacing(8);
    h->addWidget(new ui::Dot(dot, 8, false, row), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    h->addLayout(col, 1);

    // A card without fill or edge: the plain button of the headline and detail.
    auto *button = new CardButton(open, row);
    button->setObjectName(QStringLiteral("talk-typed-event"));
    // Without fill and outline the card is only a click area, and the 56-pixel minimum set by its
    // constructor is lifted so that it fits one or two lines of text. With no action it is
    // disabled as well.
    button->setFill(QColor(Qt::transparent));
    button->setOutline(QColor(Qt::transparent));
    button->setMinimumHeight(0);
    button->setEnabled(bool(open));
    button->setAccessibleName(CommandCenterTypedWords::eventHeadline(kind, line.title));
    auto *b = column(button, 2);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *headline = new ToneText(CommandCenterTypedWords::eventHeadline(kind, line.title), P::inkSecondary, T::caption.font(), button);
    head->addWidget(headline, 1);
    head->addWidget(new ToneText(timeText(line.at), P::inkFaint, T::caption.font(), button));
    b->addLayout(head);
    // The detail is tested after conversion, not before: a text that becomes empty adds no label
    // and, further down, no vertical margin.
    const QString detail = speakableText(line.text);
    if (!detail.isEmpty()) {
        auto *d = new TwoLineText(detail, P::inkMuted, T::footnote.font(), button);
        d->setObjectName(QStringLiteral("talk-typed-event-detail"));
        b->addWidget(d);
    }
    col->addWidget(button);
    // Set this late because the margins depend on the detail: 4 above and below when there is one,
    // otherwise none.
    h->setContentsMargins(0, detail.isEmpty() ? 0 : 4, 0, detail.isEmpty() ? 0 : 4);

    // Null without a host, or when the line's computer is no longer linked. In both cases the
    // headline still shows but the reel is left out, since its client comes from the link.
    MacLink *link = in.host ? in.host->link(line.macId) : nullptr;
    if (kind == u"finished" && line.highlights && CommandCenterLines::showsHighlights(line) && link) {
        const HighlightLayout layout(*line.highlights, needsYou, false);
        // A layout of the `line` shape gets no block here, so such highlights add nothing to the
        // row.
        if (layout.shape != HighlightShape::line) {
            // The reel is placed beside the button in the column, not inside it, so a click on a
            // tile is not also a click on the card.
            auto *reel = new HighlightsBlock(line, layout, link->client<MacHighlights>(), row);
            QObject::connect(reel, &HighlightsBlock::tileClicked, reel,
                             [host = in.host, line](const QString &tileId) { host->openHighlights(line, tileId); });
            // The reel's changes action does the same as a click on the headline, and is wired
            // only when there is a session to open.
            if (open)
                QObject::connect(reel, &HighlightsBlock::changesClicked, reel, open);
            reel->setObjectName(QStringLiteral("talk-highlights"));
            col->addWidget(reel);
        }
    }
    return row;
}

// Builds the row for one line of the typed thread, by its kind string. The session and the open
// action are worked out first because several kinds share them. Both need a route and a host;
// without them the cards show no status and do nothing when clicked.
QWidget *typedRow(const CommandCenterLine &line, const CommandCenterRowInputs &in, QWidget *parent)
{
    const QString time = timeText(line.at);
    const auto route = line.route();
    const std::optional<Session> session = route && in.host ? in.host->typedSession(*route) : std::nullopt;
    std::function<void()> open;
    if (route && in.host)
        open = [host = in.host, r = *route] { host->openTypedSession(r); };
    const QString &kind = line.kind;
    // A message still on its way shows "Sending…" in place of its time, for example "Typed ·
    // 14:02" once it is no longer pending.
    if (kind == u"you")
        return youBubble(QStringLiteral("talk-typed-you"), line.text,
                         line.isPending ? QStringLiteral("Sending…") : QStringLiteral("Typed · ") + time, parent);
    if (kind == u"it")
        return captioned(QStringLiteral("talk-typed-it"), QStringLiteral("Quorvel · ") + time, markdownAnswer(line.text), parent);
    // Sent and started differ only in object name and in the first words of the headline: "Sent to
    // Build" or "Started Build", with "a session" when the title is missing.
    if (kind == u"sent" || kind == u"started")
        return receiptCard(kind == u"sent" ? QStringLiteral("talk-typed-sent") : QStringLiteral("talk-typed-started"),
                           (kind == u"sent" ? QStringLiteral("Sent to ") : QStringLiteral("Started ")) + line.title.value_or(QStringLiteral("a session")),
                           P::ink, line.text, QStringLiteral("Typed · ") + time, session, open, parent);
    if (kind == u"which") {
        auto *body = new QWidget;
        auto *col = column(body, 8);
        col->addWidget(text(line.text, P::ink, T::body, body));
        for (const CommandCenterChoice &choice : line.choices) {
            // A choice names only its session, so the route takes the computer from the line. The
            // session is looked up for each choice; the button is still made when none is found.
            const SessionRoute live {line.macId, choice.session};
            auto *button = new CommandCenterChoiceButton(choice, in.host ? in.host->typedSession(live) : std::nullopt, body);
            // Picking a choice hands its title to host->choose as plain text; no session id is
            // passed. Without a host the buttons are shown but not connected.
            if (CommandCenterRowHost *host = in.host)
                QObject::connect(button, &CommandCenterChoiceButton::chosen, body, [host](const QString &title) { host->choose(title); });
            col->addWidget(button);
        }
        return captioned(QStringLiteral("talk-which"), QStringLiteral("Quorvel · ") + time, body, parent);
    }
    if (kind == u"working" || kind == u"needsYou" || kind == u"finished")
        return typedEventRow(line, in, session, open, parent);
    // Takes every kind not matched above, so an unknown kind appears as a failure row with the
    // line's own text, or with a fixed sentence when that is empty.
    return symbolRow(QStringLiteral("talk-failed"), QStringLiteral("exclamationmark.circle"), P::gold,
                     line.text.isEmpty() ? QStringLiteral("Could not answer that.") : line.text, parent);
}

// Each kind of row carries its own name for the component outline; the rows are told apart by
// their object names.
QWidget *tagged(QWidget *row)
{
    // The keys are the object names set by the builders above. A name changed there must be
    // changed here too, or the row silently loses its tag. Both typed receipt names map to the
    // same component.
    static const QHash<QString, QString> names {
        {QStringLiteral("talk-you"), QStringLiteral("CommandCenterYouRow")},
        {QStringLiteral("talk-it"), QStringLiteral("CommandCenterItRow")},
        {QStringLiteral("talk-receipt"), QStringLiteral("CommandCenterReceiptRow")},
        {QStringLiteral("talk-event"), QStringLiteral("CommandCenterEventRow")},
        {QStringLiteral("talk-started"), QStringLiteral("CommandCenterStartedRow")},
        {QStringLiteral("talk-note"), QStringLiteral("CommandCenterNoteRow")},
        {QStringLiteral("talk-typed-you"), QStringLiteral("CommandCenterTypedYouRow")},
        {QStringLiteral("talk-typed-it"), QStringLiteral("CommandCenterTypedItRow")},
        {QStringLiteral("talk-typed-sent"), QStringLiteral("CommandCenterTypedReceiptRow")},
        {QStringLiteral("talk-typed-started"), QStringLiteral("CommandCenterTypedReceiptRow")},
        {QStringLiteral("talk-typed-event-row"), QStringLiteral("CommandCenterTypedEventRow")},
        {QStringLiteral("talk-which"), QStringLiteral("CommandCenterWhichRow")},
        {QStringLiteral("talk-failed"), QStringLiteral("CommandCenterFailedRow")},
        {QStringLiteral("talk-thinking"), QStringLiteral("CommandCenterThinkingRow")},
    };
    // Each row's tag stands above it, on the leading side; the typed words' on the trailing one.
    if (const auto it = names.constFind(row->objectName()); it != names.cend())
        ui::tagComponent(row, *it, ui::ComponentTagPlace::above,
                         row->objectName() == u"talk-typed-you" ? Qt::RightEdge : Qt::LeftEdge);
    return row;
}

} // namespace

// A row is a divider, a spoken entry or a typed line. The last case is dereferenced without a
// test, so a row must hold one of the three. Dividers return early and are the only rows that do
// not pass through tagged.
QWidget *makeCommandCenterRow(const VoiceTranscriptRows::Row &row, const CommandCenterRowInputs &inputs, QWidget *parent)
{
    if (const auto *d = row.divider()) {
        auto *divider = new ui::LabelDivider(d->label, std::nullopt, parent);
        divider->setObjectName(QStringLiteral("talk-divider"));
        return divider;
    }
    if (const VoiceEntry *e = row.entry())
        return tagged(spokenRow(*e, inputs, parent));
    return tagged(typedRow(*row.typed(), inputs, parent));
}

// Stands for no transcript row and takes no inputs, so it can be made and removed apart from the
// list's entries.
QWidget *makeCommandCenterThinkingRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("talk-thinking"));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new ui::PulseDot(P::blue, 8, row));
    l->addWidget(new ToneText(QStringLiteral("Thinking…"), P::inkSecondary, T::footnote.font(), row));
    // The stretch holds the dot and the word together at the left, however wide the row is.
    l->addStretch(1);
    return tagged(row);
}

// Gives other code the spoken text's widget while its class stays private to this file. `share` is
// the part of the words already heard, as in the transcript's own row.
QWidget *makeCommandCenterHeardText(const QString &words, double share, QWidget *parent)
{
    return heardText(words, share, parent);
}

} // namespace quorvel
