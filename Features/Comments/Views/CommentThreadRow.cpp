/*
 * Shows one comment thread as a row that, while open, takes a reply, a dismissal or a transfer to
 * a chat. New data comes in through setInputs: changed inputs replace the header, messages,
 * actions and count, while the reply field and the problem line are kept, so a draft outlives a
 * rebuild. A reply runs from send through MacComments::reply to finishSend, with m_sending locking
 * the field in between. A click asks the context to show the thread; the row does not open itself
 * but waits for inputs with isOpen set.
 */
#include "Features/Comments/Views/CommentThreadRow.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentsKit.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace commentskit;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// Strips line breaks too, unlike trimmedBlanks, so a reply of blank lines counts as empty.
QString trimmedAll(const QString &s) { return s.trimmed(); }

// The reply text: one to five lines high, Return sends, Shift+Return breaks the line.
class ReplyEdit : public QPlainTextEdit {
public:
    ReplyEdit(std::function<void()> submit, QWidget *parent) : QPlainTextEdit(parent), m_submit(std::move(submit))
    {
        setPlaceholderText(QStringLiteral("Reply…"));
        setAccessibleName(QStringLiteral("Reply"));
        setFont(T::body.font());
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        document()->setDocumentMargin(2);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // The key is consumed here, so no line break enters the text; Enter on the keypad sends
        // too. With Shift held the base class inserts the break.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            m_submit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QPlainTextEdit::resizeEvent(e);
        fit();
    }

private:
    void fit()
    {
        const QFontMetrics fm(font());
        int lines = 0;
        // A paragraph counts once per wrapped line, and as one line while it has no layout yet.
        // With a line spacing of 18, three lines give 3 * 18 + 2 * 2 + 2 = 60 pixels; beyond five
        // lines the height stays and the field scrolls.
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
        lines = std::clamp(lines, 1, 5);
        const int h = lines * fm.lineSpacing() + int(2 * document()->documentMargin()) + 2;
        // Setting the height causes a resize, which calls fit again; the comparison ends that
        // loop.
        if (h != height())
            setFixedHeight(h);
    }
    std::function<void()> m_submit;
};

// A passage's quote with its bar along the leading edge.
class QuoteBlock : public ThemedLabel {
public:
    QuoteBlock(const QString &quote, bool outdated, QWidget *parent)
        : ThemedLabel(quote, T::caption, outdated ? P::inkMuted : P::inkSecondary, parent), m_outdated(outdated)
    {
        setWordWrap(true);
        // Leaves room for the 2-pixel bar painted at the left edge.
        setContentsMargins(8, 0, 0, 0);
        QFont f = font();
        f.setStrikeOut(outdated);
        setFont(f);
        setMaximumHeight(3 * QFontMetrics(f).lineSpacing() + 2);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        ThemedLabel::paintEvent(e);
        QPainter p(this);
        p.fillRect(QRectF(0, 0, 2, height()), ui::ThemedColor(P::blue).opacity(m_outdated ? 0.3 : 0.7).current());
    }

private:
    bool m_outdated;
};

} // namespace

// The round send button: ink while the field holds anything, faint while it is empty.
class SendCircle : public IconButton {
public:
    explicit SendCircle(QWidget *parent) : IconButton(ui::Iconoir::arrowUp, 22, P::inkMuted, parent)
    {
        setToolTip(QStringLiteral("Reply on the share link"));
        setAccessibleName(QStringLiteral("Send reply"));
        setFilled(false);
    }
    void setFilled(bool filled)
    {
        m_filled = filled;
        setColours(filled ? ui::ThemedColor(P::nearBlack) : ui::ThemedColor(P::inkMuted),
                   filled ? ui::ThemedColor(P::ink) : ui::ThemedColor(P::line));
    }
    bool isFilled() const { return m_filled; }

private:
    bool m_filled = false;
};

CommentThreadRow::CommentThreadRow(CommentsContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("CommentThreadRow"));
    setAttribute(Qt::WA_Hover, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    // The reply field and the problem line live as long as the row, so their state does.
    m_replyBox = new QWidget(this);
    ui::tagComponent(m_replyBox, QStringLiteral("CommentReplyField"), ui::ComponentTagPlace::above);
    auto *box = new QHBoxLayout(m_replyBox);
    box->setContentsMargins(10, 4, 4, 4);
    box->setSpacing(6);
    m_reply = new ReplyEdit([this] { send(); }, m_replyBox);
    box->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new SendCircle(m_replyBox);
    box->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    // refreshReply uses both m_send and m_problemLabel, so no text may be set in the field before
    // the two exist.
    connect(m_reply, &QPlainTextEdit::textChanged, this, [this] { refreshReply(); });
    m_problemLabel = new ThemedLabel({}, T::caption, P::red, this);
    m_problemLabel->setWordWrap(true);

    // These two are the fixed points of the column; rebuild places the other parts around them.
    // They stay hidden until a rebuild decides otherwise.
    column->addWidget(m_replyBox);
    column->addWidget(m_problemLabel);
    m_replyBox->hide();
    m_problemLabel->hide();
    onAppearance(this, [this] { update(); });
}

std::vector<CommentMessage *> CommentThreadRow::messages() const
{
    std::vector<CommentMessage *> out;
    if (m_messages)
        for (QObject *o : m_messages->children())
            if (auto *m = qobject_cast<CommentMessage *>(o))
                out.push_back(m);
    return out;
}

QString CommentThreadRow::replyCountText() const { return m_count && !m_count->isHidden() ? m_count->text() : QString(); }
QString CommentThreadRow::placeText() const { return m_placeLabel ? m_placeLabel->text() : QString(); }
bool CommentThreadRow::showsOutdated() const { return m_outdated != nullptr; }
QAbstractButton *CommentThreadRow::sendButton() const { return m_send; }
// isHidden tells what rebuild chose for the box; isVisible would also be false while the row
// itself is not shown.
bool CommentThreadRow::showsReplyField() const { return !m_replyBox->isHidden(); }
QString CommentThreadRow::resolvedByText() const { return m_resolvedBy ? m_resolvedBy->text() : QString(); }

bool CommentThreadRow::setInputs(const ThreadRowInputs &inputs)
{
    // Equal inputs keep the widgets, and with them a text selection in a message. m_built lets the
    // first call through even when its inputs equal the default ones. The result tells whether the
    // row was rebuilt.
    if (m_built && inputs == m_in)
        return false;
    m_in = inputs;
    rebuild();
    return true;
}

void CommentThreadRow::replace(QWidget *&slot, QWidget *made, int index)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (slot) {
        column->removeWidget(slot);
        // Deletion waits for the event loop because the old part may hold the very button whose
        // click is being handled; hiding it at once keeps it off the screen until then.
        slot->hide();
        slot->deleteLater();
    }
    slot = made;
    // The index was taken before the old part left; past the end means at the end.
    if (made)
        column->insertWidget(std::min(index, column->count()), made);
}

void CommentThreadRow::rebuild()
{
    m_built = true;
    ++m_builds;
    // These point into parts that are about to be deleted, and the make functions set only those
    // that apply. So they are cleared before the first make call, not after.
    m_placeLabel = nullptr;
    m_outdated = nullptr;
    m_sendToChat = m_dismiss = m_reopen = nullptr;
    m_resolvedBy = nullptr;
    // Slots in order: header, messages, reply box, problem, actions, count.
    replace(m_header, makeHeader(), 0);
    const int afterHeader = m_header ? 1 : 0;
    replace(m_messages, makeMessages(), afterHeader);
    const bool open = m_in.isOpen;
    // Closing only hides the box, so a half-written reply is there again when the row opens. A
    // resolved thread offers no reply until it is reopened.
    m_replyBox->setVisible(open && !m_in.thread.resolved);
    m_problemLabel->setVisible(open && m_problem.has_value());
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The index comes from the problem line, whose position depends on whether a header and
    // messages exist: with both it is 3, so the actions go in at 4.
    replace(m_actions, open ? makeActions() : nullptr, column->indexOf(m_problemLabel) + 1);
    const QString count = open ? QString() : CommentWords::replyCount(m_in.thread);
    QLabel *countLabel = nullptr;
    if (!count.isEmpty())
        countLabel = new ThemedLabel(count, T::captionStrong, P::blue, this);
    // replace takes a reference to a QWidget pointer, which m_count's label pointer cannot bind
    // to; hence the detour through a local.
    QWidget *slot = m_count;
    replace(slot, countLabel, column->count());
    m_count = countLabel;
    refreshReply();
    update();
}

QWidget *CommentThreadRow::makeHeader()
{
    // A given place wins over the passage quote. With neither there is no header, and rebuild puts
    // the messages at index 0.
    if (m_in.place) {
        auto *label = new ui::ElidedLabel(*m_in.place, this);
        label->setElideMode(Qt::ElideRight);
        label->setFont(T::mono.font());
        ui::setThemedColor(label, QPalette::WindowText, P::inkMuted);
        m_placeLabel = label;
        return label;
    }
    const CommentAnchor::Passage *passage = m_in.thread.anchor.passage();
    if (!passage)
        return nullptr;
    auto *host = new QWidget(this);
    auto *stack = new QVBoxLayout(host);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    if (m_in.isOutdated) {
        auto *label = new ThemedLabel(QStringLiteral("OUTDATED"), T::overline, P::gold, host);
        QFont f = label->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        label->setFont(f);
        stack->addWidget(label);
        m_outdated = label;
    }
    stack->addWidget(new QuoteBlock(ui::excerptOf(passage->quote, {3, 600}).shown, m_in.isOutdated, host));
    return host;
}

QWidget *CommentThreadRow::makeMessages()
{
    const auto &comments = m_in.thread.comments;
    if (comments.empty())
        return nullptr;
    auto *host = new QWidget(this);
    auto *stack = new QVBoxLayout(host);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // A closed row shows only the first comment; the early return above guarantees there is one.
    const std::size_t shown = m_in.isOpen ? comments.size() : 1;
    for (std::size_t i = 0; i < shown; ++i) {
        auto *message = new CommentMessage(comments[i], CommentWords::isNew(m_in.thread, i), m_context ? m_context->times() : CommentTimes {}, host);
        // A label with selectable text takes the mouse events itself, so the row's
        // mouseReleaseEvent does not see these clicks; eventFilter does.
        message->textLabel()->installEventFilter(this);
        stack->addWidget(message);
    }
    return host;
}

QWidget *CommentThreadRow::makeActions()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!m_in.thread.resolved) {
        auto *chat = new ui::CapsuleButton(QStringLiteral("Send to Chat"), {ui::CapsuleButtonStyle::Kind::primary, true}, bar);
        chat->setEnabled(m_in.chatTarget.has_value());
        chat->setToolTip(ui::plainTip(m_in.chatTarget ? QStringLiteral("Put it in ") + *m_in.chatTarget + QStringLiteral("'s field, to send with your words")
                                         : QStringLiteral("No session in this group can take it")));
        connect(chat, &QAbstractButton::clicked, this, [this] {
            if (m_context)
                m_context->sendToChat({m_in.thread}, m_in.tab, m_in.group);
        });
        auto *dismiss = new ui::CapsuleButton(QStringLiteral("Dismiss"), {ui::CapsuleButtonStyle::Kind::secondary, true}, bar);
        dismiss->setToolTip(QStringLiteral("Resolve it for everyone on the share link"));
        connect(dismiss, &QAbstractButton::clicked, this, [this] {
            // Copied before the signal, since a slot could call setInputs and replace m_in while
            // the signal is being handled.
            const QString id = m_in.thread.id;
            // The column is told first, whatever the request's outcome.
            emit dismissed(id);
            if (m_context)
                m_context->resolveThread(id, m_in.token, m_in.link, true);
        });
        row->addWidget(chat);
        row->addWidget(dismiss);
        m_sendToChat = chat;
        m_dismiss = dismiss;
        return bar;
    }
    m_resolvedBy = new ThemedLabel(CommentWords::resolvedBy(m_in.thread), T::caption, P::inkMuted, bar);
    row->addWidget(m_resolvedBy);
    row->addStretch(1);
    auto *reopen = new ui::CapsuleButton(QStringLiteral("Reopen"), {ui::CapsuleButtonStyle::Kind::secondary, false}, bar);
    // The qualified name is needed: the local button called reopen hides the function.
    connect(reopen, &QAbstractButton::clicked, this, [this] { commentskit::reopen(m_context, m_in.comments, m_in.token, m_in.thread.id); });
    row->addWidget(reopen);
    m_reopen = reopen;
    return bar;
}

void CommentThreadRow::refreshReply()
{
    const QString text = m_reply->toPlainText();
    // Two different tests: three spaces fill the circle but leave it disabled, since nothing is
    // left of them once trimmed.
    m_send->setFilled(!text.isEmpty());
    m_send->setEnabled(!trimmedAll(text).isEmpty() && !m_sending);
    m_reply->setReadOnly(m_sending);
    m_reply->setEnabled(!m_sending);
    if (m_problem)
        m_problemLabel->setText(*m_problem);
    m_problemLabel->setVisible(m_in.isOpen && m_problem.has_value());
}

void CommentThreadRow::send()
{
    // Return in the field comes here without passing the button, so the button's enabled state
    // does not apply and the tests are repeated. m_sending lets one request run at a time.
    if (trimmedAll(m_reply->toPlainText()).isEmpty() || m_sending)
        return;
    m_sending = true;
    m_problem.reset();
    refreshReply();
    const QString text = trimmedAll(m_reply->toPlainText());
    if (text.isEmpty()) {
        finishSend(std::nullopt);
        return;
    }
    if (!m_in.comments) {
        finishSend(FeatureFailure::notConnected(lostComputerName()).sentence());
        return;
    }
    // Passing the row as context runs the continuation in the row's thread and drops it if the row
    // is destroyed first.
    m_in.comments->reply(m_in.token, m_in.thread.id, text).then(this, [this](const FeatureResult<MacComments::Threads> &r) {
        finishSend(r.ok() ? std::nullopt : std::optional<QString>(r.sentence()));
    });
}

void CommentThreadRow::finishSend(std::optional<QString> problem)
{
    m_problem = std::move(problem);
    // A failed reply keeps its text for another try. clear() emits textChanged when there was
    // text, so refreshReply runs with m_sending still set; the call at the end is the one that
    // unlocks the field.
    if (!m_problem)
        m_reply->clear();
    m_sending = false;
    refreshReply();
}

void CommentThreadRow::click()
{
    if (m_in.isOpen || !m_context)
        return;
    m_context->showThread(m_in.thread.id, m_in.token, m_in.link, m_in.group, m_in.tab);
}

void CommentThreadRow::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
    QWidget::mouseReleaseEvent(e);
}

bool CommentThreadRow::eventFilter(QObject *watched, QEvent *event)
{
    auto *words = qobject_cast<QLabel *>(watched);
    if (words && event->type() == QEvent::MouseButtonPress) {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            m_wordsPressedAt = e->globalPosition().toPoint();
    } else if (words && event->type() == QEvent::MouseButtonRelease) {
        const auto *e = static_cast<QMouseEvent *>(event);
        // With a drag distance of 10, a release 4 pixels right and 3 down from the press makes 7
        // and still counts as a click; a longer pull is taken as selecting text.
        const bool still = (e->globalPosition().toPoint() - m_wordsPressedAt).manhattanLength() < QApplication::startDragDistance();
        // Looked at once the words have had their release (a click into a selection clears it
        // then), and opened after it: opening builds the row's messages anew.
        if (e->button() == Qt::LeftButton && still && words->rect().contains(e->position().toPoint())) {
            // A rebuild may delete the label before the queued call runs; the guarded pointer is
            // then null and nothing opens.
            const QPointer<QLabel> clicked(words);
            QMetaObject::invokeMethod(this, [this, clicked] {
                if (clicked && !clicked->hasSelectedText())
                    click();
            }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommentThreadRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_in.isOpen) {
        p.fillRect(rect(), ui::ThemedColor(P::line).opacity(0.5).current());
        p.fillRect(QRect(0, 0, 3, height()), QColor(P::blue));
    }
    // The bottom hairline.
    p.fillRect(QRect(0, height() - 1, width(), 1), P::well.current());
    // The row paints the field's frame itself, underneath the box, and ReplyEdit's transparent
    // background lets it show through.
    if (m_replyBox->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen is centred on its path, so moving the path half a pixel inwards keeps the
        // whole stroke inside the box.
        const QRectF r = QRectF(m_replyBox->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 12, 12);
        p.fillPath(shape, P::sunken.current());
        p.setPen(QPen(P::lineStrong.current(), 1));
        p.drawPath(shape);
    }
}

} // namespace quorvel::views
