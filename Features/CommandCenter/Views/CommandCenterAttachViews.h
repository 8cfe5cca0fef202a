#pragma once

// The views of attaching to the spoken command center's next prompt: the round attach button
// and its menu, the strip of waiting attachments and problems, and the drop zone over the page.
// They own no attachment state: the controller keeps what waits, the page its problems.

#include "Features/CommandCenter/Views/CommandCenterAttaching.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/CommandCenter/Views/CommandCenterMotion.h"

#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QMimeData;

namespace quorvel {

class CommandCenterAttachButton : public QToolButton {
    Q_OBJECT

public:
    CommandCenterAttachButton(std::function<void()> chooseFiles, std::function<void()> choosePhotos, std::function<void()> paste,
                              QWidget *parent = nullptr);

    void setCanAttach(bool canAttach) { setEnabled(canAttach); }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

class CommandCenterAttachmentCards : public QScrollArea {
    Q_OBJECT

public:
    CommandCenterAttachmentCards(std::function<void(const QString &)> remove, std::function<void(const QString &)> dismiss,
                                 QWidget *parent = nullptr);

    void set(const std::vector<VoiceAttachment> &attachments, const std::vector<CommandCenterAttaching::Problem> &problems,
             bool isUploading);
    // The cards in strip order.
    QList<QWidget *> cards() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCards();

    std::function<void(const QString &)> m_remove;
    std::function<void(const QString &)> m_dismiss;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QString m_shownKey;
};

// Makes `target` take dropped files and images while `isOpen` says so, with the "Drop to
// attach" overlay while an acceptable drag hovers.
class CommandCenterDropZone : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> isOpen;
        std::function<void(PendingAttachment)> take;
        // An item that offered an image whose data yields nothing, by its name.
        std::function<void(const QString &name)> unreadable;
    };

    // One acceptable item of a drag: a file URL, else an image's bytes (empty when they could
    // not be read) and name.
    struct Item {
        std::optional<QUrl> file;
        QByteArray image;
        QString name;
    };
    // File URLs first: a drag that carries a file takes no image beside it.
    static std::vector<Item> items(const QMimeData *mime);

    CommandCenterDropZone(QWidget *target, Hooks hooks);

    // The count the overlay shows; none while nothing acceptable hovers.
    std::optional<int> hovering() const { return m_hovering; }
    QWidget *overlay() const { return m_overlay; }
    // The overlay's coming, on the motion clock: 0 clear, 1 fully there.
    double overlayPresence() const;
    // One frame of its fade; false once it is still.
    bool advanceOverlay();
    bool perform(const QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(std::optional<int> count);

    QPointer<QWidget> m_target;
    Hooks m_hooks;
    std::optional<int> m_hovering;
    QWidget *m_overlay;
    MotionTrack m_presence {ui::Motion::quick, 0};
    MotionFrames *m_frames = nullptr;
};

} // namespace quorvel
