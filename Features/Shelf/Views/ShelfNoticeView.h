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
    ShelfNoticeView(const ShelfNoticeWords &words, std::function<void(bool)> hovering, std::function<void()> close,
                    QWidget *parent = nullptr);

    const ShelfNoticeWords &words() const { return m_words; }
    // "line", or "line · key keyDoes" with a key.
    static QString accessibleText(const ShelfNoticeWords &words);
    QToolButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    ShelfNoticeWords m_words;
    std::function<void(bool)> m_hovering;
    QToolButton *m_close = nullptr;
};

} // namespace quorvel
