#include "UI/Captions.h"

#include "UI/Controls/OffscreenReport.h"
#include <QRegularExpression>

#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace quorvel::ui {

namespace {

// A platform symbol drawn at a point size: its line icon, a side of size x 4 / 3.
qreal symbolSide(int pointSize)
{
    return pointSize * 4.0 / 3.0;
}

class SymbolView : public QWidget {
public:
    SymbolView(const QString &symbol, int pointSize, QFont::Weight weight, ThemedColor color,
               QWidget *parent)
        : QWidget(parent), m_icon(icons::standInForSymbol(symbol)), m_side(symbolSide(pointSize)),
          m_weight(weight), m_color(color)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int s = int(std::ceil(m_side));
        return {s, s};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF square((width() - m_side) / 2, (height() - m_side) / 2, m_side, m_side);
        icons::paint(p, m_icon, square, m_color.current(), icons::strokeWidthForWeight(m_weight));
    }

private:
    Iconoir m_icon;
    qreal m_side;
    QFont::Weight m_weight;
    ThemedColor m_color;
};

// Keeps an edge rule on its host's edge.
class EdgeFollower : public QObject {
public:
    EdgeFollower(QWidget *host, Hairline *rule, Qt::Edge edge)
        : QObject(rule), m_host(host), m_rule(rule), m_edge(edge)
    {
        host->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host
            && (event->type() == QEvent::Resize || event->type() == QEvent::Show
                || event->type() == QEvent::ChildAdded))
            place();
        return false;
    }

private:
    void place()
    {
        const int y = m_edge == Qt::BottomEdge ? m_host->height() - 1 : 0;
        m_rule->setGeometry(0, y, m_host->width(), 1);
        m_rule->raise();
    }

    QWidget *m_host;
    Hairline *m_rule;
    Qt::Edge m_edge;
};

} // namespace

// ---- Hairline ------------------------------------------------------------------------------

Hairline::Hairline(Qt::Orientation axis, QWidget *parent) : QWidget(parent), m_axis(axis)
{
    if (axis == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(1);
        setMinimumWidth(0);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setFixedWidth(1);
        setMinimumHeight(0);
    }
}

Hairline *Hairline::overEdge(QWidget *host, Qt::Edge edge)
{
    auto *rule = new Hairline(Qt::Horizontal, host);
    rule->setAttribute(Qt::WA_TransparentForMouseEvents);
    new EdgeFollower(host, rule, edge == Qt::BottomEdge ? Qt::BottomEdge : Qt::TopEdge);
    rule->show();
    return rule;
}

QSize Hairline::sizeHint() const
{
    return m_axis == Qt::Horizontal ? QSize(0, 1) : QSize(1, 0);
}

QSize Hairline::minimumSizeHint() const
{
    return sizeHint();
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::well.current());
}

// ---- Overline ------------------------------------------------------------------------------

QString Overline::shown(const QString &text)
{
    // Every unit after a number in the part after the last " · " ("1 h 1 min") keeps its case.
    static const QRegularExpression unit(QStringLiteral("\\d ?(ms|s|min|h|d|w|mo|y)\\b"));
    QString out = text.toUpper();
    const qsizetype from = text.lastIndexOf(QStringLiteral(" \u00b7 "));
    if (from < 0)
        return out;
    for (auto it = unit.globalMatch(text, from); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1));
    }
    return out;
}

Overline::Overline(const QString &text, ThemedColor color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(captionFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // In a header cut at its end, it says when it is out of sight.
    ui::reportOffscreen(this, QAccessible::StaticText);
    setAccessibleName(shownText());
}

QFont Overline::captionFont()
{
    QFont font = Typography::overline;
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

void Overline::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

void Overline::setColor(ThemedColor color)
{
    m_color = color;
    update();
}

QSize Overline::sizeHint() const
{
    const QFontMetricsF fm(font());
    return {int(std::ceil(fm.horizontalAdvance(shownText()))), int(std::ceil(fm.height()))};
}

void Overline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.forWords().current());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void Overline::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// ---- LabelDivider --------------------------------------------------------------------------

LabelDivider::LabelDivider(const QString &label, std::optional<QString> symbol, QWidget *parent)
    : QWidget(parent)
{
    tagComponent(this, QStringLiteral("LabelDivider"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_leading = new Hairline(Qt::Horizontal, this);
    m_trailing = new Hairline(Qt::Horizontal, this);

    m_group = new QWidget(this);
    m_group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *group = new QHBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    group->setSizeConstraint(QLayout::SetFixedSize);
    if (symbol) {
        m_symbol = new SymbolView(*symbol, 10, QFont::DemiBold, Palette::inkMuted, m_group);
        group->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }
    m_caption = new Overline(label, Palette::inkMuted, m_group);
    group->addWidget(m_caption, 0, Qt::AlignVCenter);

    row->addWidget(m_leading, 1, Qt::AlignVCenter);
    row->addWidget(m_group, 0, Qt::AlignVCenter);
    row->addWidget(m_trailing, 1, Qt::AlignVCenter);

    // One element for accessibility: it reads as its caption.
    setAccessibleName(label);
}

// ---- Badge ---------------------------------------------------------------------------------

Badge::Badge(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFont(Typography::captionStrong);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Badge::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const
{
    const QFontMetricsF fm(font());
    const int w = int(std::ceil(fm.horizontalAdvance(m_text)));
    const int h = int(std::ceil(fm.height()));
    return {w + 2 * horizontalPadding, h + 2 * verticalPadding};
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlass(p, r, GlassShape::capsule(), GlassTone::accent, glass::environmentOf(this),
               EffectiveAppearance::current(), false);
    p.setFont(font());
    p.setPen(Palette::nearBlack.color());
    p.drawText(rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding,
                               -verticalPadding),
               Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void Badge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// ---- ControlIcon ---------------------------------------------------------------------------

ControlIcon::ControlIcon(const QString &systemImage, Typography::IconSize size,
                         QFont::Weight weight, ThemedColor tint, std::optional<GlassTone> glass,
                         qreal diameter, QWidget *parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_size(size), m_weight(weight),
      m_tint(tint), m_glass(glass), m_diameter(std::max<qreal>(0, diameter))
{
    setAttribute(Qt::WA_Hover);
    setFixedSize(hitSide, hitSide);
    setFocusPolicy(Qt::TabFocus);
}

QRectF ControlIcon::symbolSquare() const
{
    const QPointF c = QRectF(rect()).center();
    return {c.x() - m_diameter / 2, c.y() - m_diameter / 2, m_diameter, m_diameter};
}

void ControlIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF square = symbolSquare();
    if (m_glass) {
        const GlassPointer pointer{underMouse(), isDown()};
        paintGlass(p, square.adjusted(0.5, 0.5, -0.5, -0.5), GlassShape::circle(), *m_glass,
                   glass::environmentOf(this), EffectiveAppearance::current(),
                   glassIsInteractive(), pointer);
    }
    const qreal side = symbolSide(Typography::rawValue(m_size));
    const QPointF c = square.center();
    const QRectF symbol(c.x() - side / 2, c.y() - side / 2, side, side);
    // A disabled control dims its symbol, as disabled controls do.
    if (!isEnabled())
        p.setOpacity(0.5);
    icons::paint(p, icons::standInForSymbol(m_systemImage), symbol, m_tint.current(),
                 icons::strokeWidthForWeight(m_weight));
}

} // namespace quorvel::ui
