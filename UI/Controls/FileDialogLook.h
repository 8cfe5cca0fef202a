#pragma once

// The kit's look for the application's own file dialog (Qt's, where the desktop offers none of
// its own): the kit's text face, and a detail view whose size, kind and date columns are as
// wide as what they hold, the name taking the rest, so that none of them is cut.

class QFileDialog;

namespace quorvel::ui {

void lookAsFileDialog(QFileDialog *dialog);

} // namespace quorvel::ui
