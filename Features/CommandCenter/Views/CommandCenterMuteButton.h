#pragma once

// The round button that mutes and unmutes the microphone while a spoken conversation is live.
// Muting is the controller's state, so every mute button agrees.

#include <QAbstractButton>
#include <QPointer>

namespace quorvel {

class CommandCenterController;

class CommandCenterMuteButton : public QAbstractButton {
    Q_OBJECT

public:
    CommandCenterMuteButton(CommandCenterController *controller, int size, bool framed, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }
    // Reads the controller again: enabled, help and label follow the phase and the mute.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointer<CommandCenterController> m_controller;
    int m_size;
    bool m_framed;
    bool m_hovered = false;
};

} // namespace quorvel
