/*
 * Builds the notice as one row of labels and a close button, and paints the rounded panel behind
 * them. The constructor does all the layout from the words it is given; after that the view only
 * repaints and reports, leaving it to whoever listens to `hoveredChanged` and `closeAsked` to keep
 * or close it. Colours are tied to the theme, or read at each paint, so a switch of appearance
 * needs no rebuilding.
 */
#include "Features/Shelf/Views/ShelfNoticeView.h"

#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Appearance.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace quorvel {

namespace {

QLabel *label(const QString &text, const ui::ThemedColor &colour, const QFont &font)
{
    auto *l = new QLabel(text);
    l->setFont(font);
    // Plain text keeps words that look like tags from being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(false);
    ui::setThemedColor(l, QPalette::WindowText, colour);
    return l;
}

// The key text on a rounded, filled cap.
class KeyCap : public QLabel {
public:
    explicit KeyCap(const QString &text) : QLabel(text)
    {
        setFont(ui::Typography::mono.font());
        setTextFormat(Qt::PlainText);
        setContentsMargins(6, 2, 6, 2);
        setObjectName(QStringLiteral("shelf-notice-key"));
        // Its ink is its own, like the notice's other words: the cap's fill is too.
        ui::setThemedColor(this, QPalette::WindowText, ui::Palette::ink);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter must end with its block, since `QLabel::paintEvent` opens another on
            // the same widget and two cannot be active at once.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(ui::Palette::line.current());
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

ShelfNoticeView::ShelfNoticeView(const ShelfNoticeWords &words, QWidget *parent) : QWidget(parent), m_words(words)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("ShelfNotice"));
    ui::tagComponent(this, QStringLiteral("ShelfNotice"));
    const QFont font = ui::Typography::caption.font();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(label(words.line, ui::Palette::ink, font));
    // Without a key, `keyDoes` is not shown either.
    if (words.key) {
        row->addWidget(new KeyCap(*words.key));
        row->addWidget(label(words.keyDoes, ui::Palette::inkSecondary, font));
    }
    m_close = new QToolButton;
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    // The cross is as tall as a line of the caption text.
    const int side = QFontMetrics(font).height();
    // A thin cross: drawn in the secondary ink, so that it reads as a control's mark, and
    // drawn again at every switch of appearance.
    const auto drawClose = [this, side] {
        m_close->setIcon(QIcon(QPixmap::fromImage(ui::icons::image(ui::Iconoir::xmark, side, ui::Palette::inkSecondary.current(), devicePixelRatioF()))));
    };
    drawClose();
    // The button is the connection's context, so redrawing stops when it is deleted.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, m_close, drawClose);
    m_close->setIconSize(QSize(side, side));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    connect(m_close, &QToolButton::clicked, this, &ShelfNoticeView::closeAsked);
    row->addWidget(m_close);
    row->setSizeConstraint(QLayout::SetFixedSize); // the ideal size: never wraps or stretches
    setAccessibleName(accessibleText(words));
}

QString ShelfNoticeView::accessibleText(const ShelfNoticeWords &words)
{
    if (!words.key)
        return words.line;
    // A line "Shelf hidden" with the key "K" and "opens it" reads "Shelf hidden · K opens it".
    return words.line + QStringLiteral(" · ") + *words.key + QLatin1Char(' ') + words.keyDoes;
}

void ShelfNoticeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::Palette::well.current(), 1));
    p.setBrush(ui::Palette::raised.current());
    // The half-point inset keeps the 1-wide border, centred on its path, inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void ShelfNoticeView::enterEvent(QEnterEvent *)
{
    emit hoveredChanged(true);
}

void ShelfNoticeView::leaveEvent(QEvent *)
{
    emit hoveredChanged(false);
}

} // namespace quorvel
