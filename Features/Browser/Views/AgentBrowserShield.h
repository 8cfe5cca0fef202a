#pragma once

// Covers a browser tab that an agent session drives: a dimming layer that takes every mouse
// event over the page and keeps the keyboard out of it, a round "Take control" button and two
// lines naming the agent and the session.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace quorvel {

class AgentBrowserShield : public QWidget {
    Q_OBJECT
public:
    AgentBrowserShield(QString agent, QString session, std::function<void()> takeControl, QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QString agentLine() const;
    const QString &session() const { return m_session; }
    bool hovering() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_agent;
    QString m_session;
    QAbstractButton *m_button;
};

} // namespace quorvel
