#include "UI/Controls/FileDialogLook.h"

#include "UI/Typography.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace quorvel::ui {

void lookAsFileDialog(QFileDialog *dialog)
{
    if (!dialog)
        return;
    dialog->setFont(Typography::body.font());
    // Qt's own dialog names its detail view "treeView"; a desktop's dialog has none.
    for (QTreeView *view : dialog->findChildren<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace quorvel::ui
