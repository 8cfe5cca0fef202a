#pragma once

// The kit's picker: a secondary capsule that shows the chosen entry's words beside a down
// chevron, and opens a menu of the entries under it on a click, Space or Return. Up and Down
// choose the entry before or after without opening the menu. A choice the person makes is
// announced by `activated`; one set from code is not.

#include "UI/Controls/CapsuleButton.h"

#include <QVariant>

#include <utility>
#include <vector>

class QMenu;

namespace quorvel::ui {

class MenuPicker : public CapsuleButton {
    Q_OBJECT
public:
    explicit MenuPicker(QWidget *parent = nullptr);

    void clear();
    void addItem(const QString &text, const QVariant &data);
    int count() const { return int(m_items.size()); }
    int findData(const QVariant &data) const;
    QString itemText(int index) const;
    QVariant itemData(int index) const;

    int currentIndex() const { return m_current; }
    // -1 shows no entry.
    void setCurrentIndex(int index);
    QVariant currentData() const { return itemData(m_current); }

    // The menu while it is open, else null.
    QMenu *openMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMenu();
    void choose(int index);

    std::vector<std::pair<QString, QVariant>> m_items;
    int m_current = -1;
    QMenu *m_menu = nullptr;
};

} // namespace quorvel::ui
