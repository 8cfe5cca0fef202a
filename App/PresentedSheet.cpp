// Of the application it uses nothing itself: it hands it to the views it makes.

#include "App/PresentedSheet.h"

#include "UI/Controls/Sheet.h"

#include <QVBoxLayout>

namespace quorvel {

QDialog *presentSheet(QWidget *owner, Application *app, QPointer<QDialog> &slot, bool shown, const MakeView &make,
                      const SheetLook &look, std::function<void()> dismiss)
{
    if (!shown) {
        if (slot) {
            QDialog *d = slot;
            slot = nullptr;
            d->hide();
            d->deleteLater();
        }
        return nullptr;
    }
    if (slot && slot->isVisible())
        return slot;
    // A sheet dismissed and asked for again before this ran has closed: a new one comes up.
    if (slot) {
        QDialog *closed = slot;
        slot = nullptr;
        closed->deleteLater();
    }
    auto *d = new ui::Sheet(owner->window());
    d->setObjectName(look.dialogName);
    d->setProperty(kSheetClosesOnCloseKey, true);
    d->setWindowTitle(QStringLiteral("Quorvel"));
    auto *layout = new QVBoxLayout(d);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *content = make(app, d);
    if (!look.contentName.isEmpty())
        content->setObjectName(look.contentName);
    layout->addWidget(content);
    if (look.size) {
        // At least as tall as the content laid out at the sheet's width, so that the sheet's
        // own size never cuts what it shows.
        QSize size = *look.size;
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(size.width()) : content->sizeHint().height();
        size.setHeight(std::max(size.height(), needed));
        d->resize(size);
    }
    else
        layout->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(d, &QDialog::finished, owner, [dismiss = std::move(dismiss)] { dismiss(); });
    slot = d;
    d->present();
    return d;
}

} // namespace quorvel
