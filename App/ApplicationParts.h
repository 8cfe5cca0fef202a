#pragma once

// What the application puts in place once it is assembled. `installApplicationParts` comes
// before the application state: the keyboard's focus ring, the widgets' style with the
// application's own scroll bars and the menus' face, on every window. `addFeedCards` is where a
// feature registers the card it draws for a kind of the feed's rows, one line each
// (`cards.add(kind, maker)`); the root fills its registry with it as it is made. main() and the
// tests' running application go through the same functions, so a test runs the application as
// a person does.

namespace quorvel {

class FeedCardMakers;

// Sets every part; again is harmless. It comes before the application state.
void installApplicationParts();

// The feed cards the application's features bring.
void addFeedCards(FeedCardMakers &cards);

} // namespace quorvel
