#pragma once

// The sheet that says what a settings reset puts back and what it keeps, and asks for the
// reset: "Reset and Reopen" stores the request and reopens the application, which resets
// at its next start.

#include <QStringList>
#include <QWidget>

#include <functional>

namespace quorvel {

namespace ui {
class CapsuleButton;
}

class ResetSheet : public QWidget {
    Q_OBJECT

public:
    static QStringList defaultItems();
    static QStringList stayItems();

    // `resetAndReopen` stores the request, starts the relauncher and quits.
    ResetSheet(std::function<void()> dismiss, std::function<void()> resetAndReopen, QWidget *parent = nullptr);

    ui::CapsuleButton *cancelButton() const { return m_cancel; }
    ui::CapsuleButton *resetButton() const { return m_reset; }

private:
    QWidget *column(const QString &title, const QColor &tint, const QStringList &items);

    ui::CapsuleButton *m_cancel;
    ui::CapsuleButton *m_reset;
};

} // namespace quorvel
