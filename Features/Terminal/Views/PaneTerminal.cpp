/*
 * Shows a session's screen as a read-only text document. PaneTerminal renders the link's latest
 * screen at most once per change of screen or scheme and hands it to TerminalTextView, which
 * replaces its document only while it follows the bottom. Scrolled up, the view keeps its text,
 * reports that it is behind, and fetches older rows page by page to put above. The pane also tells
 * the link how many columns fit, after a delay, and clears that width when it is hidden or
 * destroyed. m_adjusting marks scrolling done by the code, so that it is not taken for the
 * person's.
 */
#include "Features/Terminal/Views/PaneTerminal.h"

#include "Connection/HealthCheck.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Link/MacLink.h"
#include "Protocol/FrameCoalescer.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <cmath>

namespace quorvel {

namespace {

// The selection's ranges again, each cut to a document of `length` characters and moved by
// `shift`.
void restoreSelection(QTextEdit *edit, int anchor, int position, int shift)
{
    if (anchor == position)
        return;
    // characterCount includes the document's final paragraph mark, so the last valid position is
    // one less. A selection from 120 to 150 in a text cut to 100 ends with both ends at 100, that
    // is, empty.
    const int length = edit->document()->characterCount() - 1;
    QTextCursor c(edit->document());
    c.setPosition(std::clamp(anchor + shift, 0, length));
    c.setPosition(std::clamp(position + shift, 0, length), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// The text's inset: 16 on either side, 12 above and below; a cleared document loses it.
void setInset(QTextDocument *doc)
{
    // The plain margin would be the same on all four sides; the root frame takes different ones.
    doc->setDocumentMargin(0);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(PaneTerminal::kTextInset);
    root.setRightMargin(PaneTerminal::kTextInset);
    root.setTopMargin(12);
    root.setBottomMargin(12);
    doc->rootFrame()->setFrameFormat(root);
}

} // namespace

// ---- the scrolling text ---------------------------------------------------------------------

TerminalTextView::TerminalTextView(MacLink *link, QString sessionId, QWidget *parent)
    : QTextBrowser(parent), m_link(link), m_sessionId(std::move(sessionId))
{
    setObjectName(QStringLiteral("TerminalTextView"));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setOpenExternalLinks(true);
    setUndoRedoEnabled(false);
    setViewportMargins(0, 0, 0, 0);
    setInset(document());
    // In a Qt scroll area mouse presses go to the viewport, so the filter has to sit there.
    viewport()->installEventFilter(this);
    viewport()->setCursor(Qt::IBeamCursor);
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { clipMoved(); });
    // Layout finishing after new text grows the range: a following view stays at the bottom.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // While m_adjusting is set, the code that set it places the scroll bars itself.
        if (m_following && !m_adjusting)
            scrollToBottom(false);
    });
}

TerminalTextView::~TerminalTextView() = default;

// `jump` is a counter and not a flag: only a value other than the last one acts, so the same value
// can be passed with every refresh. Clearing m_shown makes refresh show the document again even if
// it is the one on display.
void TerminalTextView::take(const TerminalText &text, const TerminalTheme &theme, int jump)
{
    m_latest = text;
    if (m_theme != theme) {
        m_theme = theme;
        applyTheme();
        m_following = true;
        m_shown.reset();
    }
    if (jump != m_jump) {
        m_jump = jump;
        m_following = true;
        m_shown.reset();
    }
    refresh();
}

void TerminalTextView::applyTheme()
{
    QPalette colours = palette();
    const QColor back = TerminalTheme::color(m_theme->backgroundHex);
    colours.setColor(QPalette::Base, back);
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::Text, TerminalTheme::color(m_theme->textHex));
    // The scroller knobs: dark on a light theme, light on a dark one.
    colours.setColor(QPalette::Button, m_theme->isLight ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 90));
    setPalette(colours);
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        bar->setPalette(colours);
}

void TerminalTextView::refresh()
{
    if (!m_latest)
        return;
    // Documents are compared by pointer, so a new rendering counts as new text and the same one
    // costs nothing. A view that does not follow leaves m_latest waiting until the person returns
    // to the bottom.
    if (m_following && m_latest->document != m_shown) {
        // "Jump to latest" and a new theme cleared `m_shown`: they reset the sideways scroll too.
        const bool shownBefore = m_shown != nullptr;
        m_shown = m_latest->document;
        showText(*m_latest);
        m_top = m_latest->top;
        m_epoch = m_latest->epoch;
        // The new text has its own top row and epoch, so what was asked for the old one no longer
        // holds. With m_loading at 0, a page still on its way fails its check in loadOlder and is
        // dropped.
        m_askedFor.reset();
        m_loading = 0;
        ++m_generation;
        scrollToBottom(!shownBefore);
    }
    const bool behind = !m_following && m_latest->document != m_shown;
    if (behind != m_reportedBehind) {
        m_reportedBehind = behind;
        // Never during the update that caused it.
        QMetaObject::invokeMethod(this, [this, behind] { emit behindChanged(behind); }, Qt::QueuedConnection);
    }
}

void TerminalTextView::layOut()
{
    // Qt lays out long documents in steps; asking for the size makes it finish, so block positions
    // can be read right after.
    document()->documentLayout()->documentSize();
    document()->adjustSize();
}

void TerminalTextView::showText(const TerminalText &text)
{
    const QTextCursor old = textCursor();
    const int anchor = old.anchor(), position = old.position();
    // The former value is put back and not false, so that a call inside another adjustment does
    // not end that one early.
    const bool was = m_adjusting;
    m_adjusting = true;
    // Clearing moves the scroll bars. Without m_adjusting, clipMoved would take that for the
    // person's scrolling and could stop the view from following.
    document()->clear();
    setInset(document());
    QTextCursor c(document());
    c.insertFragment(QTextDocumentFragment(text.document.get()));
    restoreSelection(this, anchor, position, 0);
    layOut();
    m_adjusting = was;
}

void TerminalTextView::scrollToBottom(bool resetX)
{
    const bool was = m_adjusting;
    m_adjusting = true;
    if (resetX)
        horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_adjusting = was;
}

void TerminalTextView::showEvent(QShowEvent *e)
{
    // The text view scrolls to its cursor when first shown; a following view stays at the bottom.
    const bool was = m_adjusting;
    m_adjusting = true;
    QTextBrowser::showEvent(e);
    m_adjusting = was;
    if (m_following)
        scrollToBottom(false);
}

void TerminalTextView::resizeEvent(QResizeEvent *e)
{
    QTextBrowser::resizeEvent(e);
    clipMoved();
}

void TerminalTextView::clipMoved()
{
    // The new size is recorded even during an adjustment, so that a later scroll is not mistaken
    // for a resize.
    const QSize old = m_clipSize;
    m_clipSize = viewport()->size();
    if (m_adjusting)
        return;
    // A resize changes the scroll range by itself. A shrinking view that was at the bottom would
    // look scrolled up, so m_following is left as it was and the view is moved back down.
    if (m_clipSize != old) {
        if (m_following)
            scrollToBottom(false);
        return;
    }
    // Within kFollowSlack of the end counts as the bottom. Coming back there makes refresh show
    // the newest text held meanwhile.
    m_following = verticalScrollBar()->maximum() - verticalScrollBar()->value() <= kFollowSlack;
    refresh();
    loadOlderIfNeeded();
}

void TerminalTextView::loadOlderIfNeeded()
{
    // m_askedFor keeps the same page from being requested with every scroll step: a top row is
    // asked for once, until the text changes or the request fails. Below row 1 there is nothing
    // older.
    if (m_following || m_loading || !m_top || !m_epoch || *m_top < 1 || m_askedFor == m_top)
        return;
    // Asks ahead of need: with a viewport 600 high, loading starts once less than 900 is left
    // above.
    if (verticalScrollBar()->value() >= 1.5 * viewport()->height())
        return;
    m_askedFor = m_top;
    m_loading = ++m_generation;
    loadOlder(*m_top, *m_epoch, m_loading);
}

QCoro::Task<> TerminalTextView::loadOlder(qint64 before, qint64 epoch, quint64 generation)
{
    // The view can be destroyed during the wait. These locals live in the coroutine and outlast
    // it, so after co_await members are reached only through `self`.
    QPointer<TerminalTextView> self(this);
    QPointer<MacLink> link = m_link;
    if (!link)
        co_return;
    const std::optional<Scrollback::Slice> slice = co_await link->olderRows(m_sessionId, before, epoch, kPageRows);
    if (!self || self->m_loading != generation)
        co_return;
    // No answer: forgetting the request lets the next scroll try the same page again.
    if (!slice) {
        self->m_askedFor.reset();
        self->m_loading = 0;
        co_return;
    }
    const TerminalText page = TerminalText::makePage(slice->start, slice->epoch, slice->styled, slice->context, *self->m_theme);
    // Cleared before prepend, which may ask for the next page at its end and would be turned away
    // while a load is marked.
    self->m_loading = 0;
    // The row after the page's last. Rows 300 to 499 give 500 and fit a text whose top is 500; 150
    // rows from 300 give 450, and prepend drops them, as they would leave a gap.
    self->prepend(page, slice->start + qint64(slice->styled.size()));
}

// The text can change during the load, so the page goes in only if the view is still scrolled up,
// the epoch is the same and the page ends exactly at the present top.
void TerminalTextView::prepend(const TerminalText &page, qint64 expectedTop)
{
    if (m_following || page.epoch != m_epoch || !m_top || *m_top != expectedTop)
        return;
    const QTextCursor old = textCursor();
    const int anchor = old.anchor(), position = old.position();
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // The position of the first block before the insertion, to be compared with the same block's
    // afterwards. If 200 blocks become 500, it is found again as number 300.
    const qreal oldY = layout->blockBoundingRect(document()->firstBlock()).top();
    const int oldBlocks = document()->blockCount();
    const int oldValue = verticalScrollBar()->value();
    const int oldX = horizontalScrollBar()->value();
    const int oldLength = document()->characterCount();
    const bool was = m_adjusting;
    m_adjusting = true;
    QTextCursor c(document());
    c.movePosition(QTextCursor::Start);
    c.insertFragment(QTextDocumentFragment(page.document.get()));
    // Every old character moved down by what the document grew, so the selection moves by the same
    // amount.
    restoreSelection(this, anchor, position, document()->characterCount() - oldLength);
    layOut();
    m_top = page.top;
    horizontalScrollBar()->setValue(oldX);
    // The rows the person was reading stay where they were.
    const qreal newY = layout->blockBoundingRect(document()->findBlockByNumber(document()->blockCount() - oldBlocks)).top();
    // If the old first block went from 12 to 3212, a scroll value of 40 becomes 3240 and the same
    // rows stay in sight.
    verticalScrollBar()->setValue(oldValue + int(std::lround(newY - oldY)));
    m_adjusting = was;
    // One page may not fill the margin above, so the check is repeated; it stops when enough is
    // loaded or the top row is reached.
    loadOlderIfNeeded();
}

bool TerminalTextView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == viewport() && e->type() == QEvent::MouseButtonPress)
        emit clicked(); // and the press still goes on to the text (selection, links)
    return QTextBrowser::eventFilter(watched, e);
}

// ---- the pane body --------------------------------------------------------------------------

PaneTerminal::PaneTerminal(MacLink *link, Session session, PaneHost *host, QWidget *parent)
    : QWidget(parent), m_link(link), m_session(std::move(session)), m_host(host)
{
    setObjectName(QStringLiteral("PaneTerminal"));
    ui::tagComponent(this, QStringLiteral("PaneTerminal"));
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = new TerminalTextView(link, m_session.id, this);
    m_text->setMaximumWidth(int(kMaxWidth));
    m_text->hide();
    // At most 792 wide, centred: the stretches take what the text cannot.
    row->addStretch(0);
    row->addWidget(m_text, 1);
    row->addStretch(0);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("terminalNotice"));
    m_notice->setFont(ui::Typography::monoMedium);
    m_notice->setContentsMargins(12, 12, 12, 12);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The notice and the text share the row, and refresh shows one and hides the other.
    row->addWidget(m_notice, 1);
    m_jumpButton = new ui::CapsuleButton(QStringLiteral("Jump to latest"), {ui::CapsuleButtonStyle::Kind::secondary, false}, this);
    m_jumpButton->setObjectName(QStringLiteral("jumpToLatest"));
    m_jumpButton->setToolTip(QStringLiteral("Shows the latest output and follows it"));
    m_jumpButton->hide();
    connect(m_jumpButton, &QPushButton::clicked, this, [this] {
        ++m_jump;
        refresh();
    });
    // The button fades in and out.
    auto *opacity = new QGraphicsOpacityEffect(m_jumpButton);
    opacity->setOpacity(0);
    m_jumpButton->setGraphicsEffect(opacity);
    m_jumpFade = new QPropertyAnimation(opacity, "opacity", this);
    ui::Motion::fade.configure(*m_jumpFade);
    // Runs after a fade in as well, hence the check. An animation that is stopped halfway does not
    // send finished.
    connect(m_jumpFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_behind)
            m_jumpButton->hide();
    });
    connect(m_text, &TerminalTextView::behindChanged, this, [this, opacity](bool behind) {
        m_behind = behind;
        m_jumpFade->stop();
        // Starts from the present opacity, so a fade turned round at 0.4 goes on from 0.4 without
        // a jump.
        m_jumpFade->setStartValue(opacity->opacity());
        m_jumpFade->setEndValue(behind ? 1.0 : 0.0);
        if (behind)
            m_jumpButton->show();
        placeJump();
        m_jumpFade->start();
    });
    connect(m_text, &TerminalTextView::clicked, this, [this] {
        if (m_host && m_host->selection() != m_session.id)
            m_host->select(m_session.id);
    });
    // Each new width starts the delay again, so dragging an edge sends only the last one.
    m_widthTimer.setSingleShot(true);
    m_widthTimer.setInterval(kWidthDelayMs);
    connect(&m_widthTimer, &QTimer::timeout, this, [this] {
        if (m_link && m_pendingCols)
            m_link->setWidth(*m_pendingCols, m_session.id);
    });
    // Screens come as often as the service sends them, for every session of the computer: the
    // pane shows the latest, once a frame.
    auto *frame = new FrameCoalescer([this] { refresh(); }, this);
    if (m_link)
        connect(m_link, &MacLink::screensChanged, frame, &FrameCoalescer::request);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &PaneTerminal::refresh);
    refresh();
}

PaneTerminal::~PaneTerminal()
{
    // A pane that was hidden first has no m_lastCols left, so the width is not cleared twice.
    if (m_link && m_lastCols)
        m_link->clearWidth(m_session.id);
}

void PaneTerminal::setSession(const Session &session)
{
    m_session = session;
    refresh();
}

TerminalTheme PaneTerminal::theme() const
{
    return TerminalTheme::forAgent(ui::EffectiveAppearance::current() == ui::ColorScheme::light);
}

void PaneTerminal::refresh()
{
    const TerminalTheme t = theme();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex));
    colours.setColor(QPalette::WindowText, t.faint);
    setPalette(colours);
    m_notice->setPalette(colours);

    if (m_link) {
        if (const auto it = m_link->screens().find(m_session.id); it != m_link->screens().end()) {
            std::pair<Screen, bool> key {it->second, t.isLight};
            // Rendering is skipped when neither the screen nor light or dark changed. m_rendered
            // then keeps its document, which the text view recognises as already shown.
            if (m_renderKey != key) {
                m_renderKey = std::move(key);
                m_rendered = TerminalText::make(it->second, t);
            }
        }
    }
    // Once a screen has been rendered it stays, even if the link no longer has one for the
    // session; the notice is for a pane that never had any.
    if (!m_rendered) {
        m_notice->setText(m_session.status == SessionStatus::gone ? QStringLiteral("This session has ended.")
                                                                  : QStringLiteral("Waiting for the screen…"));
        m_notice->show();
        m_text->hide();
        return;
    }
    m_notice->hide();
    m_text->show();
    m_text->take(*m_rendered, t, m_jump);
}

// The columns that fit, or nothing when the cell width is unknown or fewer than 20 fit. With a
// maximum of 792 and an inset of 16, a width of 1000, cells of 8 and a scroller of 14 leave 746,
// and 745.5 / 8 gives 93. A width of 200 leaves 154, which gives 19 and so nothing.
std::optional<int> PaneTerminal::columns(qreal width, qreal cellWidth, qreal scroller)
{
    if (cellWidth <= 0)
        return std::nullopt;
    const qreal usable = std::min(width, kMaxWidth) - 2 * kTextInset - scroller;
    const int c = int(std::floor((usable - 0.5) / cellWidth));
    if (c < 20)
        return std::nullopt;
    return std::min(c, 500);
}

bool PaneTerminal::sendsWidth() const
{
    // Judged by the session's own computer's service: another computer's older service would
    // not know the request.
    if (!m_link || m_session.status == SessionStatus::gone)
        return false;
    const auto &daemon = m_link->connectionState().daemon;
    // Before the service has made itself known there is no version to judge, and no width is sent.
    return daemon && versionAtLeast(daemon->version, QString::fromLatin1(kWidthVersion));
}

void PaneTerminal::fit()
{
    // Qt's scroll bars take room beside the text: the legacy kind.
    const qreal scroller = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_text);
    const std::optional<int> cols = columns(width(), TerminalText::cellWidth(), scroller);
    // Most steps of a resize stay within one cell and end here, without starting the delay again.
    if (m_lastCols == cols)
        return;
    m_lastCols = cols;
    if (!cols || !sendsWidth())
        return;
    m_pendingCols = cols;
    m_widthTimer.start();
}

void PaneTerminal::placeJump()
{
    // The button is in no layout, so it is placed here, 12 above the lower edge, and raised over
    // the text.
    const QSize size = m_jumpButton->sizeHint();
    m_jumpButton->setGeometry(QRect(QPoint((width() - size.width()) / 2, height() - 12 - size.height()), size));
    m_jumpButton->raise();
}

void PaneTerminal::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeJump();
    // A size given while hidden is not sent; showEvent measures again.
    if (isVisible())
        fit();
}

void PaneTerminal::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        fit();
}

void PaneTerminal::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous())
        return; // a minimised window keeps its width
    // A width still waiting must not go out after the clear below, or it would be set for a pane
    // nobody sees.
    m_widthTimer.stop();
    m_pendingCols.reset();
    if (m_lastCols && m_link)
        m_link->clearWidth(m_session.id);
    // Forgotten so that the next show sends the width again even if it is the same.
    m_lastCols.reset();
}

} // namespace quorvel
