#include "UI/PlainText.h"

#include "UI/Controls/AlertLook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>

namespace quorvel::ui {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // LF
    case 0x000B: // VT
    case 0x000C: // FF
    case 0x000D: // CR
    case 0x0085: // NEL
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

qsizetype lineBreakAt(QStringView text, qsizetype at)
{
    if (at < 0 || at >= text.size() || !isLineBreak(text[at]))
        return 0;
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

qsizetype nextLineBreak(QStringView text, qsizetype from)
{
    const QChar *data = text.data();
    for (qsizetype i = std::max<qsizetype>(0, from); i < text.size(); ++i) {
        const char16_t c = data[i].unicode();
        // Most characters are above the controls and below the separators: one test for them.
        if ((c > 0x000D && c < 0x0085) || (c > 0x0085 && c < 0x2028) || c > 0x2029)
            continue;
        if (isLineBreak(data[i]))
            return i;
    }
    return -1;
}

qsizetype lineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype lines = 1;
    qsizetype at = nextLineBreak(text, 0);
    while (at >= 0) {
        const qsizetype after = at + lineBreakAt(text, at);
        if (after >= text.size())
            break;
        ++lines;
        at = nextLineBreak(text, after);
    }
    return lines;
}

QString withLineFeeds(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = nextLineBreak(text, 0); at >= 0; at = nextLineBreak(text, from)) {
        out += text.mid(from, at - from);
        out += u'\n';
        from = at + lineBreakAt(text, at);
    }
    out += text.mid(from);
    return out;
}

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

QString wrappedPlainTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Rich text is what a tip wraps; the escaped words keep their spaces and line breaks.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + withLineFeeds(text).toHtmlEscaped() + QStringLiteral("</p>");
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
