#pragma once

// The gallery's "Conversations" section: for every sample conversation, what a session pane
// shows below its header (the feed, or the status card of a session without one) and the
// foot the pane would choose (prompt card, fallback card or nothing). Every action does
// nothing.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"

namespace quorvel {

class PaneHost;

class GalleryConversation : public QWidget {
    Q_OBJECT
public:
    GalleryConversation(const ComponentSamples::Conversation &conversation, PaneHost *host, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
};

// One section of ComponentSection form.
ComponentSection *makeGalleryConversations(const ComponentSamples &samples, PaneHost *host, QWidget *parent);

} // namespace quorvel
