#include "UI/Controls/AlertLook.h"

#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace quorvel::ui {

namespace {

bool isDestructive(QDialog *dialog, QAbstractButton *button)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->buttonRole(button) == QMessageBox::DestructiveRole)
        return true;
    for (auto *row : dialog->findChildren<QDialogButtonBox *>())
        if (row->buttonRole(button) == QDialogButtonBox::DestructiveRole)
            return true;
    return false;
}

// The dialog's sheet, its colours given by the kit now and at every switch.
void styleAsAlert(QDialog *dialog)
{
    namespace P = Palette;
    ui::setThemedStyleSheet(dialog, QStringLiteral("QPushButton { min-height: 28px; min-width: 64px; padding: 0 16px; border-radius: 14px; border: 1px solid %1;"
                          " background: %2; color: %3; font-weight: 600; }"
                          " QPushButton:pressed { background: %4; }"
                          " QPushButton:default { background: %5; border-color: %5; color: %6; }"
                          " QPushButton[destructive=\"true\"] { color: %7; }"
                          // The default's gold would take red words at 3:1: a destructive default is red, its words dark.
                          " QPushButton:default[destructive=\"true\"] { background: %9; border-color: %9; color: %6; }"
                          " QPushButton:disabled { color: %8; }"),
                            {P::lineBold, P::raised, P::ink, P::line, P::gold, P::nearBlack, P::redText, P::inkDisabled, P::red});
}

// Applies the look whenever the dialog shows (its buttons may have come after it was made) and
// at every switch of appearance.
class AlertLooks final : public QObject {
public:
    explicit AlertLooks(QDialog *dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("AlertLooks"));
        dialog->installEventFilter(this);
        styleAsAlert(dialog);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && (event->type() == QEvent::Show || event->type() == QEvent::ChildAdded))
            apply();
        return false;
    }

    void apply()
    {
        if (auto *box = qobject_cast<QMessageBox *>(m_dialog)) {
            if (box->icon() != QMessageBox::NoIcon)
                box->setIcon(QMessageBox::NoIcon);
            // With words under it, the box's text is its heading.
            if (auto *heading = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                const QFont font = box->informativeText().isEmpty() ? box->font() : Typography::bodyStrong.font();
                if (heading->font() != font)
                    heading->setFont(font);
            }
        }
        for (QPushButton *button : m_dialog->findChildren<QPushButton *>()) {
            if (!button->icon().isNull())
                button->setIcon(QIcon());
            const bool destructive = isDestructive(m_dialog, button);
            if (button->property("destructive").toBool() != destructive) {
                button->setProperty("destructive", destructive);
                button->style()->unpolish(button);
                button->style()->polish(button);
            }
        }
    }

private:
    QDialog *m_dialog;
};

} // namespace

void lookAsAlert(QDialog *dialog)
{
    // By name: the keeper is no class of its own to Qt's casts.
    if (!dialog || dialog->findChild<QObject *>(QStringLiteral("AlertLooks"), Qt::FindDirectChildrenOnly))
        return;
    new AlertLooks(dialog);
}

} // namespace quorvel::ui
