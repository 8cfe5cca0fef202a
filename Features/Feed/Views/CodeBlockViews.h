#pragma once

// What the two code blocks of agent text share: the copy button, the fade under it, and the
// block itself (language word, sideways-scrolling code, rounded sunken background).

#include "UI/Selection/SelectableText.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFont>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace quorvel {

// Copies its code as plain text; shows a check mark for 1.5 seconds after each copy.
class CodeCopyButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 28;
    static constexpr int copiedMs = 1500;

    CodeCopyButton(QString code, bool compact, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    bool compact() const { return m_compact; }
    bool showsCopied() const { return m_copied; }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void copy();
    void setCopied(bool copied);

    QString m_code;
    bool m_compact;
    bool m_copied = false;
    bool m_hovered = false;
    quint64 m_generation = 0;
};

// The code fading out under the copy button: 16 points of gradient, then 32 points of the
// block's colour, clipped to the block's rounded trailing corners. The mouse passes through.
class CodeCopyFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int gradientWidth = 16;
    static constexpr int bandWidth = 32;

    explicit CodeCopyFade(qreal cornerRadius, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {gradientWidth + bandWidth, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

// A horizontal scroller without indicators around content of fixed size.
class SidewaysScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit SidewaysScroller(QWidget *content, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// One fenced code block. In the feed (a selection group around it) the code is a selectable
// piece and the feed's overlay draws the copy button above the selection surface; anywhere
// else the block draws the button itself.
class CodeBlockView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 12;
    static constexpr int trailingPadding = 36;

    CodeBlockView(QString code, std::optional<QString> language, QFont codeFont, bool publishInGroup,
                  QWidget *parent = nullptr);

    QString code() const { return m_code; }
    std::optional<QString> language() const { return m_language; }
    bool compact() const { return !m_language && !m_code.contains(u'\n'); }
    ui::SelectablePieceView *codePiece() const { return m_piece; }
    CodeCopyButton *ownButton() const { return m_button; }
    SidewaysScroller *scroller() const { return m_scroller; }

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeOverlays();
    void restyle();

    QString m_code;
    std::optional<QString> m_language;
    QFont m_codeFont;
    QWidget *m_languageLabel = nullptr;
    ui::SelectablePieceView *m_piece = nullptr;
    SidewaysScroller *m_scroller = nullptr;
    CodeCopyFade *m_fade = nullptr;
    CodeCopyButton *m_button = nullptr;
};

// A font by its application name, or the regular system font at that size when that face
// is not there.
QFont applicationFontOr(const char *postScriptName, qreal pixelSize);
// Whether the face the font asks for (family and weight, upright) is installed.
bool hasFace(const QFont &font);

} // namespace quorvel
