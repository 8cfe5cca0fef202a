#include "UI/PlainText.h"

#include "UI/Controls/AlertLook.h"

#include <QGuiApplication>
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

namespace {

// Where the box keeps the text that follows its heading, when the heading came from its title.
constexpr const char *kDetail = "quorvelAlertDetail";

void putInformativeText(QMessageBox *box, const QString &text)
{
    // Qt makes the label on the first non-empty text: made with a stand-in, it is plain before
    // the real text reaches it.
    if (!text.isEmpty()) {
        box->setInformativeText(QStringLiteral(" "));
        keepLabelsPlain(box);
    }
    box->setInformativeText(text);
}

} // namespace

QMessageBox *plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                             QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    keepLabelsPlain(box);
    // The window manager cuts a window's title, or draws none: a subject the title names leads
    // the box as its heading, and the text follows it. A title that only names the application
    // leaves the text as the heading.
    const bool subject = !title.isEmpty() && title != text && title != QLatin1String("Quorvel")
        && title != QGuiApplication::applicationDisplayName();
    if (subject) {
        box->setText(title);
        box->setProperty(kDetail, text);
        putInformativeText(box, text);
    } else {
        box->setText(text);
    }
    lookAsAlert(box);
    return box;
}

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    // Under a heading taken from the title, the box's own text stays first.
    const QString detail = box->property(kDetail).toString();
    putInformativeText(box, detail.isEmpty() ? text : text.isEmpty() ? detail : detail + QStringLiteral("\n\n") + text);
}

} // namespace quorvel::ui
