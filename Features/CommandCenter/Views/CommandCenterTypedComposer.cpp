/*
 * Joins the typed box to one computer's thread and to the page that owns the draft. Return or the
 * send button in the box reaches send(), which hands the words to the thread and empties the box
 * only when they were taken. Every edit, that emptying included, goes back out through
 * textChanged, so the page's draft follows. Changes of the dictation's message and of the thread's
 * problem both lead to refreshMessage(), which works the line out afresh. setThread() may swap the
 * thread at any time and moves the problem connection with it.
 */
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterTypedField.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Voice/Model/Dictation.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/ThemedPalette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;

namespace {

// The key hint: a plain button as wide as the stack whose words wrap, centred, rather than
// being cut where the column is narrow. The button's text is the hint; its label shows it with
// the chevron.
class KeyHintButton final : public QAbstractButton {
public:
    // The words sit in a child label because a button's own text does not wrap. The label lets
    // mouse events through, so a click on the words lands on the button beneath. Plain text format
    // keeps a hint containing angle brackets from being read as markup.
    explicit KeyHintButton(QWidget *parent) : QAbstractButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        m_words = new QLabel(this);
        m_words->setTextFormat(Qt::PlainText);
        m_words->setWordWrap(true);
        m_words->setAlignment(Qt::AlignCenter);
        m_words->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::setThemedColor(m_words, QPalette::WindowText, ui::Palette::inkMuted);
        row->addWidget(m_words);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setHint(const QString &hint)
    {
        // The chevron goes only into the label; the button's text and accessible name stay the
        // bare hint, so a screen reader does not read the sign out.
        setText(hint);
        setAccessibleName(hint);
        m_words->setText(hint + QStringLiteral("  ›"));
    }
    void setWordsFont(const QFont &font) { m_words->setFont(font); }

protected:
    // QAbstractButton leaves painting to its subclasses; nothing is drawn here since the child
    // label paints itself.
    void paintEvent(QPaintEvent *) override {}

private:
    QLabel *m_words;
};

} // namespace

CommandCenterTypedComposer::CommandCenterTypedComposer(MacCommandCenterThread *thread, Dictation *dictation, bool opensSettings,
                                                       QWidget *parent)
    : QWidget(parent), m_opensSettings(opensSettings)
{
    setObjectName(QStringLiteral("CommandCenterTypedComposer"));
    ui::tagComponent(this, QStringLiteral("CommandCenterTypedComposer"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    m_typed = new CommandCenterTypedField(kFieldId, QStringLiteral("talk"), dictation, this);
    connect(m_typed, &CommandCenterTypedField::sendRequested, this, &CommandCenterTypedComposer::send);
    m_typed->field()->setAccessibleName(QStringLiteral("What you want done"));
    m_typed->field()->setPlaceholder(QStringLiteral("Tell a session…"));
    stack->addWidget(m_typed);

    auto *hint = new KeyHintButton(this);
    hint->setObjectName(QStringLiteral("talk-key-hint"));
    hint->setCursor(Qt::PointingHandCursor);
    hint->setFont(ui::Typography::caption.font());
    hint->setWordsFont(ui::Typography::caption.font());
    hint->hide();
    connect(hint, &QAbstractButton::clicked, this, &CommandCenterTypedComposer::settingsRequested);
    // Kept as a QAbstractButton since KeyHintButton is known only in this source file;
    // setKeyHint() casts it back, which holds as long as this is the one place that sets it.
    m_hint = hint;
    stack->addWidget(hint);

    connect(m_typed, &CommandCenterTypedField::textChanged, this, &CommandCenterTypedComposer::textChanged);
    if (dictation)
        connect(dictation, &Dictation::messageChanged, this, &CommandCenterTypedComposer::refreshMessage);
    // Comes last: a thread given here leads straight to refreshMessage(), which needs m_typed to
    // exist.
    setThread(thread);
}

CommandCenterTypedComposer::~CommandCenterTypedComposer() = default;

ComposerTextEdit *CommandCenterTypedComposer::field() const
{
    return m_typed->field();
}

ComposerSendButton *CommandCenterTypedComposer::sendButton() const
{
    return m_typed->sendButton();
}

void CommandCenterTypedComposer::setThread(MacCommandCenterThread *thread)
{
    if (thread == m_thread)
        return;
    // Without this the thread shown before would go on refreshing the message of the new one. On
    // the first call the connection is empty and nothing is cut.
    disconnect(m_problem);
    m_thread = thread;
    if (thread)
        m_problem = connect(thread, &MacCommandCenterThread::problemChanged, this, &CommandCenterTypedComposer::refreshMessage);
    refreshMessage();
}

void CommandCenterTypedComposer::setKeyHint(const std::optional<QString> &hint)
{
    auto *button = static_cast<KeyHintButton *>(m_hint);
    // No hint empties the text and hides the button, while an empty string given as a hint would
    // still show it, with the chevron alone.
    button->setHint(hint.value_or(QString()));
    button->setVisible(hint.has_value());
    button->setEnabled(m_opensSettings);
}

QString CommandCenterTypedComposer::text() const
{
    return m_typed->text();
}

void CommandCenterTypedComposer::setText(const QString &text)
{
    // The page may hand back the very draft it just got from textChanged; returning here keeps
    // that round trip from moving the caret or taking the focus.
    if (text == m_typed->text())
        return;
    m_typed->setText(text);
    // Emptying the draft leaves the focus where it is.
    if (!text.isEmpty() && !field()->hasFocus())
        field()->setFocus(Qt::OtherFocusReason);
}

void CommandCenterTypedComposer::send()
{
    // Return asks to send even when the field is blank, so the words are checked here too.
    // cleanText() serves only as the test: the thread gets the text as typed. A refused say()
    // leaves the field untouched, and the next try carries a new id.
    const QString words = text();
    if (!CommandCenterSays::cleanText(words) || !m_thread)
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (m_thread->say(words, id, QDateTime::currentDateTimeUtc()))
        m_typed->setText(QString());
}

QString CommandCenterTypedComposer::messageText() const
{
    return m_typed->messageText(m_thread);
}

void CommandCenterTypedComposer::refreshMessage()
{
    m_typed->setMessage(messageText());
}

} // namespace quorvel
