#include "App/ApplicationParts.h"

#include "Features/Feed/Views/FeedCardMakers.h"

#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/Controls/MenuFace.h"
#include "UI/ScrollBarStyle.h"

namespace quorvel {

void installApplicationParts()
{
    // Where the keyboard's focus is, drawn on every window of the application.
    ui::KeyboardFocusRing::install();
    // The standard widgets in Fusion, with the application's own thin scroll bars.
    ui::ScrollBarStyle::install();
    // Menus in the kit's face, as the views they open from.
    ui::installMenuFace();
}

void addFeedCards(FeedCardMakers &cards)
{
    // Every row of the feed is drawn by the feed's own cards today; a feature that draws a kind
    // of row its own way adds its maker here.
    (void)cards;
}

} // namespace quorvel
