#pragma once

// The composer's capsule that says the next prompt concerns the session's plan ("Plan" while
// the plan tab is in front, "Plan mode" while the text asks for planning). Its remove button
// shows only while the pointer is over the chip, so the chip keeps still while the person
// types; the border turns full gold under the pointer.

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace quorvel::views {

class PlanChip : public QWidget {
    Q_OBJECT
public:
    // A chip that is not removable has no button.
    PlanChip(const QString &title, bool removable, QWidget *parent = nullptr);

    QString title() const;
    bool isHovering() const { return m_hovering; }
    // The remove button; none unless removable. Hidden unless the pointer is over the chip.
    QAbstractButton *removeButton() const { return m_remove; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void setHovering(bool hovering);

    QLabel *m_title;
    QAbstractButton *m_remove = nullptr;
    bool m_hovering = false;
};

} // namespace quorvel::views
