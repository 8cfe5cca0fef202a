/*
 * Shows a block of code that scrolls sideways under a fixed fade, with a button that copies it,
 * and picks the fonts for it. CodeBlockView nests the parts: a text piece inside PaddedCode, which
 * adds room at the end, inside a SidewaysScroller, with the fade and the button laid over them by
 * hand in placeOverlays. A block that joins a selection group publishes its code there and has no
 * button of its own. Colours are written into the text, so restyle runs again when the appearance
 * changes.
 */
#include "Features/Feed/Views/CodeBlockViews.h"

#include "UI/Appearance.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace ui;

// Looks only at the first family and wants an upright style of exactly the requested weight. A
// request for 600 fails in a family that has just 400 and 700, or that has 600 only as an italic.
bool hasFace(const QFont &font)
{
    const QStringList families = font.families();
    if (families.isEmpty() || !QFontDatabase::hasFamily(families.first()))
        return false;
    // A family is not enough: its regular face would stand in for a missing semibold one.
    const QStringList styles = QFontDatabase::styles(families.first());
    return std::any_of(styles.begin(), styles.end(), [&](const QString &style) {
        return QFontDatabase::weight(families.first(), style) == font.weight()
               && !QFontDatabase::italic(families.first(), style);
    });
}

QFont applicationFontOr(const char *postScriptName, qreal pixelSize)
{
    // Must come before the lookup: a face asked for while the fonts are not loaded would be
    // remembered as missing for the rest of the run.
    loadFonts();
    QFont font = fontForPostScriptName(QString::fromLatin1(postScriptName), pixelSize);
    // Asking the font database goes through fontconfig, and every text block asks this for
    // each of its faces; the answer does not change once the fonts are loaded.
    static QHash<QByteArray, bool> known;
    // The size is left out of the key because hasFace compares only family, weight and slant.
    const QByteArray key(postScriptName);
    auto found = known.constFind(key);
    if (found == known.constEnd())
        found = known.insert(key, hasFace(font));
    if (*found)
        return font;
    QFont system = QApplication::font();
    // Rounded to whole pixels and kept at 1 or more, as QFont does not accept a pixel size of 0:
    // 12.5 becomes 13 and 0.3 becomes 1.
    system.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    system.setWeight(QFont::Normal);
    return system;
}

// ---- copy button ---------------------------------------------------------------------

CodeCopyButton::CodeCopyButton(QString code, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_code(std::move(code)), m_compact(compact)
{
    setObjectName(QStringLiteral("code-copy"));
    setAccessibleName(QStringLiteral("Copy code"));
    setCursor(Qt::ArrowCursor);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    connect(this, &QAbstractButton::clicked, this, &CodeCopyButton::copy);
}

void CodeCopyButton::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_code);
    setCopied(true);
    // Each copy gets its own number, and only the timer of the latest one may reset the button.
    // After two quick copies the first timer holds 1 while m_generation is 2, so the tick mark
    // stays until the second timer ends. With this as the context, no timer fires after the button
    // is gone.
    const quint64 generation = ++m_generation;
    QTimer::singleShot(copiedMs, this, [this, generation] {
        // A newer copy restarted the wait.
        if (generation == m_generation)
            setCopied(false);
    });
}

void CodeCopyButton::setCopied(bool copied)
{
    m_copied = copied;
    setAccessibleName(copied ? QStringLiteral("Copied") : QStringLiteral("Copy code"));
    update();
}

void CodeCopyButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CodeCopyButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CodeCopyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (m_hovered || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::well.current());
        p.drawRoundedRect(r, 8, 8);
    }
    const Iconoir icon = icons::standInForSymbol(m_copied ? u"checkmark" : u"doc.on.doc");
    const qreal glyph = 13.0 * 4 / 3;
    const QRectF target(r.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    const QColor color = m_hovered ? Palette::ink.current() : Palette::inkMuted.current();
    icons::paint(p, icon, target, color, icons::strokeWidthForWeight(QFont::Medium));
}

// ---- fade ----------------------------------------------------------------------------

CodeCopyFade::CodeCopyFade(qreal cornerRadius, QWidget *parent) : QWidget(parent), m_radius(cornerRadius)
{
    // Clicks and drags pass through to the code under the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CodeCopyFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Square on the leading side, rounded like the block on the trailing one.
    QPainterPath clip;
    // The rounded shape starts one radius to the left of the widget, so its leading corners fall
    // outside and the cut with the bounds leaves that side square.
    clip.addRoundedRect(r.adjusted(-m_radius, 0, 0, 0), m_radius, m_radius);
    QPainterPath bounds;
    bounds.addRect(r);
    p.setClipPath(clip.intersected(bounds));
    const QColor sunken = Palette::sunken.current();
    // The same colour at alpha 0, so only the opacity changes along the gradient.
    QColor clear = sunken;
    clear.setAlphaF(0);
    QLinearGradient gradient(r.left(), 0, r.left() + gradientWidth, 0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(1, sunken);
    p.fillRect(QRectF(r.left(), r.top(), gradientWidth, r.height()), gradient);
    p.fillRect(QRectF(r.left() + gradientWidth, r.top(), r.width() - gradientWidth, r.height()), sunken);
}

// ---- scroller ------------------------------------------------------------------------

SidewaysScroller::SidewaysScroller(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setAccessibleName(QStringLiteral("Code"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size it sets for itself and is not squeezed to the viewport; that is
    // what makes long lines scroll instead of being cut.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setWidget(content);
    // Has to follow setWidget, which turns the content's background filling on; set earlier, it
    // would be undone and the content would cover the block's own background.
    content->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SidewaysScroller::sizeHint() const
{
    return widget() ? widget()->sizeHint() : QSize();
}

QSize SidewaysScroller::minimumSizeHint() const
{
    // Width 0 keeps a long line from widening the block, while the full height is asked for
    // because nothing scrolls vertically.
    return {0, widget() ? widget()->sizeHint().height() : 0};
}

// ---- the block -----------------------------------------------------------------------

namespace {

// The code and the room kept after it for the copy button.
class PaddedCode : public QWidget {
public:
    PaddedCode(SelectablePieceView *piece, int trailing) : m_piece(piece), m_trailing(trailing)
    {
        // The piece was made as a child of the block; from here on it lives inside the scrolled
        // content and moves with it.
        piece->setParent(this);
        piece->move(0, 0);
    }
    QSize sizeHint() const override
    {
        const QSize s = m_piece->sizeHint();
        return {s.width() + m_trailing, s.height()};
    }
    // Sizes the piece and then the room around it. No layout manages the piece, so this has to run
    // after the text is set.
    void fit()
    {
        m_piece->resize(m_piece->sizeHint());
        resize(sizeHint());
    }

private:
    SelectablePieceView *m_piece;
    int m_trailing;
};

class LanguageLabel : public QWidget {
public:
    explicit LanguageLabel(QString text) : m_text(std::move(text))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Typography::caption.font());
        return {fm.horizontalAdvance(m_text), fm.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(Typography::caption.font());
        p.setPen(Palette::inkFaint.current());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

CodeBlockView::CodeBlockView(QString code, std::optional<QString> language, QFont codeFont,
                             bool publishInGroup, QWidget *parent)
    : QWidget(parent), m_code(std::move(code)), m_language(std::move(language)), m_codeFont(codeFont)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    if (m_language) {
        m_languageLabel = new LanguageLabel(*m_language);
        column->addWidget(m_languageLabel);
    }
    m_piece = new SelectablePieceView(false, this);
    m_piece->setFont(m_codeFont);
    auto *padded = new PaddedCode(m_piece, trailingPadding);
    m_scroller = new SidewaysScroller(padded, this);
    column->addWidget(m_scroller);
    // The text must be in the piece before fit() measures it, or the scrolled content would get
    // the size of an empty piece.
    restyle();
    padded->fit();

    // One less than the block's radius, as the fade sits inside the one-pixel border.
    m_fade = new CodeCopyFade(cornerRadius - 1, this);
    connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, this,
            &CodeBlockView::restyle);

    // The group is looked up from the parent. If publishing was not asked for, or no group is
    // found there, the block gets its own copy button; otherwise the code and its language go to
    // the group's side and m_button is not created here.
    TextSelectionGroup *group = publishInGroup ? textSelectionGroup(parent) : nullptr;
    m_piece->setGroup(group);
    if (group) {
        publishCodeCopyBlock(this, CodeCopyBlock{m_code, m_language});
    } else {
        m_button = new CodeCopyButton(m_code, compact(), this);
    }
    placeOverlays();
}

// Rebuilds the text with the current ink, since the colour is stored in the character format and
// would not follow a new appearance by itself. The content is not measured again here, so a change
// to the code or its font would also need PaddedCode::fit().
void CodeBlockView::restyle()
{
    QTextCharFormat format;
    format.setFont(m_codeFont);
    format.setForeground(Palette::ink.current());
    StyledText text;
    text.append(m_code, format);
    m_piece->setText(text);
}

// The numbers repeat the column's layout: 24 and 20 are its side and vertical margins added up,
// and 6 is its spacing. Code 100 by 40, trailing room included, under a label 14 high gives 124 by
// 40 + 14 + 6 + 20 = 80.
QSize CodeBlockView::sizeHint() const
{
    const QSize inner = m_scroller->sizeHint();
    int h = inner.height();
    if (m_languageLabel)
        h += m_languageLabel->sizeHint().height() + 6;
    return {inner.width() + 24, h + 20};
}

QSize CodeBlockView::minimumSizeHint() const
{
    return {CodeCopyButton::side + 24, sizeHint().height()};
}

void CodeBlockView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void CodeBlockView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

// The overlays are outside the column layout, so they are placed here after every resize. The fade
// is raised first and the button second, which keeps the button on top. A compact block centres
// the button vertically; otherwise it sits 4 from the top.
void CodeBlockView::placeOverlays()
{
    const int fadeWidth = CodeCopyFade::gradientWidth + CodeCopyFade::bandWidth;
    // Inside the border, which stays drawn over the faded code.
    m_fade->setGeometry(width() - 1 - fadeWidth, 1, fadeWidth, std::max(0, height() - 2));
    m_fade->raise();
    if (m_button) {
        const int x = width() - 4 - CodeCopyButton::side;
        const int y = compact() ? (height() - CodeCopyButton::side) / 2 : 4;
        m_button->move(x, y);
        m_button->raise();
    }
}

void CodeBlockView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::well.current(), 1));
    p.setBrush(Palette::sunken.current());
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
}

} // namespace quorvel
