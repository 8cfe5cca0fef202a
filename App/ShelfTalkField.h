#pragma once

// The panel's foot: the person's words go to the shown computer's typed command center thread,
// and one status line under the field says what became of the last request. The panel owns the
// draft, so it outlives the computer shown; dictation runs under the field id "shelf-talk".
// Of the application it uses: `dictation()`, `presentation()`, `shelf()`, `shelfApp()`.

#include "Features/Shelf/Model/ShelfStatus.h"
#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace quorvel {

class Application;
class CommandCenterTypedField;
class MacLink;
class Presentation;
class ShelfController;
class ShelfCoordinator;

namespace views {
class ComposerSendButton;
class ComposerTextEdit;
} // namespace views

// The status line of one request; built afresh whenever the line changes.
class ShelfStatusLine : public QWidget {
    Q_OBJECT
public:
    // `live` reads a chosen session as it is now, for the choice buttons.
    ShelfStatusLine(const ShelfStatus::Line &line, const std::function<std::optional<Session>(const QString &)> &live,
                    QWidget *parent = nullptr);
    const ShelfStatus::Line &line() const { return m_line; }

Q_SIGNALS:
    // A choice of the "which" line, by its title.
    void chosen(const QString &title);
    void sessionOpenRequested(const QString &sessionId);
    void commandCenterRequested();

private:
    ShelfStatus::Line m_line;
};

class ShelfTalkField : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFieldId = QStringLiteral("shelf-talk");

    explicit ShelfTalkField(Application *app, QWidget *parent = nullptr);
    ~ShelfTalkField() override;

    // The shown computer: its link, id, name and whether it is this computer.
    void setComputer(MacLink *link, const QString &id, const QString &name, bool isThisComputer);

    QString text() const;
    void setText(const QString &text);
    // What Return and the send button do: sends the text when cleaning leaves something.
    void submit();
    // The one way a request leaves the field; also what a choice in the status line sends.
    void send(const QString &words);

    enum class Form { notConnected, setUp, ready };
    Form form() const { return m_form; }
    QString placeholder() const;
    const QString &lastSaid() const { return m_lastSaid; }
    const std::optional<ShelfStatus::Line> &statusLine() const { return m_line; }
    views::ComposerTextEdit *field() const;
    views::ComposerSendButton *sendButton() const;
    QAbstractButton *setUpButton() const { return m_setUp; }
    ShelfStatusLine *statusView() const { return m_status; }
    QString messageText() const;
    void focusField();

signals:
    void textChanged(const QString &text);
    // The status line's session, to be shown in the main window.
    void sessionOpenRequested(const QString &sessionId);
    // The set-up and Command Center buttons bring the main window forward.
    void mainWindowRequested();

protected:
    // Up in an empty field brings back the last words said.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshLine();

    // Only a guard: the field may be made without a root, and the root may go first.
    QPointer<Application> m_app;
    Presentation *m_presentation = nullptr;
    ShelfController *m_shelf = nullptr;
    ShelfCoordinator *m_shelfApp = nullptr;
    QPointer<MacLink> m_link;
    QString m_computerId;
    QString m_computerName;
    bool m_isThisComputer = false;
    QString m_lastSaid;
    Form m_form = Form::notConnected;
    std::optional<ShelfStatus::Line> m_line;
    QList<QMetaObject::Connection> m_linkWatch;
    QMetaObject::Connection m_threadWatch;

    QVBoxLayout *m_stack;
    CommandCenterTypedField *m_typed;
    QAbstractButton *m_setUp;
    ShelfStatusLine *m_status = nullptr;
};

} // namespace quorvel
