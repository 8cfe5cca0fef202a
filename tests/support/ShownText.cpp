/*
 * Collects the words of a widget tree: shownTexts walks the root and its descendants, shownTextOf
 * reads each by its type, and shownWords joins the results with newlines.
 */
#include "ShownText.h"

#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Selection/SelectableText.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace quorvel::test {

QString shownTextOf(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // Under AutoText, QLabel itself decides with mightBeRichText, so the same test is used
        // here; a PlainText label keeps its tags as literal characters.
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich)
            return label->text();
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    if (auto *piece = qobject_cast<ui::SelectablePieceView *>(w))
        return piece->string();
    if (auto *overline = qobject_cast<ui::Overline *>(w))
        return overline->shownText();
    if (auto *elided = qobject_cast<ui::ElidedLabel *>(w))
        return elided->text();
    return {};
}

QStringList shownTexts(QWidget *root)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        // isVisibleTo disregards whether root is on screen, so a tree not yet shown still gives
        // its texts, while children of a hidden parent are dropped.
        if (w != root && !w->isVisibleTo(root))
            continue;
        const QString text = shownTextOf(w);
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

QString shownWords(QWidget *root) { return shownTexts(root).join(u'\n'); }

} // namespace quorvel::test
