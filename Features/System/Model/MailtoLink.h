#pragma once

// A mailto address from text the application did not write (an agent's reply, a program in a
// terminal, a page) may ask the mail program for more than a message: to attach files from
// this disk ("attach=", "attachment="), to add hidden recipients. Such a link keeps only its
// recipients, "subject" and "body".

#include <QUrl>

namespace quorvel {

// `url` with every query field but "subject" and "body" removed; a URL of another scheme
// is given back unchanged.
QUrl plainMailto(const QUrl &url);

} // namespace quorvel
