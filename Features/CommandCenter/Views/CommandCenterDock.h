#pragma once

// The compact face of a live spoken conversation in the sidebar: the day's latest spoken line
// (while the page is not shown), the circle, the phase word with the cost or a hint, the mute
// button and the menu. A click opens or closes the command center page.

#include "Features/CommandCenter/Views/CommandCenterMotion.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"
#include "Protocol/Required.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace quorvel {

class CommandCenterController;

class CommandCenterDock : public QWidget {
    Q_OBJECT

public:
    // What the dock and the top row's talk button read and ask of the application; its hooks
    // are required.
    struct Context {
        CommandCenterController *controller = nullptr;
        Required<bool()> showsCommandCenter;
        Required<void(bool)> setShowsCommandCenter;
        // nullptr: there is no settings sheet, and what would open it is disabled.
        Required<void()> openSettings;
        // A clock, for the day's latest line: tests set a fixed time.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    struct Preview {
        QString text;
        // The heard share when the text is the assistant's line; none for plain muted text.
        std::optional<double> share;
        bool operator==(const Preview &) const = default;
    };

    static QString title(const VoicePhase &phase, bool muted);
    static QString subtitle(const VoicePhase &phase, bool hasKey, double dollars, const std::optional<QString> &pauseNote);
    static Preview preview(const VoicePhase &phase, const VoiceTranscript &transcript, const QDateTime &now,
                           const std::optional<VoiceSpeaking> &speaking);

    explicit CommandCenterDock(Context context, QWidget *parent = nullptr);

    // Reads the controller and the page flag again; the sidebar shows the dock only while live.
    void refresh();
    QString titleText() const;
    QString subtitleText() const;
    QWidget *previewView() const { return m_preview; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Its coming in, on the motion clock: 0 out of sight below its place, 1 in place.
    double presence() const;
    QWidget *body() const { return m_body; }
    QPoint bodyOffset() const;
    // The picture playing its last leaving, while it plays.
    MotionGhost *leaving() const { return m_leaving; }
    // One frame of its coming in; false once it is in place.
    bool advanceMotion();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintFace(QPainter &p, const QRect &r);
    void placeBody();

    Context m_context;
    std::shared_ptr<const MotionClock> m_clock;
    QWidget *m_body;
    MotionTrack m_presence {*m_clock, ui::Motion::standard, 0};
    MotionFrames *m_frames;
    QPointer<MotionGhost> m_leaving;
    bool m_live = false;
    bool m_placed = false;
    bool m_hovered = false;
    QWidget *m_preview;
    QVBoxLayout *m_previewLayout;
    QLabel *m_title;
    QLabel *m_subtitle;
    QString m_previewKey;
};

} // namespace quorvel
