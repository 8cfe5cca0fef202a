/*
 * Puts typed and dictated words into one text field and tells the owner when they change or should
 * be sent. Key presses pass through a filter that takes Return and Enter before the text edit sees
 * them. Dictated words arrive through takeDictated() and setText(), so they raise the same
 * textChanged as typing, which also updates the send button. The dictation is held by a guarded
 * pointer and may be absent or go away first, so each later use checks it.
 */
#include "Features/CommandCenter/Views/CommandCenterTypedField.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Voice/Views/PaneMicButton.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;

namespace {

// Takes the field's key presses before the field does; those it takes go no further.
class KeysFirst : public QObject {
public:
    // The parent is the watched field, so the filter, and the callback that points into the owning
    // widget, go when the field does.
    KeysFirst(std::function<bool(QKeyEvent *)> take, QObject *parent) : QObject(parent), m_take(std::move(take)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested first because the cast to QKeyEvent is valid only for a key event.
        if (event->type() != QEvent::KeyPress || !m_take(static_cast<QKeyEvent *>(event)))
            return false;
        // Qt offers an unaccepted key event to the parent widget next, so returning true alone
        // would not be enough to end its way.
        event->accept();
        return true;
    }

private:
    std::function<bool(QKeyEvent *)> m_take;
};

} // namespace

CommandCenterTypedField::CommandCenterTypedField(const QString &fieldId, const QString &names, Dictation *dictation, QWidget *parent)
    : QWidget(parent), m_fieldId(fieldId), m_dictation(dictation)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    m_listening = new PaneListening(QString(), QString(), this);
    m_listening->hide();
    stack->addWidget(m_listening);
    if (dictation)
        m_listening->follow(dictation, fieldId);

    m_message = new ToneText(QString(), ui::Palette::inkMuted, ui::Typography::caption.font(), this);
    m_message->setObjectName(names + QStringLiteral("-message"));
    m_message->setWordWrap(true);
    m_message->hide();
    stack->addWidget(m_message);

    m_box = new ComposerField(this);
    m_box->setSelected(true);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new ComposerTextEdit(m_box);
    m_field->setObjectName(names + QStringLiteral("-field"));
    m_field->setFont(ui::Typography::body.font());
    m_field->installEventFilter(new KeysFirst([this](QKeyEvent *event) {
        // Key_Return is the main key and Key_Enter the keypad's. Only Shift is looked at, so
        // Return with Control sends as well.
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
            return false;
        if (event->modifiers() & Qt::ShiftModifier) {
            // The line break goes at the end of the text, not at the caret.
            m_field->setPlainText(m_field->toPlainText() + QLatin1Char('\n'));
            // Replacing the whole text puts the caret back at the start, so it has to be moved
            // again.
            m_field->moveCaretToEnd();
        } else {
            emit sendRequested();
        }
        return true;
    }, m_field));
    row->addWidget(m_field, 1, Qt::AlignBottom);
    m_mic = new PaneMicButton(dictation, fieldId, m_box);
    row->addWidget(m_mic, 0, Qt::AlignBottom);
    m_send = new ComposerSendButton(fieldId, m_box);
    connect(m_send, &ComposerSendButton::sendClicked, this, &CommandCenterTypedField::sendRequested);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    m_box->content()->addLayout(row);
    stack->addWidget(m_box);

    // The send button is set before the signal goes out, so a listener already finds it matching
    // the new text.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        refreshSend();
        emit textChanged(text());
    });
    if (dictation)
        connect(dictation, &Dictation::spokenChanged, this, &CommandCenterTypedField::takeDictated);
    // Picks up words that were waiting for this field id before the widget was built. It has to
    // follow the creation of m_send and the connection above, since inserting text runs
    // refreshSend(). The call after it covers the case where there were no words and no change was
    // signalled.
    takeDictated();
    refreshSend();
}

CommandCenterTypedField::~CommandCenterTypedField()
{
    // A dictation started here never outlives its field.
    if (m_dictation)
        m_dictation->stop(m_fieldId);
}

void CommandCenterTypedField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nor its field's time on screen: a panel closed, or a page left, takes the microphone with
    // it. A window minimised (a hide of the window system's own) keeps it.
    if (!event->spontaneous() && m_dictation)
        m_dictation->stop(m_fieldId);
}

QString CommandCenterTypedField::text() const
{
    return m_field->toPlainText();
}

void CommandCenterTypedField::setText(const QString &text)
{
    if (text == m_field->toPlainText())
        return;
    // Raises textChanged at once, so an owner's handler runs before the caret has moved to the
    // end.
    m_field->setPlainText(text);
    m_field->moveCaretToEnd();
}

void CommandCenterTypedField::setSendOpen(bool open)
{
    m_sendOpen = open;
    refreshSend();
}

void CommandCenterTypedField::refreshSend()
{
    // Both conditions must hold: with sending open, "  " keeps the button off and "run it" turns
    // it on.
    m_send->setCanSend(m_sendOpen && CommandCenterSays::cleanText(text()).has_value());
}

QString CommandCenterTypedField::messageText(const MacCommandCenterThread *thread) const
{
    // A dictation message hides the thread's problem while it lasts; the problem shows again on
    // the next refresh after the message is gone.
    if (m_dictation)
        if (const auto message = m_dictation->message(m_fieldId))
            return *message;
    if (thread && thread->problem())
        return *thread->problem();
    return {};
}

void CommandCenterTypedField::setMessage(const QString &text)
{
    m_message->setText(text);
    // An empty message is hidden, not just blank, so the layout keeps no row or spacing for it.
    m_message->setVisible(!text.isEmpty());
}

void CommandCenterTypedField::takeDictated()
{
    if (!m_dictation)
        return;
    // spokenChanged names no field, so each typed field hears it and asks for the words under its
    // own id. They are joined with one space: "fix the" and then "tests" gives "fix the tests",
    // while an empty field gets the spoken words alone.
    const auto spoken = m_dictation->takeSpoken(m_fieldId);
    if (!spoken || spoken->isEmpty())
        return;
    const QString now = text();
    setText(now.isEmpty() ? *spoken : now + QLatin1Char(' ') + *spoken);
    // Focus moves to the field so that Return can send the dictated words straight away.
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
