#pragma once

// The field at the foot of the command center page: the person's words go to the shown
// computer's typed thread. The page owns the draft; dictation runs under the field id "talk".

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quorvel {

class Dictation;
class MacCommandCenterThread;

namespace views {
class ComposerField;
class ComposerSendButton;
class ComposerTextEdit;
class PaneListening;
class PaneMicButton;
class ToneText;
} // namespace views

class CommandCenterTypedComposer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFieldId = QStringLiteral("talk");

    CommandCenterTypedComposer(MacCommandCenterThread *thread, Dictation *dictation, std::function<void()> openSettings,
                               QWidget *parent = nullptr);
    ~CommandCenterTypedComposer() override;

    void setThread(MacCommandCenterThread *thread);
    void setKeyHint(const std::optional<QString> &hint);
    QString text() const;
    // The page's draft; a text put in while the field is unfocused takes the focus.
    void setText(const QString &text);
    // Sends the words when there are any; the field empties once the thread took them.
    void send();

    views::ComposerTextEdit *field() const { return m_field; }
    views::ComposerSendButton *sendButton() const { return m_send; }
    QAbstractButton *keyHintButton() const { return m_hint; }
    // The dictation's message for "talk", else the thread's problem; empty when none.
    QString messageText() const;

signals:
    void textChanged(const QString &text);

private:
    void refreshMessage();
    void refreshSend();
    void takeDictated();

    QPointer<MacCommandCenterThread> m_thread;
    QPointer<Dictation> m_dictation;
    std::function<void()> m_openSettings;
    views::PaneListening *m_listening;
    views::ToneText *m_message;
    views::ComposerField *m_box;
    views::ComposerTextEdit *m_field;
    views::PaneMicButton *m_mic;
    views::ComposerSendButton *m_send;
    QAbstractButton *m_hint;
    QMetaObject::Connection m_problem;
};

} // namespace quorvel
