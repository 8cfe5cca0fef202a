#include "UI/PlainText.h"

#include "UI/Controls/AlertLook.h"

#include <QLabel>
#include <QTextDocument>

namespace quorvel::ui {

QString plainTip(const QString &text)
{
    // A tip Qt would not take for markup is shown as it is: it stays as it was.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {

void keepLabelsPlain(QMessageBox *box)
{
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace

QMessageBox *plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                             QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    keepLabelsPlain(box);
    box->setText(text);
    lookAsAlert(box);
    return box;
}

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    // Qt makes the label on the first non-empty text: made with a stand-in, it is plain before
    // the real text reaches it.
    if (!text.isEmpty()) {
        box->setInformativeText(QStringLiteral(" "));
        keepLabelsPlain(box);
    }
    box->setInformativeText(text);
}

} // namespace quorvel::ui
