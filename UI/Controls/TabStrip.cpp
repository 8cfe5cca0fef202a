/*
 * Builds a tabbed view from a row of checkable buttons in a painted well above a stacked widget. A
 * tab's place in the button list is also its page's index in the stack, so one number stands for
 * both. Clicks and arrow keys reach the view as signals from the buttons, and both end in
 * setCurrentIndex, which checks the right button, switches the page and tells listeners. The
 * buttons only draw themselves and report input; which tab is current is held by the view.
 */
#include "UI/Controls/TabStrip.h"

#include "UI/Appearance.h"
#include "UI/Controls/SegmentWell.h"
#include "UI/Glass.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel::ui {

namespace {

// The well the tabs sit in: the segmented switch's sunken capsule with its one-point edge.
class TabWell : public QWidget {
public:
    explicit TabWell(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSegmentWell(p, QRectF(rect()));
    }
};

} // namespace

// ---- one tab -----------------------------------------------------------------------------

TabStripButton::TabStripButton(std::optional<Iconoir> icon, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(title);
    setAccessibleName(title);
    // Checkable so that assistive technologies hear which tab is chosen; the view sets it.
    setCheckable(true);
    // With auto-exclusion Qt would uncheck siblings itself and refuse to uncheck the checked one;
    // here the view's loop alone sets each tab's state.
    setAutoExclusive(false);
    setFont(Typography::captionStrong.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the button but a click doesn't move the focus to it; step() still can, since it
    // sets the focus in code.
    setFocusPolicy(Qt::TabFocus);
    // Repaints the tab as the pointer enters and leaves, which paintEvent needs because the glass
    // is drawn from underMouse().
    setAttribute(Qt::WA_Hover);
}

QSize TabStripButton::sizeHint() const
{
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    const qreal icon = m_icon ? iconSide + iconGap : 0;
    // Rounded up so a fractional text width never clips the label: a 40.3 wide title with an icon
    // gives 40.3 + 22 + 20 = 82.3, so 83.
    return {int(std::ceil(label + icon + 2 * inset)), int(tabHeight)};
}

bool TabStripButton::hitButton(const QPoint &pos) const
{
    // The half point moves the test from the pixel's corner to its centre. Corners of the
    // rectangle outside the capsule don't take clicks.
    return segmentCapsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void TabStripButton::keyPressEvent(QKeyEvent *event)
{
    const int by = segmentArrowStep(event, layoutDirection());
    // Zero means the key is no step, so the base class gets it, with Space for a click among the
    // rest.
    if (by == 0) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    emit stepRequested(by);
    event->accept();
}

void TabStripButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected)
        paintGlass(p, QRectF(rect()), GlassShape::capsule(), GlassTone::plain, glass::environmentOf(this),
                   EffectiveAppearance::current(), true, GlassPointer{underMouse(), isDown()});
    const QColor color = selected ? Palette::ink.current() : Palette::inkMuted.current();
    // Walks the same inset, icon and gap that sizeHint() adds up; change the two together or the
    // label loses its room.
    qreal x = inset;
    if (m_icon) {
        const QImage image = icons::image(*m_icon, iconSide, color, devicePixelRatioF());
        // Centred in the height: at 28 points the icon starts at (28 - 16) / 2 = 6.
        p.drawImage(QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), image);
        x += iconSide + iconGap;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x - inset, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- the view ----------------------------------------------------------------------------

TabView::TabView(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_strip = new TabWell(this);
    m_strip->setObjectName(QStringLiteral("TabStrip"));
    m_strip->setAccessibleName(title);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(int(wellInset), int(wellInset), int(wellInset), int(wellInset));
    m_row->setSpacing(int(spacing));
    // The strip takes its size from the row, so it grows with each tab added.
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(m_strip, 0, Qt::AlignHCenter);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);
}

int TabView::addTab(QWidget *page, Iconoir icon, const QString &title) { return add(page, icon, title); }

int TabView::addTab(QWidget *page, const QString &title) { return add(page, std::nullopt, title); }

int TabView::add(QWidget *page, std::optional<Iconoir> icon, const QString &title)
{
    auto *tab = new TabStripButton(icon, title, m_strip);
    tab->setObjectName(QStringLiteral("Tab_") + title);
    m_row->addWidget(tab, 0, Qt::AlignVCenter);
    // The tabs follow one another in the Tab chain, not each after its page's controls.
    if (!m_tabs.isEmpty())
        QWidget::setTabOrder(m_tabs.last(), tab);
    // Appended to both the list and the stack in one go, which keeps tab and page indexes equal.
    m_tabs.append(tab);
    m_pages->addWidget(page);
    connect(tab, &QAbstractButton::clicked, this, [this, tab] {
        // The index is looked up at the click, not captured when the tab is added.
        setCurrentIndex(int(m_tabs.indexOf(tab)));
    });
    connect(tab, &TabStripButton::stepRequested, this, [this, tab](int by) { step(tab, by); });
    // The first tab becomes current by itself, so currentChanged(0) is emitted before addTab
    // returns. This has to come after the page is in the stack.
    if (m_current < 0)
        setCurrentIndex(0);
    else
        tab->setChecked(false);
    return int(m_tabs.size()) - 1;
}

QString TabView::tabText(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index]->text() : QString();
}

TabStripButton *TabView::tabButton(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index] : nullptr;
}

QWidget *TabView::widget(int index) const { return m_pages->widget(index); }

int TabView::indexOf(QWidget *page) const { return page ? m_pages->indexOf(page) : -1; }

void TabView::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // A click on the chosen tab leaves it chosen.
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        // A checkable button has already toggled itself when clicked arrives, so the states are
        // set again even if the index is unchanged; hence the loop runs before the early return.
        m_tabs[i]->setChecked(i == index);
        m_tabs[i]->update();
    }
    if (index == m_current)
        return;
    // Index and page are both switched before the signal, so a slot that asks for currentWidget()
    // gets the new page.
    m_current = index;
    m_pages->setCurrentIndex(index);
    emit currentChanged(index);
}

void TabView::step(TabStripButton *from, int by)
{
    const int next = int(m_tabs.indexOf(from)) + by;
    // No wrapping: a step of -1 from tab 0 gives -1, and focus and choice stay where they are.
    if (next < 0 || next >= m_tabs.size())
        return;
    m_tabs[next]->setFocus(Qt::TabFocusReason);
    setCurrentIndex(next);
}

} // namespace quorvel::ui
