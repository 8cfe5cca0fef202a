#pragma once

// What a sent prompt carried besides its text, shown under it in the feed: chips for the
// canvas, marks, share-link comments, picked elements and quotes; image thumbnails; file
// cards. Read-only.

#include "Features/Composer/Model/SentPrompt.h"
#include "UI/Controls/ElidedLabel.h"
#include "Features/Composer/Views/ComposerKit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;

namespace quorvel::views {

class ComposerChip;

// Whether the paths in a sent prompt name files on this computer, asked when a view first
// appears. For a session on another computer they name files there, and nothing is opened
// here. Empty: this computer.
using PathsAreHere = std::function<bool()>;

// The popover of a quote: its page's title, the whole passage and the address.
class QuoteDetails : public QWidget {
    Q_OBJECT
public:
    explicit QuoteDetails(SentQuote quote, QWidget *parent = nullptr);
    QString titleText() const;
    // The address line: a link, plain text, or none.
    QWidget *addressView() const { return m_address; }
    // Only the schemes the feed itself opens (web pages and mail) become a link; any other
    // address is shown as text, since it came from the agent's side.
    static bool opensAddress(const QUrl &url);
    // Opens the quote's address when it is one of those; false otherwise.
    bool openAddress();

private:
    SentQuote m_quote;
    QWidget *m_address = nullptr;
};

// A passage picked from a web page: its excerpt in quotation marks and its site.
// A capsule chip whose click shows a popover above it, outlined more strongly while the mouse
// is over it or its popover shows.
class PopoverChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PopoverChip(QWidget *parent = nullptr) : QAbstractButton(parent) {}
    bool isHovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Sized to its content and placed with its arrow's place on the chip's top edge.
    void showAbove(QWidget *popover);
    // The chip's capsule, filled and outlined.
    void paintCapsule(QPainter &p, const QColor &fill, const QColor &stroke) const;

private:
    bool m_hovering = false;
};

class QuoteChip : public PopoverChip {
    Q_OBJECT
public:
    explicit QuoteChip(SentQuote quote, QWidget *parent = nullptr);
    const SentQuote &quote() const { return m_quote; }
    bool showsDetails() const { return m_details != nullptr && m_details->isVisible(); }
    QuoteDetails *details() const { return m_details; }
    QString excerptText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();
    SentQuote m_quote;
    QPointer<QuoteDetails> m_details;
    mutable ui::ElidedText m_excerptElision;
};

// One attached image: a thumbnail of at most 560 pixels, or the file's name when none. Only
// a regular file of at most the upload limit is read, off the main thread.
class SentImage : public QWidget {
    Q_OBJECT
public:
    enum class State { waiting, shown, missing, elsewhere };
    explicit SentImage(QString path, PathsAreHere here = {}, QWidget *parent = nullptr);
    State state() const { return m_state; }
    bool isMissing() const { return m_state == State::missing; }
    bool hasImage() const { return m_state == State::shown; }
    // The session runs on another computer: the picture is there, not here.
    bool isElsewhere() const { return m_state == State::elsewhere; }
    // The words shown in the box: none, the file's name, or the name and where it is.
    QString shownText() const;
    QSize sizeHint() const override { return {280, 160}; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    PathsAreHere m_here;
    QImage m_image;
    State m_state = State::waiting;
    bool m_started = false;
};

// The popover of a picked element: its name, its screenshot, and its block's lines.
class SentElementDetails : public QWidget {
    Q_OBJECT
public:
    SentElementDetails(const SentElement &element, const QImage &image, bool elsewhere, QWidget *parent = nullptr);
};

// A picked element of a sent prompt, with its screenshot in the popover once loaded.
class SentElementChip : public PopoverChip {
    Q_OBJECT
public:
    explicit SentElementChip(SentElement element, PathsAreHere here = {}, QWidget *parent = nullptr);
    const SentElement &element() const { return m_element; }
    bool hasImage() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    bool isElsewhere() const { return m_elsewhere; }
    // Loading has ended (or there was nothing to load).
    bool isSettled() const { return m_settled; }
    bool showsDetails() const { return m_details != nullptr && m_details->isVisible(); }
    SentElementDetails *details() const { return m_details; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();
    SentElement m_element;
    PathsAreHere m_here;
    QImage m_image;
    bool m_elsewhere = false;
    bool m_started = false;
    bool m_settled = false;
    QPointer<SentElementDetails> m_details;
    mutable ui::ElidedText m_nameElision;
};

// One attached file: its icon and name. The icon comes from the name's type (and, on this
// computer, from whether the path is a folder); the file itself is not opened.
class SentFile : public RoundedFrame {
    Q_OBJECT
public:
    explicit SentFile(QString path, PathsAreHere here = {}, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_path;
    PathsAreHere m_here;
    QLabel *m_icon = nullptr;
    ui::IconImage *m_fallback = nullptr;
    bool m_started = false;
};

class SentAttachments : public QWidget {
    Q_OBJECT
public:
    explicit SentAttachments(SentPrompt prompt, QWidget *parent = nullptr);
    SentAttachments(SentPrompt prompt, PathsAreHere here, QWidget *parent = nullptr);
    QWidget *chipRow() const { return m_chips; }
    QWidget *imageRow() const { return m_images; }
    QWidget *fileRow() const { return m_files; }
    std::vector<QString> chipTitles() const;

private:
    SentPrompt m_prompt;
    QWidget *m_chips = nullptr;
    QWidget *m_images = nullptr;
    QWidget *m_files = nullptr;
};

} // namespace quorvel::views
