#pragma once

// The talk circle as a round button: by the conversation's phase a click starts it (or opens
// the settings when no key can be reached), pauses it, resumes it or tries again.

#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "Features/Voice/Model/VoiceConfig.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

namespace quorvel {

class CommandCenterController;

class CommandCenterButton : public QAbstractButton {
    Q_OBJECT
public:
    CommandCenterButton(CommandCenterController *controller, std::function<void()> openSettings, int size, QWidget *parent = nullptr);

    // The size heads for a new diameter on the standard spring.
    void setDiameter(int size);
    int diameter() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What is drawn now, on the motion clock.
    qreal displayedSide() const;
    qreal displayedAmplitude() const { return m_amplitude.value(); }
    qreal lookBlend() const { return m_blend.value(); }
    // The disc's colours as last drawn.
    struct Shown {
        QColor fill;
        QColor border;
        QColor ink;
        bool hasBorder = false;
    };
    std::optional<Shown> shownColors() const { return m_shown; }

    // What a click does for the controller's phase at that moment.
    static void click(CommandCenterController *controller, const std::function<void()> &openSettings);
    // From ready or failed: a demo link or a reachable key starts, else the settings open.
    static void startOrSetUp(CommandCenterController *controller, const std::function<void()> &openSettings);
    // Whether a click would do anything now.
    static bool acts(CommandCenterController *controller, bool canOpenSettings);
    // What a click does, as its help text and accessible name ("Start talking", "Pause the
    // conversation"...), and the status word it reports as its value.
    static QString helpText(const VoicePhase &phase, bool hasKey);
    static QString valueText(const VoicePhase &phase, bool muted);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    static bool startsWithoutSettings(CommandCenterController *controller);
    void follow();
    void refreshWords();
    qreal targetAmplitude() const;
    int lookKey() const;
    QPointer<CommandCenterController> m_controller;
    std::shared_ptr<const MotionClock> m_clock;
    // The context's own settings action, handed on to `click`; none where no settings sheet is.
    std::function<void()> m_openSettings;
    int m_size;
    MotionTrack m_side {*m_clock};
    MotionTrack m_amplitude {*m_clock, ui::Motion::quick, 0};
    MotionTrack m_blend {*m_clock, ui::Motion::standard, 1};
    MotionFrames *m_sizeFrames = nullptr;
    int m_look = -1;
    std::optional<Shown> m_from;
    mutable std::optional<Shown> m_shown;
};

} // namespace quorvel
