// Anchor for the resource library; the resources themselves are attached by qt_add_resources.
