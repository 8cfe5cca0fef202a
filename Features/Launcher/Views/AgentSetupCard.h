#pragma once

// The New Session sheet's card for an agent that still needs installing, or signing in when it
// is installed but signed out: what is missing, a button that runs the command for it, and,
// when another agent is ready, a button to use that one instead. The card only reports the
// presses; whoever shows it decides what they do.

#include "Protocol/SetupRecords.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class AgentSetupCard : public QWidget {
    Q_OBJECT
public:
    explicit AgentSetupCard(QWidget *parent = nullptr);

    // The agent the card is about, and the name of the agent offered instead, if any.
    void set(const AgentSetup &setup, const std::optional<QString> &instead);

    QString message() const;
    QPushButton *runButton() const { return m_run; }
    QPushButton *insteadButton() const { return m_instead; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void runRequested();
    void useInsteadRequested();
    void closeRequested();

private:
    QLabel *m_text;
    QPushButton *m_run;
    QPushButton *m_instead;
    QPushButton *m_close;
};

} // namespace quorvel
