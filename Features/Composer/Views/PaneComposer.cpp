/*
 * Shows a session's prompt composer and turns keys, pastes, picked files and dictated speech into
 * calls on the composer model and the attachments. Text is kept in two places, the field and the
 * model: each side's change signal writes to the other, and an equality test on both sides stops
 * the echo. Nearly every other change, whether from the model, the attachments, the link or the
 * host, ends in refresh(), which reads the whole state again and finishes by rebuilding the chip
 * row if its key has changed. The event filter sees the field's keys before the text edit does, so
 * a handled key never reaches the default editing. The link and host are held through guarded
 * pointers, and callbacks that may run later test them first.
 */
#include "Features/Composer/Views/PaneComposer.h"

#include "Features/Plans/Views/PlanChip.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Voice/Views/PaneMicButton.h"

#include "Features/Composer/Model/PaneDrop.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Comments/Views/ShareCommentChip.h"
#include "Features/Composer/Views/QueuedPromptsView.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FileDialogLook.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/ThemedPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel::views {

using namespace ui;

// ---- ComposerTextEdit ------------------------------------------------------------------------

ComposerTextEdit::ComposerTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // With no document margin, fit() can work out the height from whole lines plus a constant,
    // without allowing for extra space around the text.
    document()->setDocumentMargin(0);
    setViewportMargins(0, 6, 0, 6);
    viewport()->setAutoFillBackground(false);
    ui::setThemedColor(this, QPalette::Text, Palette::ink);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerTextEdit::fit);
    fit();
}

// The accessible name follows the placeholder, so a screen reader hears the same line that is
// drawn. fit() has to run because a longer placeholder may wrap onto more lines and make the empty
// field taller.
void ComposerTextEdit::setPlaceholder(const QString &text)
{
    if (m_placeholder == text)
        return;
    m_placeholder = text;
    setAccessibleName(text);
    fit();
    viewport()->update();
}

namespace {
constexpr int kPlaceholderLines = 3;
}

void ComposerTextEdit::setWrapsPlaceholder(bool wraps)
{
    if (m_wrapsPlaceholder == wraps)
        return;
    m_wrapsPlaceholder = wraps;
    fit();
    viewport()->update();
}

// Measuring is costly and both painting and sizing ask for it, so the result is cached in a
// mutable member. The returned reference is to that member and is overwritten by the next call
// that finds a different width, text, font or wrap mode.
const ComposerTextEdit::PlaceholderFit &ComposerTextEdit::placeholderFit() const
{
    // The 2 pixels are the ones paintEvent leaves out at the sides of its text rectangle. The two
    // must agree, or the text would wrap differently from how it was measured. The floor of 1
    // covers a viewport that has no width yet.
    const int width = std::max(1, viewport()->width() - 2);
    if (m_fit.width == width && m_fit.text == m_placeholder && m_fit.font == font() && m_fit.wraps == m_wrapsPlaceholder)
        return m_fit;
    // The key fields are stored first, with one line and no text as the starting result; each path
    // below then fills in what it found before returning.
    m_fit = PlaceholderFit {width, m_placeholder, font(), m_wrapsPlaceholder, 1, QString()};
    const QFontMetrics fm(font());
    const int line = fm.lineSpacing();
    // No more of it than this can show in its lines, however long the text (a session's name
    // in it may be very long).
    const qsizetype most = kPlaceholderLines * (width / std::max(1, fm.horizontalAdvance(QLatin1Char('i'))) + 1) + 1;
    const QString head = m_placeholder.left(most);
    if (!m_wrapsPlaceholder) {
        m_fit.shown = fm.elidedText(head, Qt::ElideRight, width);
        return m_fit;
    }
    // The rectangle is 1 << 20 pixels tall so that only the width limits the wrapping and the
    // height comes back uncut.
    const auto height = [&](const QString &t) {
        return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, t).height();
    };
    const int whole = height(head);
    // The size test matters as much as the height: if the head is shorter than the placeholder,
    // text was already dropped and the ellipsis is needed even when the head fits.
    if (head.size() == m_placeholder.size() && whole <= kPlaceholderLines * line) {
        // Rounds up to whole lines: with a line spacing of 17, a measured height of 34 gives (34 +
        // 16) / 17 = 2 lines, and 35 gives 3.
        m_fit.lines = std::clamp((whole + line - 1) / line, 1, kPlaceholderLines);
        m_fit.shown = m_placeholder;
        return m_fit;
    }
    // Beyond its lines: the last one ends cut, found by halving.
    qsizetype low = 0, high = head.size();
    // Searches for the longest prefix that still fits with its ellipsis; low is the best length
    // found so far. The midpoint rounds up so that the range always shrinks: with low 4 and high
    // 5, mid is 5, whereas rounding down would give 4 and a fitting prefix would loop forever.
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (height(head.left(mid) + QChar(0x2026)) <= kPlaceholderLines * line)
            low = mid;
        else
            high = mid - 1;
    }
    m_fit.lines = kPlaceholderLines;
    m_fit.shown = head.left(low) + QChar(0x2026);
    return m_fit;
}

// Once there is text the placeholder is not drawn, so it counts as one line and fit() sizes the
// field by the document alone.
int ComposerTextEdit::placeholderLines() const
{
    if (!m_wrapsPlaceholder || m_placeholder.isEmpty() || !document()->isEmpty())
        return 1;
    return placeholderFit().lines;
}

QString ComposerTextEdit::shownPlaceholder() const
{
    return placeholderFit().shown;
}

// Works on lines as wrapped on screen, not on paragraphs. The block is compared first, then the
// line within its layout: in a last block wrapped into 3 lines, only line number 2 is the bottom
// edge. A block without a usable layout counts as an edge, so the arrow keys can still reach the
// history.
bool ComposerTextEdit::isCaretOnEdgeLine(bool first) const
{
    const QTextCursor c = textCursor();
    if (document()->isEmpty())
        return true;
    if (c.hasSelection())
        return false;
    const QTextBlock block = c.block();
    if (first && block != document()->firstBlock())
        return false;
    if (!first && block != document()->lastBlock())
        return false;
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return true;
    const QTextLine line = layout->lineForTextPosition(c.positionInBlock());
    if (!line.isValid())
        return true;
    return first ? line.lineNumber() == 0 : line.lineNumber() == layout->lineCount() - 1;
}

void ComposerTextEdit::moveCaretToEnd()
{
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
}

// Sets the height from the content, between 1 and 10 lines. QPlainTextEdit's layout reports its
// document height in lines, not pixels, which is why it can be compared with placeholderLines().
// The 12 covers the viewport margins of 6 above and below. Three lines at a spacing of 17 give 3 *
// 17 + 14 = 65 pixels; a longer text than ten lines scrolls inside the field.
void ComposerTextEdit::fit()
{
    const int lines = qBound(1, qMax(int(document()->documentLayout()->documentSize().height()), placeholderLines()), 10);
    const int h = fontMetrics().lineSpacing() * lines + 12 + 2;
    // Setting the height causes a resize event, which calls fit() again; the second pass finds the
    // same height and stops here. The minimum is tested too, since a layout may have given the
    // widget this height without it being fixed.
    if (height() != h || minimumHeight() != h)
        setFixedHeight(h);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The height here is whatever fit() last fixed, so layouts follow the text without measuring it
// themselves.
QSize ComposerTextEdit::sizeHint() const
{
    return {200, height()};
}

QSize ComposerTextEdit::minimumSizeHint() const
{
    return {40, height()};
}

// A new width wraps the text and the placeholder differently, so the line count has to be taken
// again.
void ComposerTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void ComposerTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime && (mime->hasUrls() || mime->hasImage())) {
        // Ignoring the event makes Qt offer the drag to the parent widgets; accepting it, or
        // passing it to the base class, could end the search here.
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

// Painting has an order: backdrop, then the text, then the placeholder, then the backdrop's
// finishing step. The first painter sits in its own block because the base class opens a painter
// on the same viewport, and Qt allows only one active painter on a widget at a time.
void ComposerTextEdit::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(viewport());
        m_backdrop.paint(p, viewport());
    }
    QPlainTextEdit::paintEvent(event);
    if (document()->isEmpty() && !m_placeholder.isEmpty()) {
        QPainter p(viewport());
        p.setPen(QColor(Palette::inkMuted.current()));
        p.setFont(font());
        const QRect r = viewport()->rect();
        // Wrapped whole rather than cut: the field is as tall as its lines.
        p.drawText(QRect(r.left() + 1, r.top(), r.width() - 2, fontMetrics().lineSpacing() * placeholderLines()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shownPlaceholder());
    }
    QPainter p(viewport());
    m_backdrop.finish(p, viewport());
}

// ---- ComposerChip ----------------------------------------------------------------------------

ComposerChip::ComposerChip(Iconoir icon, const QString &title, bool removable, QWidget *parent)
    : RoundedFrame(12, Palette::raised, Palette::lineStrong, parent)
{
    auto *row = new QHBoxLayout(this);
    // The right margin shrinks to 2 when the remove button sits at that end, as the button is
    // larger than its glyph and brings its own space.
    row->setContentsMargins(10, 0, removable ? 2 : 10, 0);
    row->setSpacing(6);
    auto *glyph = new IconImage(icon, 13, this);
    glyph->setColor(Palette::gold.color());
    row->addWidget(glyph);
    m_title = new ToneLabel(title, Palette::ink, Typography::captionStrong.font(), this);
    row->addWidget(m_title);
    if (removable) {
        m_remove = new IconButton(Iconoir::xmark, 9, 20, this);
        m_remove->setIconColor(Palette::inkMuted);
        m_remove->setToolTip(QStringLiteral("Remove"));
        // The title is part of the name so that a screen reader can tell the remove buttons of
        // neighbouring chips apart.
        m_remove->setAccessibleName(QStringLiteral("Remove ") + title);
        connect(m_remove, &QAbstractButton::clicked, this, &ComposerChip::removeClicked);
        row->addWidget(m_remove);
    }
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ComposerChip::title() const
{
    return m_title->fullText();
}

// ---- PaneComposer ----------------------------------------------------------------------------

PaneComposer::PaneComposer(MacLink *link, QString sessionId, PromptHistory *history, ComposerHost *host, QWidget *parent)
    : QWidget(parent), m_link(link), m_sessionId(std::move(sessionId)), m_host(host)
{
    tagComponent(this, QStringLiteral("PaneComposer"), ComponentTagPlace::inside, Qt::TopEdge);
    // The sessionId parameter has been moved from in the initializer list, so everything in this
    // body has to read m_sessionId instead.
    m_env = std::make_shared<LinkComposerEnvironment>(link, m_sessionId, host);
    QPointer<MacLink> guardedLink(link);
    // The uplink is given a function, not an answer, so whether the session is local is decided
    // when it is asked. It captures guarded pointers and a copy of the id rather than this, and
    // reports not local once the host is gone.
    m_attachments = new ComposerAttachments(
        linkUplink(link, m_sessionId, [guardedHost = m_host, guardedLink, id = m_sessionId] {
            return guardedHost && guardedHost->sessionIsLocal(guardedLink, id);
        }),
        this);
    SessionDrafts *drafts = sessionDrafts(link);
    // Built after the environment and the attachments because it takes both. A session without a
    // drafts store starts with empty text.
    m_model = new ComposerModel(m_env, history, drafts, m_attachments, drafts ? drafts->text(m_sessionId) : QString(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 16);
    outer->setSpacing(8);

    m_queued = new PaneQueuedPrompts(link, m_sessionId, this);
    outer->addWidget(m_queued);

    m_notice = new ToneLabel(QString(), Palette::inkMuted, Typography::caption.font(), this);
    m_notice->setWordWrap(true);
    m_notice->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so the click that dismisses the notice is picked up in
    // eventFilter().
    m_notice->installEventFilter(this);
    m_notice->hide();
    outer->addWidget(m_notice);

    m_tray = new AttachmentTray(this);
    connect(m_tray, &AttachmentTray::removeClicked, this, [this](const QUuid &id) { m_attachments->removeAttachment(id); });
    m_tray->hide();
    outer->addWidget(m_tray);

    m_field = new ComposerField(this);
    m_chipRow = new QWidget(m_field);
    m_chipLayout = new FlowLayout(m_chipRow);
    m_chipLayout->setContentsMargins(2, 2, 2, 0);
    m_chipRow->hide();
    m_field->content()->addWidget(m_chipRow);
    auto *input = new QHBoxLayout;
    input->setSpacing(6);
    m_attach = new ComposerAttachButton(m_field);
    connect(m_attach, &QAbstractButton::clicked, this, &PaneComposer::pickFiles);
    input->addWidget(m_attach, 0, Qt::AlignBottom);
    // The text in a holder of its own: where a pane is cut by the row's edge, the text wholly cut
    // away says so to a screen reader, whose interface for a text field is Qt's.
    auto *textBox = new QWidget(m_field);
    textBox->setObjectName(QStringLiteral("ComposerTextBox"));
    textBox->setAccessibleName(QStringLiteral("Message"));
    ui::reportOffscreen(textBox, QAccessible::Grouping);
    auto *textRow = new QVBoxLayout(textBox);
    textRow->setContentsMargins(0, 0, 0, 0);
    m_edit = new ComposerTextEdit(textBox);
    m_edit->setWrapsPlaceholder(true);
    textRow->addWidget(m_edit);
    m_edit->setObjectName(QStringLiteral("composer-") + m_sessionId);
    m_edit->setBackdrop(m_field->fillColor());
    // The draft is put in before textChanged is connected further down, so restoring it does not
    // write back to the model.
    m_edit->setPlainText(m_model->text());
    m_edit->moveCaretToEnd();
    // Needed for Return, the history arrows and paste: without the filter, QPlainTextEdit would
    // handle these keys itself.
    m_edit->installEventFilter(this);
    input->addWidget(textBox, 1, Qt::AlignBottom);
    // Without dictation the microphone, the wave and its notice stay null, so code that uses them
    // must allow for that. This comes after the field and the edit exist, and before the send
    // button is added so that the microphone is placed ahead of it.
    if (Dictation *dictation = host->dictation())
        wireDictation(dictation, input);
    m_send = new ComposerSendButton(m_sessionId, m_field);
    connect(m_send, &ComposerSendButton::sendClicked, this, &PaneComposer::send);
    connect(m_send, &ComposerSendButton::stopClicked, this, &PaneComposer::stop);
    m_send->setKeymap(host->keymap());
    input->addWidget(m_send, 0, Qt::AlignBottom);
    m_field->content()->addLayout(input);
    outer->addWidget(m_field);
    outer->addStretch(1);
    // Not Maximum, here or on the field: a layout caps such a widget at its size hint, which
    // counts one row of chips, so a row wrapped below it would be cut off. The height for the
    // width is what they get; the stretch takes what is left.
    m_field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Typing goes from the field to the model. The model's own signal then runs syncText(), which
    // finds equal text and returns, so the caret stays where the person is typing.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_edit->toPlainText();
        if (t != m_model->text())
            m_model->setText(t);
    });
    // Connected before refresh, and Qt runs slots in the order of connection, so the field already
    // holds the new text when refresh() updates the rest.
    connect(m_model, &ComposerModel::textChanged, this, &PaneComposer::syncText);
    // What may be sent, the placeholder and the chips follow the text.
    connect(m_model, &ComposerModel::textChanged, this, &PaneComposer::refresh);
    connect(m_model, &ComposerModel::stateChanged, this, &PaneComposer::refresh);
    connect(m_model, &ComposerModel::walkChanged, this, &PaneComposer::refresh);
    connect(m_attachments, &ComposerAttachments::attachmentsChanged, this, &PaneComposer::refresh);
    connect(m_attachments, &ComposerAttachments::elementsChanged, this, &PaneComposer::refresh);
    if (link) {
        // One loop can connect all five because these signals share the same pointer-to-member
        // type; a signal with other parameters would need a connect of its own.
        for (auto signal : {&MacLink::connectionStateChanged, &MacLink::sessionsChanged, &MacLink::agentsChanged,
                            &MacLink::screensChanged, &MacLink::clientsChanged})
            connect(link, signal, this, &PaneComposer::refresh);
        if (MacPlans *plans = link->client<MacPlans>())
            connect(plans, &MacPlans::isOfferedChanged, this, &PaneComposer::refresh);
    }
    // The chips follow the session's queue of share-link comments.
    connect(host, &ComposerHost::queuedShareCommentsChanged, this, &PaneComposer::refresh);
    // Must come after every widget above is created, since refresh() touches the field, buttons,
    // tray, notice and chip row without testing them for null.
    refresh();
    // Left to the event loop so that the caller can finish setting up the composer, for instance
    // with setTakesAttachments(), before the inbox is read. The timer is tied to this object and
    // is dropped if the composer is destroyed first.
    QTimer::singleShot(0, this, &PaneComposer::takeInbox);
}

PaneComposer::~PaneComposer() = default;

std::vector<ComposerChip *> PaneComposer::chips() const
{
    return m_chips;
}

// The edit paints its own copy of the field's fill, so the backdrop has to be handed over again
// after the field's selected state changes. A repeated call with the same value returns early and
// does not ask for focus again.
void PaneComposer::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_field->setSelected(selected);
    m_edit->setBackdrop(m_field->fillColor());
    // Once the selection has settled, and only if this pane still holds it: a late focus on a
    // pane the person moved away from would select it again.
    if (selected)
        QTimer::singleShot(0, this, &PaneComposer::focusRequested);
}

// The inbox is visited on both changes, on and off; takeInbox() passes the flag along so that the
// attachments decide what to do with it.
void PaneComposer::setTakesAttachments(bool takes)
{
    if (m_takes == takes)
        return;
    m_takes = takes;
    takeInbox();
}

// Visibility is asked relative to the window rather than with isVisible(), so a window that is not
// shown yet does not prevent its field from getting the focus.
void PaneComposer::focusField()
{
    // A hidden field never takes the keyboard (Qt would give it one): while its pane shows the
    // session's terminal, the keys are the terminal's.
    if (m_edit->isEnabled() && m_edit->isVisibleTo(m_edit->window()))
        m_edit->setFocus(Qt::OtherFocusReason);
}

void PaneComposer::focusRequested()
{
    // A click that opened the card's note also selected the pane: the note keeps the keys.
    QWidget *focus = QApplication::focusWidget();
    // Input method support marks a widget that takes typed text. A button of the card that has the
    // focus does not hold it back, so the field still gets the keyboard then.
    if (m_card && focus && m_card->isAncestorOf(focus) && focus->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    if (m_selected)
        focusField();
}

void PaneComposer::takeInbox()
{
    if (!m_host)
        return;
    // The host's items are fetched through a callback, so they are taken out only if the
    // attachments call it. It captures the guarded host and the id by value and yields an empty
    // list once the host is gone.
    m_attachments->takeInbox(m_takes, [host = m_host, id = m_sessionId] {
        return host ? host->takeAttachments(id) : std::vector<PendingAttachment> {};
    });
}

// The text goes to the model and not into the field, which receives it through textChanged and
// syncText(). Writing to the field directly would bypass the model's way of joining it to the
// present draft.
void PaneComposer::appendHandedDraft(const QString &text)
{
    m_model->appendHandedDraft(text);
    focusField();
}

void PaneComposer::wireDictation(Dictation *dictation, QHBoxLayout *input)
{
    // While this session holds the microphone the wave stands in for the text field; the
    // dictated text lands in the field once the dictation has finished.
    m_mic = new PaneMicButton(dictation, m_sessionId, m_field);
    input->addWidget(m_mic, 0, Qt::AlignBottom);
    m_wave = new ListeningWave(listeningLine(MicGestureState::Mode::handsFree), 28, m_field);
    m_wave->setContentsMargins(0, 2, 0, 2);
    m_wave->hide();
    input->insertWidget(input->indexOf(m_edit), m_wave, 1, Qt::AlignVCenter);
    // The lambdas below keep this guarded pointer rather than the raw one, so they do nothing
    // after the dictation object has been destroyed.
    const QPointer<Dictation> d(dictation);
    const auto listening = [this, d] {
        if (!d)
            return;
        // One dictation serves all sessions, so every composer hears its signals and has to check
        // whether the microphone is held for its own session.
        const bool mine = d->sessionId() == m_sessionId;
        m_wave->setLabel(listeningLine(d->mic().mode));
        m_wave->setVisible(mine);
        m_edit->setVisible(!mine);
    };
    const auto take = [this, d] {
        if (!d)
            return;
        // Asks by session id, so speech meant for another pane yields nothing here and is left to
        // that pane's composer.
        if (const auto text = d->takeSpoken(m_sessionId))
            appendSpoken(*text);
    };
    connect(dictation, &Dictation::sessionIdChanged, this, listening);
    connect(dictation, &Dictation::micChanged, this, listening);
    connect(dictation, &Dictation::spokenChanged, this, take);
    m_micNotice = new ToneLabel(QString(), Palette::inkMuted, Typography::caption.font(), this);
    m_micNotice->setWordWrap(true);
    m_micNotice->setCursor(Qt::PointingHandCursor);
    m_micNotice->installEventFilter(this);
    m_micNotice->hide();
    // Inserted at the field's index, not appended, so the notice appears directly above it. That
    // needs the field to be in the outer layout already; the constructor calls this method before
    // adding it.
    if (auto *outer = qobject_cast<QBoxLayout *>(layout()))
        outer->insertWidget(outer->indexOf(m_field), m_micNotice);
    connect(dictation, &Dictation::messageChanged, this, [this, d] {
        const auto message = d ? d->message(m_sessionId) : std::nullopt;
        m_micNotice->setText(message.value_or(QString()));
        m_micNotice->setVisible(message.has_value());
    });
    // Signals report only later changes; this call picks up a dictation that is already running
    // for the session when the composer is created.
    listening();
    // Queued because the constructor is still running: taken at once, the spoken text would reach
    // the model before textChanged is connected to syncText(), and the field would not show it.
    QMetaObject::invokeMethod(this, take, Qt::QueuedConnection);
}

void PaneComposer::appendSpoken(const QString &text)
{
    m_model->appendSpoken(text);
    focusField();
}

void PaneComposer::send()
{
    m_model->send();
}

void PaneComposer::stop()
{
    m_model->stop();
}

void PaneComposer::pickFiles()
{
    // The dialog opens in the session's own folder when it is on this computer (a paired
    // computer's folder is not on this disk), else in the home folder; never in the folder the
    // application happened to start in.
    QString folder = QDir::homePath();
    if (m_link && m_host && m_host->sessionIsLocal(m_link, m_sessionId))
        if (const auto session = m_link->session(m_sessionId)) {
            QString cwd = session->cwd;
            // Expands only a bare tilde or a leading "~/": "~/work" becomes the home path plus
            // "/work", and "~" becomes the home path alone. Other forms are left as they are.
            if (cwd == u"~" || cwd.startsWith(QStringLiteral("~/")))
                cwd = QDir::homePath() + cwd.mid(1);
            // A session's folder may have been removed or renamed since it started; the dialog
            // then keeps the home folder.
            if (QFileInfo(cwd).isDir())
                folder = cwd;
        }
    QFileDialog dialog(this, QStringLiteral("Attach files"), folder);
    dialog.setObjectName(QStringLiteral("AttachFilesDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    ui::lookAsFileDialog(&dialog);
    // Room for the names and the columns beside them.
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 480));
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QUrl &url : dialog.selectedUrls())
        m_attachments->addFile(url);
}

// Returning false leaves the key to QPlainTextEdit, whose own paste inserts plain text. True means
// the content became attachments and nothing should go into the text.
bool PaneComposer::handlePaste()
{
    if (m_env->session().ended)
        return false;
    // The clipboard owns this object, so it is read within this call and neither kept nor deleted.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    // Only local files can be attached as files. A copied web address is left out here and can
    // still be pasted through its text.
    QList<QUrl> files;
    for (const QUrl &u : mime->urls())
        if (u.isLocalFile())
            files << u;
    const bool png = mime->hasFormat(QStringLiteral("image/png"));
    const bool tiff = mime->hasFormat(QStringLiteral("image/tiff"));
    const bool hasImage = png || tiff || mime->hasImage();
    const std::optional<QString> text = mime->hasText() ? std::optional<QString>(mime->text()) : std::nullopt;
    const PaneDrop::PasteAction action = PaneDrop::pasteAction(files, hasImage, text);
    switch (action.what) {
    case PaneDrop::PasteAction::Case::files:
        for (const QUrl &u : action.files)
            m_attachments->addFile(u);
        return true;
    case PaneDrop::PasteAction::Case::image: {
        // The bytes as the clipboard holds them; decoding and encoding a picture of any size
        // happen off the main thread.
        QByteArray data = png ? mime->data(QStringLiteral("image/png")) : tiff ? mime->data(QStringLiteral("image/tiff")) : QByteArray();
        // Runs through the other image formats only while there is no data, so PNG wins over TIFF
        // and TIFF over the rest, in the clipboard's order. It also helps when a preferred format
        // is announced but delivers no bytes.
        for (const QString &format : mime->formats())
            if (data.isEmpty() && format.startsWith(QLatin1String("image/")))
                data = mime->data(format);
        // Only a picture the clipboard holds in no encoded form is taken as Qt decoded it.
        const QImage image = data.isEmpty() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
        // The bytes are moved out here, so this has to stay after the test above that looks at
        // whether they are empty.
        m_attachments->addPastedImage(std::move(data), image, ComposerAttachments::kPastedImageName);
        return true;
    }
    case PaneDrop::PasteAction::Case::text:
        break;
    }
    return false;
}

bool PaneComposer::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    // macOS marks the arrow keys with the keypad modifier. Left in, it would make the comparisons
    // with NoModifier below fail and the history keys would not work there.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Both branches report the key as handled, so the text edit never inserts a line break of its
    // own. Shift adds the line; Return with any other modifier, or none, sends.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods & Qt::ShiftModifier)
            m_edit->textCursor().insertText(QStringLiteral("\n"));
        else
            send();
        return true;
    }
    // History is reached only from the top line, so Up still moves the caret inside a longer text.
    // When there is nothing older, false lets the key act as a normal arrow.
    if (key == Qt::Key_Up && mods == Qt::NoModifier && m_edit->isCaretOnEdgeLine(true)) {
        if (m_model->historyBack()) {
            // The caret is moved once more after this key event has been fully handled, so that
            // the recalled prompt is ready to be continued at its end.
            QTimer::singleShot(0, m_edit, &ComposerTextEdit::moveCaretToEnd);
            return true;
        }
        return false;
    }
    // The mirror of Up: only the bottom line steps forward, and a key that finds nothing newer
    // goes on to the text edit.
    if (key == Qt::Key_Down && mods == Qt::NoModifier && m_edit->isCaretOnEdgeLine(false)) {
        if (m_model->historyForward()) {
            QTimer::singleShot(0, m_edit, &ComposerTextEdit::moveCaretToEnd);
            return true;
        }
        return false;
    }
    if (PaneDrop::isPasteShortcut(key, event->modifiers()))
        return handlePaste();
    return false;
}

// The comparison protects the caret: setPlainText() resets the cursor and the undo history, so
// running it on the person's own typing would send the caret to the end after each letter typed in
// the middle.
void PaneComposer::syncText()
{
    const QString t = m_model->text();
    if (m_edit->toPlainText() == t)
        return;
    m_edit->setPlainText(t);
    m_edit->moveCaretToEnd();
}

bool PaneComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        // Focus events are only observed. They go on to the text edit, which needs them to show
        // and hide its caret.
        if (event->type() == QEvent::FocusIn) {
            m_field->setFocused(true);
            Q_EMIT fieldFocused(static_cast<QFocusEvent *>(event)->reason());
        } else if (event->type() == QEvent::FocusOut) {
            m_field->setFocused(false);
        }
    } else if (watched == m_notice && event->type() == QEvent::MouseButtonRelease) {
        m_model->dismissNotice();
    } else if (watched == m_micNotice && event->type() == QEvent::MouseButtonRelease && m_host && m_host->dictation()) {
        m_host->dictation()->dismissMessage(m_sessionId);
    }
    return QWidget::eventFilter(watched, event);
}

// Safe to call at any time after construction and as often as signals arrive: it copies the
// present state to the widgets and keeps no record of what triggered it.
void PaneComposer::refresh()
{
    const ComposerSession s = m_env->session();
    const bool shows = m_env->showsPlan();
    if (shows != m_planShown) {
        // Stored before the model is told. The model's stateChanged signal leads back here, and a
        // nested call that still saw the old value would report the change again without end.
        m_planShown = shows;
        m_model->planShownChanged(shows);
    }
    const QFont font = s.agent == QLatin1String("shell") ? Typography::monoMedium.font() : Typography::body.font();
    // Compared first so that frequent refreshes do not lay the text out again, and set before the
    // placeholder so that a new one is measured in the right font.
    if (m_edit->font() != font)
        m_edit->setFont(font);
    m_edit->setPlaceholder(m_model->placeholder());
    m_edit->setEnabled(!s.ended);
    m_attach->setEnabled(!s.ended);
    m_send->setCanSend(m_model->canSend());
    m_send->setShowsStop(m_model->showsStop());
    const auto &list = m_attachments->attachments();
    m_tray->setAttachments(list);
    m_tray->setVisible(!list.empty());
    if (m_model->notice()) {
        m_notice->setText(*m_model->notice());
        m_notice->show();
    } else {
        m_notice->hide();
    }
    rebuildChips();
}

// Works in two stages: it collects what should be shown and sums it up in a key string, then
// replaces the widgets only if that key differs from the last one. Keeping the chips on an
// unchanged key avoids flicker and lost hover or open state during frequent refreshes.
void PaneComposer::rebuildChips()
{
    struct Spec {
        Iconoir icon;
        QString title;
        std::function<void()> remove;
        std::optional<QueuedShareComment> share;
    };
    std::vector<Spec> plans;
    // At most one of the two is shown, and a plan takes precedence over plan mode.
    if (m_model->showsPlanChip())
        plans.push_back({Iconoir::clipboardCheck, QStringLiteral("Plan"), [this] { m_model->dismissPlan(); }});
    else if (m_model->showsPlanModeChip())
        plans.push_back({Iconoir::clipboardCheck, QStringLiteral("Plan mode"), [this] { m_model->dismissPlanMode(); }});
    const std::vector<QueuedShareComment> shared = m_host ? m_host->queuedShareComments(m_sessionId) : std::vector<QueuedShareComment> {};
    std::vector<Spec> comments;
    for (const QueuedComment &c : m_model->comments()) {
        const QString thread = c.threadId;
        // Stays empty when the host has no queued share comment with this thread id; the comment
        // then gets a plain chip further down instead of one with its content.
        std::optional<QueuedShareComment> item;
        for (const QueuedShareComment &q : shared)
            if (q.thread.id == thread)
                item = q;
        // The thread's id and its comments tell chips apart; the key compares titles.
        const QString title = item ? QStringLiteral("share:") + thread + QLatin1Char(':') + QString::number(item->thread.comments.size())
                                   : QStringLiteral("Share comment");
        // For a matched thread the title serves only as key text and is not displayed. Thread "t7"
        // with 3 comments gives "share:t7:3"; a fourth makes it "share:t7:4", so the chip is built
        // again with the new content.
        comments.push_back({Iconoir::chatBubble, title,
                            [host = m_host, id = m_sessionId, thread] {
                                if (host)
                                    host->unqueueComment(id, thread);
                            },
                            item});
    }
    const bool canvas = m_model->showsCanvasChip();
    const QString canvasName = canvas ? m_model->canvasChipName() : QString();
    const QString canvasFolder = canvas && m_host ? m_host->canvasFolder(m_link, m_sessionId).value_or(QString()) : QString();
    // The ids decide whether the chip appears and what it counts; the marks are the details the
    // host has for them. With 3 ids and 2 known marks the chip is given a count of 3 and two
    // entries.
    const QStringList markIds = m_model->marksToSend();
    std::vector<CanvasAnnotate::Mark> marks;
    if (!markIds.isEmpty() && m_host)
        for (const CanvasAnnotate::Mark &m : m_host->canvasMarks(m_link, m_sessionId))
            if (markIds.contains(m.id))
                marks.push_back(m);
    const bool showsMarks = !markIds.isEmpty();

    // The marks' chip is kept while only the marks change, so its open list stays.
    QString key;
    for (const Spec &sp : plans)
        key += sp.title + u'\n';
    if (canvas)
        key += QStringLiteral("canvas:") + canvasName + u'|' + canvasFolder + u'\n';
    // Only the presence of marks enters the key, not their number or content; those reach the
    // existing chip through setValues() below.
    if (showsMarks)
        key += QStringLiteral("marks\n");
    for (const Spec &sp : comments)
        key += sp.title + u'\n';
    // The state is part of the key because the element chip receives it only when it is created:
    // going from uploading to failed needs a new chip.
    for (const ComposerElement &e : m_attachments->elements())
        key += e.id.toString() + u'|' + QString::number(int(e.state)) + u'\n';
    if (key == m_chipKey) {
        if (m_annotationsChip)
            m_annotationsChip->setValues(markIds.size(), marks, m_model->sendingMarks());
        return;
    }
    m_chipKey = key;
    // A rebuild can be started by a chip's own remove signal, so deleting the chip at once would
    // destroy an object still running its handler. It is hidden in the meantime because
    // deleteLater() waits for the event loop.
    for (QWidget *w : m_rowWidgets) {
        m_chipLayout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    // The row list holds every chip of any kind for removal, while the typed lists serve the
    // accessors. All are emptied together so that none hands out a chip that is about to be
    // deleted.
    m_rowWidgets.clear();
    m_chips.clear();
    m_shareChips.clear();
    m_elementChips.clear();
    auto add = [this](QWidget *w) {
        m_chipLayout->addWidget(w);
        m_rowWidgets.push_back(w);
    };
    auto addPlain = [this, &add](const Spec &sp) {
        auto *chip = new ComposerChip(sp.icon, sp.title, true, m_chipRow);
        connect(chip, &ComposerChip::removeClicked, this, sp.remove);
        add(chip);
        m_chips.push_back(chip);
    };
    // Reset first, since the old chip is already due for deletion. The blocks from here on set the
    // order in the row: plan, canvas, marks, comments, elements.
    m_planChip = nullptr;
    for (const Spec &sp : plans) {
        m_planChip = new PlanChip(sp.title, true, m_chipRow);
        connect(m_planChip, &PlanChip::removeClicked, this, sp.remove);
        add(m_planChip);
    }
    m_canvasChip = nullptr;
    if (canvas) {
        m_canvasChip = new CanvasChip(canvasFolder, canvasName, true, m_chipRow);
        connect(m_canvasChip, &CanvasChip::removeClicked, this, [this] { m_model->dismissDesign(); });
        add(m_canvasChip);
    }
    m_annotationsChip = nullptr;
    if (showsMarks) {
        m_annotationsChip = new AnnotationsChip(markIds.size(), marks, m_model->sendingMarks(), true, m_chipRow);
        connect(m_annotationsChip, &AnnotationsChip::removeClicked, this, [this](const QString &id) {
            if (m_host)
                m_host->removeMark(m_link, m_sessionId, id);
        });
        connect(m_annotationsChip, &AnnotationsChip::clearClicked, this, [this] {
            if (m_host)
                m_host->clearMarks(m_link, m_sessionId);
        });
        add(m_annotationsChip);
    }
    for (const Spec &sp : comments) {
        if (!sp.share) {
            addPlain(sp);
            continue;
        }
        auto *chip = new ShareCommentChip(sp.share, true, {}, 1, m_chipRow);
        connect(chip, &ShareCommentChip::removeClicked, this, sp.remove);
        add(chip);
        m_shareChips.push_back(chip);
    }
    for (const ComposerElement &e : m_attachments->elements()) {
        // Copied because the remove handler runs long after this loop, when the reference to the
        // list's element may no longer be valid.
        const QUuid id = e.id;
        auto *chip = new ElementChip(e.element.name(), e.element.promptText(e.screenshot), e.thumbnail,
                                     e.state == ComposerAttachment::State::uploading, e.state == ComposerAttachment::State::failed,
                                     true, m_chipRow);
        connect(chip, &ElementChip::removeClicked, this, [this, id] { m_attachments->removeElement(id); });
        add(chip);
        m_elementChips.push_back(chip);
    }
    // An empty row is hidden so that its margins leave no gap above the text.
    m_chipRow->setVisible(!m_rowWidgets.empty());
    // Asks the layouts to measure the row again, as a different set of chips may wrap onto more or
    // fewer lines.
    m_chipRow->updateGeometry();
}

} // namespace quorvel::views
