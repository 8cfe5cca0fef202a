/*
 * Draws the inside of a session's card and keeps its screen reader text in step with it. set(),
 * setDesignWord() and setEnding() return early when nothing differs; otherwise they store the new
 * state, refresh the accessible text and ask for a repaint. Painting then reads that stored state:
 * measuredWord() settles the width of the state word first, and shownTitle() elides the title into
 * what is left. The static functions work from their arguments, so the same words, tints and
 * heights can be had without a row.
 */
#include "Features/Sidebar/Views/SidebarRow.h"

#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Session/Model/AgentText.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace quorvel {

using namespace ui;

// ---- SidebarRow --------------------------------------------------------------------------------

namespace {

constexpr int kGlyphFrame = 13;
constexpr int kLead = 19; // the detail line starts under the title
constexpr int kSpacing = 6;
constexpr int kLineGap = 2;
constexpr qreal kStatusSize = 13;

// The words of a summary the agent wrote in its markdown, without the marks.
QString plainWords(const QString &markdown)
{
    // Cuts before it strips the marks, so a very long summary is not parsed past the part that can
    // be shown.
    return AgentText::plainWords(ui::displayCut(markdown));
}

} // namespace

SidebarRow::SidebarRow(const Session &session, std::optional<Prompt::Kind> asking, QWidget *parent)
    : QWidget(parent), m_session(session), m_asking(asking)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_glyph = new AgentGlyph(session.agent, 11, this);
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    const RowGlyphInputs g = glyphInputs(session, asking);
    m_status = new pane::StatusGlyph(g.status, kStatusSize, g.waitingFor, g.inBackground, this);
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("SidebarRow"));
    // Has to be filled before refreshAccessibility(), which reads these plain words rather than
    // the session's markdown.
    if (session.summary)
        m_plainSummary = plainWords(*session.summary);
    refreshAccessibility();
}

void SidebarRow::set(const Session &session, std::optional<Prompt::Kind> asking)
{
    if (session == m_session && asking == m_asking)
        return;
    // heightFor() depends on whether there is a summary, not on its length, so only gaining or
    // losing one calls for a new layout. A summary that grows from 5 words to 50 just repaints.
    const bool reflow = session.summary.has_value() != m_session.summary.has_value();
    // Both comparisons with m_session have to come before it is overwritten below. The markdown is
    // stripped only when the summary itself changed, since a new status or last line leaves these
    // words as they are.
    if (session.summary != m_session.summary)
        m_plainSummary = session.summary ? plainWords(*session.summary) : QString();
    m_session = session;
    m_asking = asking;
    m_glyph->setAgent(session.agent);
    const RowGlyphInputs g = glyphInputs(session, asking);
    m_status->setState(g.status, g.waitingFor, g.inBackground);
    refreshAccessibility();
    if (reflow)
        updateGeometry();
    update();
}

void SidebarRow::setDesignWord(std::optional<QString> word)
{
    // The word is stored even while a prompt or the ending hides it, so it is there again when
    // they go; set() does not clear it.
    if (word == m_designWord)
        return;
    m_designWord = std::move(word);
    refreshAccessibility();
    update();
}

void SidebarRow::setEnding(bool ending)
{
    if (ending == m_ending)
        return;
    m_ending = ending;
    refreshAccessibility();
    update();
}

std::optional<QString> SidebarRow::shownWord() const
{
    // The ending outranks an open prompt and the design word. It is tested here because
    // stateWord() knows nothing of m_ending.
    if (m_ending)
        return QStringLiteral("Ending\u2026");
    return stateWord(m_session, m_asking, m_designWord);
}

QString SidebarRow::title(const Session &s)
{
    return s.title ? *s.title : s.name;
}

QString SidebarRow::promptWord(Prompt::Kind kind)
{
    switch (kind) {
    case Prompt::Kind::permission: return QStringLiteral("Permission");
    case Prompt::Kind::question: return QStringLiteral("Question");
    case Prompt::Kind::plan: return QStringLiteral("Plan");
    }
    return {};
}

// The Linux build says "Computer slept" where a Mac build names the Mac.
std::optional<QString> SidebarRow::stateWord(const Session &s, std::optional<Prompt::Kind> asking,
                                            const std::optional<QString> &designWord)
{
    // The first match wins: with an open permission prompt and the design word "Planning" the row
    // says "Permission". With neither, the session's own status decides.
    if (asking)
        return promptWord(*asking);
    if (designWord)
        return designWord;
    return s.longStatus(false);
}

ThemedColor SidebarRow::tint(const Session &s, std::optional<Prompt::Kind> asking)
{
    // Gold covers three cases tested before the plain status: an open prompt, a plan being made in
    // the foreground, and a session that needs the user. A working session that is planning is
    // gold, but with background work it falls through to blue unless needsYou() holds.
    if (asking)
        return Palette::gold;
    if (s.status == SessionStatus::working && !s.hasBackgroundWork() && s.plan && s.plan->planning)
        return Palette::gold;
    if (s.needsYou())
        return Palette::gold;
    switch (s.status) {
    case SessionStatus::waiting: return Palette::green;
    case SessionStatus::working: return Palette::blue;
    case SessionStatus::idle: return Palette::inkMuted;
    case SessionStatus::gone: return Palette::inkFaint;
    }
    return Palette::inkMuted;
}

RowGlyphInputs SidebarRow::glyphInputs(const Session &s, std::optional<Prompt::Kind> asking)
{
    // An open prompt overrides the session's reported status, so a session still marked working
    // shows the glyph of one waiting for an answer.
    if (asking)
        return {SessionStatus::waiting, WaitingFor::answer, false};
    return {s.status, s.waitingFor, s.hasBackgroundWork()};
}

QString SidebarRow::accessibilityLabel(const Session &s, std::optional<Prompt::Kind> asking,
                                       const std::optional<QString> &designWord)
{
    QString phrase;
    if (asking)
        phrase = promptWord(*asking) + QStringLiteral(" to answer");
    else if (designWord)
        phrase = *designWord;
    else
        phrase = s.statusLabel(false);
    return title(s) + QStringLiteral(", ") + s.agent.displayName() + QStringLiteral(", ") + phrase;
}

QString SidebarRow::accessibilityValue(const Session &s)
{
    return s.summary ? plainWords(*s.summary) : s.lastLine;
}

void SidebarRow::refreshAccessibility()
{
    setAccessibleName(m_ending ? title(m_session) + QStringLiteral(", ") + m_session.agent.displayName() + QStringLiteral(", Ending")
                               : accessibilityLabel(m_session, m_asking, m_designWord));
    // accessibilityValue's words, from the summary's as the row already holds them.
    setAccessibleDescription(m_session.summary ? m_plainSummary : m_session.lastLine);
}

int SidebarRow::titleLineHeight()
{
    const QFontMetricsF title(Typography::bodyStrong.font());
    // The line is as tall as the title font or the 13 unit glyph, whichever is larger, so a small
    // font cannot clip the glyph. Painting, child placement and card heights all rest on this
    // value.
    return qCeil(std::max<qreal>(title.height(), kStatusSize));
}

int SidebarRow::cardContentHeight()
{
    const QFontMetricsF summary(Typography::subheadline.font());
    return titleLineHeight() + kLineGap + qCeil(summary.lineSpacing() * 2);
}

QStringList SidebarRow::wrapSummary(int width) const
{
    const QFont font = Typography::subheadline.font();
    const QFontMetricsF fm(font);
    const QString &text = m_plainSummary;
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // At most two passes: the first takes the break the layout chose, the second takes everything
    // left, so no third line forms. If "Fixed the login test and cleaned the helpers" breaks after
    // "test", the second pass starts at offset 21 and elides "and cleaned the helpers" to the
    // width.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1));
        if (lines.size() == 1) {
            // The second line takes the rest, cut at the end.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QStringList SidebarRow::detailLines() const
{
    const int width = std::max(1, this->width() - kLead);
    if (m_session.summary)
        return wrapSummary(width);
    const QFontMetricsF fm(Typography::mono.font());
    const QString line = m_session.lastLine.isEmpty() ? QStringLiteral(" ") : m_session.lastLine;
    return {m_lineElision.elided(line, Typography::mono.font(), width)};
}

const SidebarRow::DrawnWord &SidebarRow::measuredWord() const
{
    std::optional<QString> word = shownWord();
    const QString &named = title(m_session);
    // Reused while word, title and width are the same as last time. drawnWord(), shownTitle() and
    // paintEvent() all come through here, so they agree on one measurement.
    if (m_drawnWord && m_drawnWord->width == width() && m_drawnWord->word == word && m_drawnWord->title == named)
        return *m_drawnWord;
    DrawnWord measured {std::move(word), named, width(), {}, 0};
    if (measured.word) {
        const QFontMetricsF over(Overline::captionFont());
        const QString shown = Overline::shown(*measured.word);
        // At width 240 the room shared by title and word is 240 - 19 - 23 - 6 = 192. A title of
        // 150 and a word of 60 do not fit together, yet 60 is within the word's share of max(96,
        // 42) = 96, so the word stays whole and the title is elided. A word of 100 would be cut to
        // fit 96.
        const qreal room = std::max<qreal>(0, width() - kLead - (kSpacing + kStatusSize + 4) - kSpacing);
        const qreal titleWidth = QFontMetricsF(Typography::bodyStrong.font()).horizontalAdvance(named);
        const qreal whole = over.horizontalAdvance(shown);
        // Short of room the title, which names the session, keeps half the line before the word
        // gives way.
        const qreal wordRoom = std::max(room / 2, room - titleWidth);
        measured.drawn = whole + titleWidth <= room || whole <= wordRoom ? shown : over.elidedText(shown, Qt::ElideRight, wordRoom);
        measured.advance = measured.drawn == shown ? whole : over.horizontalAdvance(measured.drawn);
    }
    m_drawnWord = std::move(measured);
    return *m_drawnWord;
}

QString SidebarRow::drawnWord() const
{
    return measuredWord().drawn;
}

QString SidebarRow::shownTitle() const
{
    const DrawnWord &word = measuredWord();
    // The extra 4 makes this narrower than the rectangle paintEvent() gives the title, so the
    // elided text fits inside it.
    qreal reserved = kSpacing + kStatusSize + 4;
    if (!word.drawn.isEmpty())
        reserved += word.advance + kSpacing;
    return m_titleElision.elided(title(m_session), Typography::bodyStrong.font(), std::max<qreal>(0, width() - kLead - reserved));
}

int SidebarRow::heightForWidth(int width) const
{
    Q_UNUSED(width);
    return heightFor(m_session);
}

int SidebarRow::heightFor(const Session &session)
{
    const int title = titleLineHeight();
    if (session.summary) {
        const QFontMetricsF fm(Typography::subheadline.font());
        // Two lines at most; a short summary still keeps the card at its template height.
        return title + kLineGap + qCeil(fm.lineSpacing() * 2);
    }
    const QFontMetricsF fm(Typography::mono.font());
    return std::max(title + kLineGap + qCeil(fm.lineSpacing()), cardContentHeight());
}

QSize SidebarRow::sizeHint() const
{
    return {240, heightForWidth(240)};
}

QSize SidebarRow::minimumSizeHint() const
{
    return {80, heightForWidth(80)};
}

void SidebarRow::resizeEvent(QResizeEvent *)
{
    const int title = titleLineHeight();
    const QSize g = m_glyph->sizeHint();
    // Both glyphs are centred on the title line: the agent's in a 13 wide slot at the left, the
    // status glyph flush right, where paintEvent() leaves its gap.
    m_glyph->setGeometry((kGlyphFrame - g.width()) / 2, (title - g.height()) / 2, g.width(), g.height());
    const QSize s = m_status->sizeHint();
    m_status->setGeometry(width() - s.width(), (title - s.height()) / 2, s.width(), s.height());
}

void SidebarRow::changeEvent(QEvent *event)
{
    // Heights come from font metrics, so a font or style change has to tell the layout to ask
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent *event)
{
    // A working glyph's frames repaint the row under it, where the row draws nothing.
    if (m_status->geometry().contains(event->rect()) || m_glyph->geometry().contains(event->rect()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int title = titleLineHeight();
    const qreal right = width();

    // Status glyph at the trailing end, then the state word before it.
    const QRectF glyph(right - kStatusSize, (title - kStatusSize) / 2.0, kStatusSize, kStatusSize);
    qreal titleRight = glyph.left() - kSpacing;
    if (const DrawnWord &word = measuredWord(); !word.drawn.isEmpty()) {
        const QRectF box(titleRight - word.advance, 0, word.advance, title);
        p.setFont(Overline::captionFont());
        // The colour follows the session and its prompt only; a design word or the ending does not
        // alter it.
        p.setPen(tint(m_session, m_asking).forWords().current());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, word.drawn);
        titleRight = box.left() - kSpacing;
    }

    p.setFont(Typography::bodyStrong.font());
    p.setPen(Palette::ink.current());
    p.drawText(QRectF(kLead, 0, std::max<qreal>(0, titleRight - kLead), title), Qt::AlignVCenter | Qt::AlignLeft,
               shownTitle());

    // Detail line.
    qreal y = title + kLineGap;
    if (m_session.summary) {
        const QFont font = Typography::subheadline.font();
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(Palette::inkSecondary.current());
        for (const QString &line : detailLines()) {
            p.drawText(QPointF(kLead, y + fm.ascent()), line);
            y += fm.lineSpacing();
        }
    } else {
        const QFont font = Typography::mono.font();
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(Palette::inkMuted.current());
        p.drawText(QPointF(kLead, y + fm.ascent()), detailLines().value(0));
    }
}

} // namespace quorvel
