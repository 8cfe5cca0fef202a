#pragma once

// A gold split button of the toolbox: a lead part that runs an action and a narrow menu part,
// behind a thin divider, that opens a menu of further choices. The caller fills the menu each
// time it opens. `enabled` switches both parts off (and dims the whole control once);
// `leadEnabled` switches off the lead part alone, whose label then dims while the menu part
// stays usable.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QMenu;

namespace quorvel {

// The two prototype entries of the canvas and plan build menus: shown, never enabled.
void addPrototypeMenuItems(QMenu *menu);

class ToolComboButton : public QWidget {
    Q_OBJECT
public:
    using Items = std::function<void(QMenu *)>;

    ToolComboButton(QString title, QString help, bool leadEnabled, bool enabled, QString menuLabel,
                    std::function<void()> action, Items items, QWidget *parent = nullptr);

    bool isLeadEnabled() const { return m_leadEnabled; }
    void setLeadEnabled(bool on);
    bool isControlEnabled() const { return m_enabled; }
    void setControlEnabled(bool on);

    QAbstractButton *leadPart() const { return m_lead; }
    QAbstractButton *menuPart() const { return m_menu; }
    // The opacity the whole control is drawn at, and the one of the lead label inside it.
    qreal controlOpacity() const { return m_enabled ? 1.0 : 0.38; }
    qreal leadLabelOpacity() const { return !m_leadEnabled && m_enabled ? 0.38 : 1.0; }
    // The menu the menu part opened last (open while it shows).
    QMenu *lastMenu() const { return m_lastMenu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int partHeight = 28;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    class Part;
    void openMenu();
    void refresh();

    QString m_title;
    bool m_leadEnabled;
    bool m_enabled;
    // A callback because the control is generic: each instance is given its lead action, as
    // its menu's items.
    std::function<void()> m_action;
    Items m_items;
    QAbstractButton *m_lead;
    QAbstractButton *m_menu;
    QMenu *m_lastMenu = nullptr;
};

} // namespace quorvel
