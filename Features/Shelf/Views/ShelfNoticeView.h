#pragma once

// The short notice shown where the shelf was when it is hidden or turned off: the line, the
// key that brings it back in a key cap with what the key does, and a close button.

#include "Features/Shelf/Model/ShelfController.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace quorvel {

class ShelfNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit ShelfNoticeView(const ShelfNoticeWords &words, QWidget *parent = nullptr);

    const ShelfNoticeWords &words() const { return m_words; }
    // "line", or "line · key keyDoes" with a key.
    static QString accessibleText(const ShelfNoticeWords &words);
    QToolButton *closeButton() const { return m_close; }

signals:
    // The pointer came onto the notice or left it.
    void hoveredChanged(bool hovered);
    // The close button.
    void closeAsked();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    ShelfNoticeWords m_words;
    QToolButton *m_close = nullptr;
};

} // namespace quorvel
