/*
 * Does nothing without a QApplication; otherwise loads the fonts before giving QMenu the body
 * face.
 */
#include "UI/Controls/MenuFace.h"

#include "UI/Typography.h"

#include <QApplication>

namespace quorvel::ui {

void installMenuFace()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    loadFonts();
    QApplication::setFont(Typography::body.font(), "QMenu");
}

} // namespace quorvel::ui
