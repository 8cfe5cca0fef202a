/*
 * Keeps pairs of text and data with one current index, and paints the current entry in a capsule
 * beside a chevron. Menu picks and arrow keys go through choose(), which emits activated only when
 * the index changes, while setCurrentIndex() alone emits no such signal. The menu is built afresh
 * from the entries at each opening, and m_menu stays set until that menu is destroyed, which
 * blocks a second one.
 */
#include "UI/Controls/MenuPicker.h"

#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

namespace {

constexpr qreal chevronSide = 10;
constexpr qreal chevronGap = 6;

} // namespace

MenuPicker::MenuPicker(QWidget *parent) : CapsuleButton(QString(), {CapsuleButtonStyle::Kind::secondary}, parent)
{
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &MenuPicker::showMenu);
}

void MenuPicker::clear()
{
    m_items.clear();
    setCurrentIndex(-1);
}

void MenuPicker::addItem(const QString &text, const QVariant &data)
{
    m_items.emplace_back(text, data);
    // While nothing is current, adding an entry makes entry 0 current without activated; this also
    // holds after setCurrentIndex(-1) on a filled list.
    if (m_current < 0)
        setCurrentIndex(0);
    updateGeometry();
}

int MenuPicker::findData(const QVariant &data) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].second == data)
            return int(i);
    return -1;
}

QString MenuPicker::itemText(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].first : QString();
}

QVariant MenuPicker::itemData(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].second : QVariant();
}

void MenuPicker::setCurrentIndex(int index)
{
    // With three entries, 3 or -2 becomes -1, for which itemText() returns an empty label and
    // description.
    m_current = index >= 0 && index < count() ? index : -1;
    setText(itemText(m_current));
    // The name says what is picked; the chosen entry is what a screen reader reads on.
    setAccessibleDescription(itemText(m_current));
    updateGeometry();
    update();
}

void MenuPicker::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    // Compared before setCurrentIndex() overwrites m_current, or no change would ever be seen.
    const bool changed = index != m_current;
    setCurrentIndex(index);
    if (changed)
        emit activated(index);
}

void MenuPicker::showMenu()
{
    if (m_items.empty() || m_menu)
        return;
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    auto *group = new QActionGroup(m_menu);
    for (int i = 0; i < count(); ++i) {
        QAction *a = m_menu->addAction(itemText(i));
        a->setCheckable(true);
        a->setChecked(i == m_current);
        group->addAction(a);
        // The action holds an index, not the entry, so choose() checks the range again in case the
        // list shrank while the menu was open.
        connect(a, &QAction::triggered, this, [this, i] { choose(i); });
    }
    if (m_current >= 0)
        m_menu->setActiveAction(m_menu->actions().at(m_current));
    connect(m_menu, &QObject::destroyed, this, [this] { m_menu = nullptr; });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        // Deletion waits for the event loop, so an action triggered as the menu hides can still
        // reach choose().
        if (m_menu)
            m_menu->deleteLater();
    });
    m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

QSize MenuPicker::sizeHint() const
{
    // As wide as its longest entry, so that a choice never moves what stands beside it.
    const QFontMetricsF metrics(CapsuleButtonStyle::labelFont());
    qreal widest = 0;
    for (const auto &[text, data] : m_items)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    const QSizeF size = CapsuleButtonStyle::sizeFor(QSizeF(widest + chevronGap + chevronSide, metrics.height()));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void MenuPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF bounds(rect());
    const CapsuleButtonStyle style = buttonStyle();
    style.paint(p, bounds, QString(), isDown(), isEnabled());
    const QColor ink = style.colors(isEnabled()).text;
    // Beyond the side inset, 16 points (gap 6 plus chevron 10) stay free on the right, the same
    // room sizeHint() adds.
    const QRectF words = bounds.adjusted(CapsuleButtonStyle::sideInset, 0, -(CapsuleButtonStyle::sideInset + chevronGap + chevronSide), 0);
    p.setPen(ink);
    p.setFont(CapsuleButtonStyle::labelFont());
    p.drawText(words, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, words.width()));
    const QRectF chevron(words.right() + chevronGap, bounds.center().y() - chevronSide / 2, chevronSide, chevronSide);
    icons::paint(p, Iconoir::navArrowDown, chevron, ink, 2.0);
    if (showsKeyboardFocus())
        CapsuleButtonStyle::paintFocusRing(p, bounds);
}

void MenuPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // With three entries, Down on index 2 gives 3, clamped back to 2, so activated is not
        // emitted; from -1 either key lands on 0.
        choose(std::clamp(m_current + (event->key() == Qt::Key_Up ? -1 : 1), 0, count() - 1));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showMenu();
        return;
    }
    CapsuleButton::keyPressEvent(event);
}

} // namespace quorvel::ui
