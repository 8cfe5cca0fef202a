#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Voice/Views/PaneMicButton.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;

CommandCenterTypedComposer::CommandCenterTypedComposer(MacCommandCenterThread *thread, Dictation *dictation,
                                                       std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent), m_dictation(dictation), m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("CommandCenterTypedComposer"));
    ui::tagComponent(this, QStringLiteral("CommandCenterTypedComposer"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    m_listening = new PaneListening(QString(), QString(), this);
    m_listening->hide();
    stack->addWidget(m_listening);
    if (dictation)
        m_listening->follow(dictation, kFieldId);

    m_message = new ToneText(QString(), ui::Palette::inkMuted, ui::Typography::caption.font(), this);
    m_message->setObjectName(QStringLiteral("talk-message"));
    m_message->setWordWrap(true);
    m_message->hide();
    stack->addWidget(m_message);

    m_box = new ComposerField(this);
    m_box->setSelected(true);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new ComposerTextEdit(m_box);
    m_field->setObjectName(QStringLiteral("talk-field"));
    m_field->setAccessibleName(QStringLiteral("What you want done"));
    m_field->setPlaceholder(QStringLiteral("Tell a session…"));
    m_field->setFont(ui::Typography::body.font());
    m_field->keyHandler = [this](QKeyEvent *event) {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
            return false;
        if (event->modifiers() & Qt::ShiftModifier) {
            // The line break goes at the end of the text, not at the caret.
            m_field->setPlainText(m_field->toPlainText() + QLatin1Char('\n'));
            m_field->moveCaretToEnd();
        } else {
            send();
        }
        return true;
    };
    row->addWidget(m_field, 1, Qt::AlignBottom);
    m_mic = new PaneMicButton(dictation, kFieldId, m_box);
    row->addWidget(m_mic, 0, Qt::AlignBottom);
    m_send = new ComposerSendButton(kFieldId, [this] { send(); }, [] {}, m_box);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    m_box->content()->addLayout(row);
    stack->addWidget(m_box);

    auto *hint = new QPushButton(this);
    hint->setObjectName(QStringLiteral("talk-key-hint"));
    hint->setFlat(true);
    hint->setCursor(Qt::PointingHandCursor);
    hint->setFont(ui::Typography::caption.font());
    hint->hide();
    connect(hint, &QPushButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings();
    });
    m_hint = hint;
    stack->addWidget(hint);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        refreshSend();
        emit textChanged(text());
    });
    if (dictation) {
        connect(dictation, &Dictation::messageChanged, this, &CommandCenterTypedComposer::refreshMessage);
        connect(dictation, &Dictation::spokenChanged, this, &CommandCenterTypedComposer::takeDictated);
    }
    setThread(thread);
    takeDictated();
    refreshSend();
}

CommandCenterTypedComposer::~CommandCenterTypedComposer()
{
    // A dictation started here never outlives its field.
    if (m_dictation)
        m_dictation->stop(kFieldId);
}

void CommandCenterTypedComposer::setThread(MacCommandCenterThread *thread)
{
    if (thread == m_thread)
        return;
    disconnect(m_problem);
    m_thread = thread;
    if (thread)
        m_problem = connect(thread, &MacCommandCenterThread::problemChanged, this, &CommandCenterTypedComposer::refreshMessage);
    refreshMessage();
}

void CommandCenterTypedComposer::setKeyHint(const std::optional<QString> &hint)
{
    auto *button = static_cast<QPushButton *>(m_hint);
    button->setText(hint ? *hint + QStringLiteral("  ›") : QString());
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, ui::ThemedColor(ui::Palette::inkMuted).current());
    button->setPalette(p);
    button->setVisible(hint.has_value());
    button->setEnabled(bool(m_openSettings));
}

QString CommandCenterTypedComposer::text() const
{
    return m_field->toPlainText();
}

void CommandCenterTypedComposer::setText(const QString &text)
{
    if (text == m_field->toPlainText())
        return;
    m_field->setPlainText(text);
    m_field->moveCaretToEnd();
    if (!text.isEmpty() && !m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
}

void CommandCenterTypedComposer::send()
{
    const QString words = text();
    if (!CommandCenterSays::cleanText(words) || !m_thread)
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (m_thread->say(words, id, QDateTime::currentDateTimeUtc()))
        m_field->setPlainText(QString());
}

QString CommandCenterTypedComposer::messageText() const
{
    if (m_dictation)
        if (const auto message = m_dictation->message(kFieldId))
            return *message;
    if (m_thread && m_thread->problem())
        return *m_thread->problem();
    return {};
}

void CommandCenterTypedComposer::refreshMessage()
{
    const QString text = messageText();
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void CommandCenterTypedComposer::refreshSend()
{
    m_send->setCanSend(CommandCenterSays::cleanText(text()).has_value());
}

void CommandCenterTypedComposer::takeDictated()
{
    if (!m_dictation)
        return;
    const auto spoken = m_dictation->takeSpoken(kFieldId);
    if (!spoken || spoken->isEmpty())
        return;
    const QString now = text();
    setText(now.isEmpty() ? *spoken : now + QLatin1Char(' ') + *spoken);
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel
