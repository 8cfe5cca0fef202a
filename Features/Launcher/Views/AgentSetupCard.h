#pragma once

// The card for an agent that still needs installing, or signing in when it is installed: what
// is missing, the exact command for it, a button that runs that command in a terminal and,
// when another agent is ready, a button to use that one instead. The command comes from the
// local service; the card shows it whole before anything runs, and runs only what it shows.
// The card only reports the presses; whoever shows it decides what they do.

#include "Protocol/SetupRecords.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QPushButton;
class QTextEdit;

namespace quorvel {

namespace systemviews {
class ThemedLabel;
}

class AgentSetupCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 320;

    explicit AgentSetupCard(QWidget *parent = nullptr);

    // The agent the card is about, and the name of the agent offered instead, if any.
    void set(const AgentSetup &setup, const std::optional<QString> &instead);
    // The record shown: its command is the one the run button stands for.
    const AgentSetup &setup() const { return m_setup; }
    // A card its owner lets the person close carries a close button in its corner.
    void setClosable(bool closable);

    // Which case the card shows follows `installed` alone.
    static QString titleOf(const AgentSetup &setup);
    static QString lineOf(const AgentSetup &setup);
    static QString commandOf(const AgentSetup &setup);
    // The command as the card writes it: characters that would draw nothing (controls other
    // than line breaks and tabs, bidirectional and zero-width marks) are spelled out as
    // "<U+202E>", so no part of what runs is hidden from the person.
    static QString shownCommand(const QString &command);

    QString title() const;
    QString line() const;
    QString command() const;
    QTextEdit *commandView() const { return m_command; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *insteadButton() const { return m_instead; }
    QAbstractButton *closeButton() const { return m_close; }

signals:
    void runRequested();
    void useInsteadRequested();
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitCommand();

    AgentSetup m_setup;
    systemviews::ThemedLabel *m_title;
    systemviews::ThemedLabel *m_line;
    QWidget *m_commandBox;
    QTextEdit *m_command;
    QPushButton *m_run;
    QPushButton *m_instead;
    QAbstractButton *m_close;
};

} // namespace quorvel
