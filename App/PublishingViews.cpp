// The makers of the published links sheet and the Sharing settings page.
// Of the application it uses: `presentation()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/AppViews.h"
#include "App/AppPublishingContext.h"
#include "Features/Publishing/Views/PublishedLinksSheet.h"
#include "Features/Publishing/Views/SharingSettingsView.h"

#include <QDialog>

namespace quorvel {

QWidget *makePublishedLinksSheet(Application *app, QWidget *parent)
{
    auto *context = new AppPublishingContext(app);
    QPointer<QWidget> sheetParent(parent);
    auto *sheet = new PublishedLinksSheet(context, parent);
    QObject::connect(sheet, &PublishedLinksSheet::done, app, [app, sheetParent] {
        // Done closes the sheet; the dialog's close clears the flag.
        if (auto *dialog = qobject_cast<QDialog *>(sheetParent.get()))
            dialog->accept();
        else
            app->presentation().setShowingPublishedLinks(false);
    });
    context->setParent(sheet);
    if (parent)
        parent->setMinimumWidth(720);
    return sheet;
}

QWidget *makeSharingSettings(Application *app, QWidget *parent)
{
    auto *context = new AppPublishingContext(app);
    auto *view = new SharingSettingsView(context, parent);
    context->setParent(view);
    return view;
}

} // namespace quorvel
