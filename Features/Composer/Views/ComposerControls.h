#pragma once

// The pieces every composer is built from: the rounded field that frames the input, the
// round send-or-stop button, the tray of attachment tiles and the attach button.

#include "Features/Composer/Model/ComposerAttachments.h"
#include "Features/Composer/Views/ComposerKit.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <map>

class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {
class KeymapSettings;
}

namespace quorvel::views {

// The frame of a composer's input: the fill shows selection, the outline keyboard focus.
class ComposerField : public RoundedFrame {
    Q_OBJECT
public:
    explicit ComposerField(QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    bool isFocused() const { return m_focused; }
    void setSelected(bool selected);
    void setFocused(bool focused);
    // The plain colour inside the outline.
    ui::ThemedColor fillColor() const;
    // The host's content goes in this column (4 points apart).
    QVBoxLayout *content() const { return m_content; }

private:
    void restyle();
    bool m_selected = false;
    bool m_focused = false;
    QVBoxLayout *m_content;
};

// The round button at the end of a composer's row: an arrow that sends, or a square that
// stops the agent's turn.
class ComposerSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ComposerSendButton(QString sessionId, QWidget *parent = nullptr);
    void setShowsStop(bool stop);
    void setCanSend(bool canSend);
    bool showsStop() const { return m_showsStop; }
    bool canSend() const { return m_canSend; }
    // The keymap whose interrupt shortcut the Stop tooltip names; none names nothing.
    void setKeymap(KeymapSettings *keymap);
    QString stopToolTip() const;
    QSize sizeHint() const override { return {28, 28}; }

Q_SIGNALS:
    // A click on the arrow while something may be sent.
    void sendClicked();
    // A click on the square.
    void stopClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    bool event(QEvent *event) override;

private:
    void refresh();
    QString m_sessionId;
    bool m_showsStop = false;
    bool m_canSend = false;
    QPointer<KeymapSettings> m_keymap;
};

// One attachment: the picture box, its remove button, its name and caption.
class AttachmentTile : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentTile(ComposerAttachment attachment, QWidget *parent = nullptr);
    const ComposerAttachment &attachment() const { return m_attachment; }
    void setAttachment(const ComposerAttachment &attachment);
    QAbstractButton *removeButton() const { return m_remove; }
    ToneLabel *captionLabel() const { return m_caption; }
    ToneLabel *nameLabel() const { return m_name; }
    QWidget *pictureBox() const { return m_box; }

Q_SIGNALS:
    void removeClicked();

private:
    void refresh();
    ComposerAttachment m_attachment;
    QWidget *m_box;
    IconButton *m_remove;
    ToneLabel *m_name;
    ToneLabel *m_caption;
};

// The row of tiles above a composer's field, scrolling sideways.
class AttachmentTray : public QScrollArea {
    Q_OBJECT
public:
    explicit AttachmentTray(QWidget *parent = nullptr);
    void setAttachments(const std::vector<ComposerAttachment> &attachments);
    std::vector<AttachmentTile *> tiles() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The person asked to take this attachment out.
    void removeClicked(const QUuid &id);

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    std::vector<AttachmentTile *> m_tiles;
};

// The paper-clip button that opens the file picker.
class ComposerAttachButton : public IconButton {
    Q_OBJECT
public:
    // Its click opens the owner's file picker.
    explicit ComposerAttachButton(QWidget *parent = nullptr);
};

} // namespace quorvel::views
