// The rename alert of a group, shown as a window-modal dialog over the sidebar's window.

#include "Features/Sidebar/Views/SidebarView.h"

#include "UI/Controls/AlertLook.h"
#include "UI/Controls/SearchField.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// Keeps at most one dialog in step with the alert object, which holds the name and whether it is
// shown. Each groupChanged signal runs sync, which builds the dialog or takes it down. The buttons
// only report to the alert, so the dialog goes away once the alert is no longer shown and signals
// it.
GroupRenameDialog::GroupRenameDialog(GroupRenameAlert *alert, QWidget *host) : QObject(host), m_alert(alert), m_host(host)
{
    connect(alert, &GroupRenameAlert::groupChanged, this, &GroupRenameDialog::sync);
}

QDialog *GroupRenameDialog::dialog() const
{
    return m_dialog;
}

QLineEdit *GroupRenameDialog::field() const
{
    return m_dialog ? m_field : nullptr;
}

void GroupRenameDialog::accept()
{
    // The field's text is handed over once more, so that confirm() works with what is visible.
    if (m_field)
        m_alert->setName(m_field->text());
    m_alert->confirm();
}

void GroupRenameDialog::reject()
{
    m_alert->cancel();
}

void GroupRenameDialog::sync()
{
    if (!m_alert->isShown()) {
        if (m_dialog) {
            // The members are cleared first, so nothing reached from hide() sees the old dialog.
            // Deletion is deferred because sync may be running inside a signal of the dialog's own
            // buttons.
            QDialog *d = m_dialog;
            m_dialog = nullptr;
            m_field = nullptr;
            d->hide();
            d->deleteLater();
        }
        return;
    }
    // An open dialog is left as it is, so further signals do not disturb typing.
    if (m_dialog)
        return;
    auto *d = new QDialog(m_host->window());
    d->setObjectName(QStringLiteral("GroupRenameAlert"));
    d->setWindowTitle(GroupRenameAlert::title());
    d->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(d);
    auto *title = new QLabel(GroupRenameAlert::title(), d);
    title->setTextFormat(Qt::PlainText);
    QFont strong = title->font();
    strong.setBold(true);
    title->setFont(strong);
    layout->addWidget(title);
    auto *message = new QLabel(m_alert->message(), d);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    // The kit's rounded field, as the other fields of the application are.
    auto *field = new ui::TextField(GroupRenameAlert::fieldTitle(), GroupRenameAlert::fieldTitle(), d);
    field->setObjectName(QStringLiteral("GroupNameField"));
    m_field = field->edit();
    // Filled in before textChanged is connected, so the initial text is not reported back as an
    // edit.
    m_field->setText(m_alert->name());
    m_field->selectAll();
    connect(m_field, &QLineEdit::textChanged, m_alert, &GroupRenameAlert::setName);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(d);
    buttons->addButton(GroupRenameAlert::cancelTitle(), QDialogButtonBox::RejectRole);
    QPushButton *rename = buttons->addButton(GroupRenameAlert::renameTitle(), QDialogButtonBox::AcceptRole);
    rename->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GroupRenameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GroupRenameDialog::reject);
    // Closed any other way (the window's close button): dismissed.
    connect(d, &QDialog::finished, this, [this] {
        // After a confirm or cancel that already closed the alert, there is nothing left to
        // dismiss.
        if (m_alert->isShown())
            m_alert->dismiss();
    });
    ui::lookAsAlert(d);
    m_dialog = d;
    // open() returns at once, so the outcome arrives through the signals connected above.
    d->open();
}

} // namespace quorvel
