#pragma once

// The typed box that the command center page's composer and the shelf's talk field share: the
// dictation's listening strip and message over a field with its microphone and send button.
// Return sends and Shift-Return puts a line break at the end; what sending does, what the
// message says and which words and ids show are the owner's. An owner that takes keys of its
// own before these filters the field's key presses itself.

#include "Features/Voice/Model/Dictation.h"

#include <QPointer>
#include <QWidget>


namespace quorvel {

class MacCommandCenterThread;

namespace views {
class ComposerField;
class ComposerSendButton;
class ComposerTextEdit;
class PaneListening;
class PaneMicButton;
class ToneText;
} // namespace views

class CommandCenterTypedField : public QWidget {
    Q_OBJECT
public:
    // `fieldId` names the dictation's field; `names` prefixes the field's and message's ids.
    CommandCenterTypedField(const QString &fieldId, const QString &names, Dictation *dictation, QWidget *parent = nullptr);
    ~CommandCenterTypedField() override;

    QString text() const;
    // The caret goes to the end; an equal text changes nothing.
    void setText(const QString &text);
    // Sending is possible only while open and the words are not blank.
    void setSendOpen(bool open);
    void refreshSend();
    // The dictation's message for this field, else the thread's problem; empty when none.
    QString messageText(const MacCommandCenterThread *thread) const;
    void setMessage(const QString &text);

    Dictation *dictation() const { return m_dictation; }
    views::ComposerField *box() const { return m_box; }
    views::ComposerTextEdit *field() const { return m_field; }
    views::PaneMicButton *mic() const { return m_mic; }
    views::ComposerSendButton *sendButton() const { return m_send; }

signals:
    void textChanged(const QString &text);
    // Return or the send button: the owner sends the words.
    void sendRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void takeDictated();

    QString m_fieldId;
    QPointer<Dictation> m_dictation;
    bool m_sendOpen = true;
    views::PaneListening *m_listening;
    views::ToneText *m_message;
    views::ComposerField *m_box;
    views::ComposerTextEdit *m_field;
    views::PaneMicButton *m_mic;
    views::ComposerSendButton *m_send;
};

} // namespace quorvel
