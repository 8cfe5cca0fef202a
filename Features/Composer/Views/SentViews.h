#pragma once

// What a sent prompt carried besides its text, shown under it in the feed: chips for the
// canvas, marks, share-link comments, picked elements and quotes; image thumbnails; file
// cards. Read-only.

#include "Features/Composer/Model/SentPrompt.h"
#include "Features/Composer/Views/ComposerKit.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace quorvel::views {

class ComposerChip;

// The popover of a quote: its page's title, the whole passage and the address.
class QuoteDetails : public QWidget {
    Q_OBJECT
public:
    explicit QuoteDetails(SentQuote quote, QWidget *parent = nullptr);
    QString titleText() const;
    // The address line: a link, plain text, or none.
    QWidget *addressView() const { return m_address; }

private:
    SentQuote m_quote;
    QWidget *m_address = nullptr;
};

// A passage picked from a web page: its excerpt in quotation marks and its site.
class QuoteChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuoteChip(SentQuote quote, QWidget *parent = nullptr);
    const SentQuote &quote() const { return m_quote; }
    bool showsDetails() const { return m_details != nullptr && m_details->isVisible(); }
    bool isHovering() const { return m_hovering; }
    QuoteDetails *details() const { return m_details; }
    QString excerptText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void toggle();
    SentQuote m_quote;
    bool m_hovering = false;
    QPointer<QuoteDetails> m_details;
};

// One attached image: a thumbnail of at most 560 pixels, or the file's name when none.
class SentImage : public QWidget {
    Q_OBJECT
public:
    explicit SentImage(QString path, QWidget *parent = nullptr);
    bool isMissing() const { return m_missing; }
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {280, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_image;
    bool m_missing = false;
};

// One attached file: its icon and name.
class SentFile : public RoundedFrame {
    Q_OBJECT
public:
    explicit SentFile(QString path, QWidget *parent = nullptr);
};

class SentAttachments : public QWidget {
    Q_OBJECT
public:
    explicit SentAttachments(SentPrompt prompt, QWidget *parent = nullptr);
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
