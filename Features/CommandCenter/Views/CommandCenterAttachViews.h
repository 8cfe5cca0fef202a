#pragma once

// The views of attaching to the spoken command center's next prompt: the round attach button
// and its menu, the strip of waiting attachments and problems, and the drop zone over the page.
// They own no attachment state: the controller keeps what waits, the page its problems; they
// tell their owner what the person asked for.

#include "Features/CommandCenter/Views/CommandCenterAttaching.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"

#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

#include <optional>
#include <vector>

class QHBoxLayout;
class QMimeData;

namespace quorvel {

class CommandCenterController;

class CommandCenterAttachButton : public QToolButton {
    Q_OBJECT

public:
    explicit CommandCenterAttachButton(QWidget *parent = nullptr);

    void setCanAttach(bool canAttach) { setEnabled(canAttach); }
    QSize sizeHint() const override { return {44, 44}; }

signals:
    // The menu's entries were picked.
    void chooseFilesPicked();
    void choosePhotosPicked();
    void pastePicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

class CommandCenterAttachmentCards : public QScrollArea {
    Q_OBJECT

public:
    explicit CommandCenterAttachmentCards(QWidget *parent = nullptr);

    void set(const std::vector<VoiceAttachment> &attachments, const std::vector<CommandCenterAttaching::Problem> &problems,
             bool isUploading);
    // The cards in strip order.
    QList<QWidget *> cards() const;

signals:
    // A waiting attachment's remove button, a problem's dismiss button, by id.
    void removeClicked(const QString &id);
    void dismissClicked(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCards();

    QWidget *m_row;
    QHBoxLayout *m_layout;
    QString m_shownKey;
};

// Makes `target` take dropped files and images while the controller's talk is live, with the
// "Drop to attach" overlay while an acceptable drag hovers; it moves on the controller's clock.
class CommandCenterDropZone : public QObject {
    Q_OBJECT

public:

    // One acceptable item of a drag: a file URL, else an image's bytes (empty when they could
    // not be read) and name.
    struct Item {
        std::optional<QUrl> file;
        QByteArray image;
        QString name;
    };
    // File URLs first: a drag that carries a file takes no image beside it.
    static std::vector<Item> items(const QMimeData *mime);

    CommandCenterDropZone(QWidget *target, CommandCenterController *controller);

    // The count the overlay shows; none while nothing acceptable hovers.
    std::optional<int> hovering() const { return m_hovering; }
    QWidget *overlay() const { return m_overlay; }
    // The overlay's coming, on the motion clock: 0 clear, 1 fully there.
    double overlayPresence() const;
    // One frame of its fade; false once it is still.
    bool advanceOverlay();
    bool perform(const QMimeData *mime);

signals:
    void dropped(const PendingAttachment &item);
    // An item that offered an image whose data yields nothing, by its name.
    void unreadable(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(std::optional<int> count);
    bool isOpen() const;

    QPointer<QWidget> m_target;
    QPointer<CommandCenterController> m_controller;
    std::shared_ptr<const MotionClock> m_clock;
    std::optional<int> m_hovering;
    QWidget *m_overlay;
    MotionTrack m_presence {*m_clock, ui::Motion::quick, 0};
    MotionFrames *m_frames = nullptr;
};

} // namespace quorvel
