#pragma once

// The field at the foot of the command center page: the person's words go to the shown
// computer's typed thread. The page owns the draft; dictation runs under the field id "talk".

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace quorvel {

class CommandCenterTypedField;
class Dictation;
class MacCommandCenterThread;

namespace views {
class ComposerSendButton;
class ComposerTextEdit;
} // namespace views

class CommandCenterTypedComposer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFieldId = QStringLiteral("talk");

    // Without `opensSettings` the key hint shows but takes no click.
    CommandCenterTypedComposer(MacCommandCenterThread *thread, Dictation *dictation, bool opensSettings, QWidget *parent = nullptr);
    ~CommandCenterTypedComposer() override;

    void setThread(MacCommandCenterThread *thread);
    void setKeyHint(const std::optional<QString> &hint);
    QString text() const;
    // The page's draft; a text put in while the field is unfocused takes the focus.
    void setText(const QString &text);
    // Sends the words when there are any; the field empties once the thread took them.
    void send();

    views::ComposerTextEdit *field() const;
    views::ComposerSendButton *sendButton() const;
    QAbstractButton *keyHintButton() const { return m_hint; }
    // The dictation's message for "talk", else the thread's problem; empty when none.
    QString messageText() const;

signals:
    void textChanged(const QString &text);
    // The key hint was clicked.
    void settingsRequested();

private:
    void refreshMessage();

    QPointer<MacCommandCenterThread> m_thread;
    bool m_opensSettings;
    CommandCenterTypedField *m_typed;
    QAbstractButton *m_hint;
    QMetaObject::Connection m_problem;
};

} // namespace quorvel
