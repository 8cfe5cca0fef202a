#pragma once

// Tabs drawn in the kit's look: a strip of tabs in a sunken pill-shaped well (the look of the
// segmented switch), the chosen tab raised on a glass capsule, each with its icon and title,
// over a stack of pages of which the chosen tab's one shows. From the keyboard each tab is a
// Tab stop; Space chooses the focused tab and the arrow keys choose the one beside it.

#include "UI/Icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QStackedWidget;

namespace quorvel::ui {

class TabStripButton : public QAbstractButton {
    Q_OBJECT
public:
    TabStripButton(std::optional<Iconoir> icon, const QString &title, QWidget *parent = nullptr);

    bool isSelected() const { return isChecked(); }

    static constexpr qreal tabHeight = 28;
    static constexpr qreal inset = 10;
    static constexpr qreal iconSide = 16;
    static constexpr qreal iconGap = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // An arrow key asks for the tab `step` places from this one.
    void stepRequested(int step);

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<Iconoir> m_icon;
};

class TabView : public QWidget {
    Q_OBJECT
public:
    explicit TabView(const QString &title, QWidget *parent = nullptr);

    int addTab(QWidget *page, Iconoir icon, const QString &title);
    int addTab(QWidget *page, const QString &title);

    int count() const { return int(m_tabs.size()); }
    QString tabText(int index) const;
    TabStripButton *tabButton(int index) const;
    QWidget *widget(int index) const;
    int indexOf(QWidget *page) const;
    int currentIndex() const { return m_current; }
    QWidget *currentWidget() const { return widget(m_current); }
    void setCurrentIndex(int index);
    // The strip itself (the well the tabs sit in).
    QWidget *strip() const { return m_strip; }

    static constexpr qreal wellInset = 2;
    static constexpr qreal spacing = 2;

signals:
    void currentChanged(int index);

private:
    int add(QWidget *page, std::optional<Iconoir> icon, const QString &title);
    void step(TabStripButton *from, int by);

    QWidget *m_strip;
    QHBoxLayout *m_row;
    QStackedWidget *m_pages;
    QList<TabStripButton *> m_tabs;
    int m_current = -1;
};

} // namespace quorvel::ui
