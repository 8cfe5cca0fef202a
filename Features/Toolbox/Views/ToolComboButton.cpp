/*
 * Runs an action from a wide lead part and opens a menu from a narrow part beside it. The two
 * parts are child buttons over a shape painted by the control, which Qt draws before its children.
 * Two flags, one for the whole control and one for the lead, decide what can be clicked, and
 * refresh() passes them on to the parts. The size, the layout and the divider all work from the
 * parts' own size hints and have to stay in step.
 */
#include "Features/Toolbox/Views/ToolComboButton.h"

#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

// Both entries are disabled and have no handler, so they can be seen but not chosen.
void addPrototypeMenuItems(QMenu *menu)
{
    menu->addAction(QStringLiteral("Prototype (Coming Soon)"))->setEnabled(false);
    menu->addAction(QStringLiteral("Prototype in a New Session (Coming Soon)"))->setEnabled(false);
}

using namespace ui;

namespace {
constexpr int kLeadPadding = 12;
constexpr int kMenuPadding = 6;
constexpr int kDivider = 1;
constexpr qreal kIconSide = 10 * 4.0 / 3.0;
} // namespace

// One part of the control: draws its label only; the control paints the gold behind both.
class ToolComboButton::Part : public QAbstractButton {
public:
    Part(ToolComboButton *owner, bool lead) : QAbstractButton(owner), m_owner(owner), m_isLead(lead)
    {
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        // Rounded up so that the title is not cut: a text 50.2 wide takes 51, and the padding
        // makes it 75.
        if (m_isLead)
            return {int(std::ceil(QFontMetricsF(Typography::captionStrong.font()).horizontalAdvance(m_owner->m_title))) + 2 * kLeadPadding,
                    ToolComboButton::partHeight};
        // The icon side of about 13.3 rounds up to 14, and the padding makes it 26.
        return {int(std::ceil(kIconSide)) + 2 * kMenuPadding, ToolComboButton::partHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A child widget paints with its own painter, so the control's opacity has to be applied
        // again here. For the lead the two factors multiply: 0.5 and 0.5 would give 0.25.
        p.setOpacity(m_owner->controlOpacity() * (m_isLead ? m_owner->leadLabelOpacity() : 1.0));
        const QColor ink = Palette::nearBlack.color();
        if (m_isLead) {
            p.setFont(Typography::captionStrong.font());
            p.setPen(ink);
            p.drawText(rect(), Qt::AlignCenter, m_owner->m_title);
        } else {
            const QRectF r((width() - kIconSide) / 2, (height() - kIconSide) / 2, kIconSide, kIconSide);
            icons::paint(p, Iconoir::navArrowDown, r, ink, icons::strokeWidthForWeight(QFont::DemiBold));
        }
    }

private:
    ToolComboButton *m_owner;
    bool m_isLead;
};

ToolComboButton::ToolComboButton(QString title, QString help, bool leadEnabled, bool enabled, QString menuLabel,
                                 std::function<void()> action, Items items, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_leadEnabled(leadEnabled), m_enabled(enabled),
      m_action(std::move(action)), m_items(std::move(items))
{
    setObjectName(QStringLiteral("ToolComboButton"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_lead = new Part(this, true);
    m_lead->setObjectName(QStringLiteral("ToolComboLead"));
    m_lead->setToolTip(ui::plainTip(help));
    m_lead->setAccessibleName(m_title);
    m_menu = new Part(this, false);
    m_menu->setObjectName(QStringLiteral("ToolComboMenu"));
    m_menu->setAccessibleName(menuLabel);
    connect(m_lead, &QAbstractButton::clicked, this, [this] {
        // An empty action is allowed and makes the click do nothing.
        if (m_enabled && m_leadEnabled && m_action)
            m_action();
    });
    connect(m_menu, &QAbstractButton::clicked, this, [this] { openMenu(); });
    // Needed once the parts exist, as they start out enabled whatever flags were passed in.
    refresh();
}

void ToolComboButton::setLeadEnabled(bool on)
{
    if (on == m_leadEnabled)
        return;
    m_leadEnabled = on;
    refresh();
}

void ToolComboButton::setControlEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    refresh();
}

void ToolComboButton::refresh()
{
    // The lead needs both flags but the menu only the control's, so with the lead turned off the
    // menu can still be opened.
    m_lead->setEnabled(m_enabled && m_leadEnabled);
    m_menu->setEnabled(m_enabled);
    // The control and each part paint separately, so all three are asked to repaint.
    update();
    m_lead->update();
    m_menu->update();
}

void ToolComboButton::openMenu()
{
    if (!m_enabled)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before it pops up, so that its size and position take the entries into account. The
    // entries are asked for anew at each opening.
    if (m_items)
        m_items(menu);
    m_lastMenu = menu;
    // Hangs from the bottom left corner of the narrow part, not of the whole control.
    menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
}

QSize ToolComboButton::sizeHint() const
{
    // With a lead of 75 and a menu part of 26, the width is 75 + 1 + 26 = 102.
    return {m_lead->sizeHint().width() + kDivider + m_menu->sizeHint().width(), partHeight};
}

void ToolComboButton::resizeEvent(QResizeEvent *)
{
    const int lead = m_lead->sizeHint().width();
    m_lead->setGeometry(0, 0, lead, partHeight);
    // Starts one pixel after the lead ends. Neither part covers that gap, which is where the
    // control's divider shows.
    m_menu->setGeometry(lead + kDivider, 0, m_menu->sizeHint().width(), partHeight);
}

void ToolComboButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(controlOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, Palette::gold.color());
    // Uses the lead's hinted width, as resizeEvent() does; another measure would put the line
    // underneath a part.
    p.fillRect(QRectF(m_lead->sizeHint().width(), (height() - partHeight) / 2.0, kDivider, partHeight),
               Palette::nearBlack.opacity(0.3));
}

} // namespace quorvel
