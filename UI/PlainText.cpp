#include "UI/PlainText.h"

#include "UI/Controls/AlertLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>

namespace quorvel::ui {

QString showingControls(const QString &text)
{
    const auto hidden = [](char16_t c) {
        return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return hidden(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (hidden(c.unicode()))
            shown += QStringLiteral("\u27E8U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + QStringLiteral("\u27E9");
        else
            shown += c;
    }
    return shown;
}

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
