#pragma once

// The application's alerts (message boxes, small dialogs that ask one thing) in the kit's look
// rather than the desktop's: no warning picture, no pictures on their buttons, and the buttons
// drawn as the kit's capsules (the default one in gold, a destructive one's words in red), in
// the appearance of the moment.

class QDialog;

namespace quorvel::ui {

void lookAsAlert(QDialog *dialog);

} // namespace quorvel::ui
