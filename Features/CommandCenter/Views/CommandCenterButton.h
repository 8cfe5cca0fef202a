#pragma once

// The talk circle as a round button: by the conversation's phase a click starts it (or opens
// the settings when no key can be reached), pauses it, resumes it or tries again.

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace quorvel {

class CommandCenterController;

class CommandCenterButton : public QAbstractButton {
    Q_OBJECT
public:
    CommandCenterButton(CommandCenterController *controller, std::function<void()> openSettings, int size, QWidget *parent = nullptr);

    void setDiameter(int size);
    int diameter() const { return m_size; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What a click does for the controller's phase at that moment.
    static void click(CommandCenterController *controller, const std::function<void()> &openSettings);
    // Whether a click would do anything now.
    static bool acts(CommandCenterController *controller, bool canOpenSettings);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    static bool startsWithoutSettings(CommandCenterController *controller);
    QPointer<CommandCenterController> m_controller;
    std::function<void()> m_openSettings;
    int m_size;
};

} // namespace quorvel
