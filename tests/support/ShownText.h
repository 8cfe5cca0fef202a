#pragma once

// The words a widget shows, as the person reads them: a label's rich text rendered to its
// plain words (so markup in a peer's text that a label renders reads as what it draws, not as
// its source), selectable pieces as they are laid out, overlines upper-cased, elided labels
// whole. Hidden widgets show nothing.

#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Selection/SelectableText.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvel::test {

QString shownTextOf(QWidget *w);

// Every text shown inside `root` (itself included), in the order of the widget tree.
QStringList shownTexts(QWidget *root);

QString shownWords(QWidget *root);

} // namespace quorvel::test
