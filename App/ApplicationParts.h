#pragma once

// What the application installs before its state is made: the keyboard's focus ring, and any
// feed card a feature brings (`FeedCardMakers`, one line each). main() and the tests'
// running application install it through the same function, so a test runs the application as
// a person does.

namespace quorvel {

// Sets every part; again is harmless. It comes before the application state.
void installApplicationParts();

} // namespace quorvel
