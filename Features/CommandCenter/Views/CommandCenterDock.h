#pragma once

// The compact face of a live spoken conversation in the sidebar: the day's latest spoken line
// (while the page is not shown), the circle, the phase word with the cost or a hint, the mute
// button and the menu. A click opens or closes the command center page.

#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class CommandCenterController;

class CommandCenterDock : public QWidget {
    Q_OBJECT

public:
    struct Context {
        CommandCenterController *controller = nullptr;
        std::function<bool()> showsCommandCenter = [] { return false; };
        std::function<void(bool)> setShowsCommandCenter = [](bool) {};
        std::function<void()> openSettings;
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Context m_context;
    bool m_hovered = false;
    QWidget *m_preview;
    QVBoxLayout *m_previewLayout;
    QLabel *m_title;
    QLabel *m_subtitle;
    QString m_previewKey;
};

} // namespace quorvel
