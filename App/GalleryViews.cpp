// The component gallery's page in the sessions area.

#include "App/AppState.h"
#include "App/LaterViews.h"
#include "Features/Gallery/Views/ComponentGallery.h"

namespace quorvel {

void registerGalleryViews()
{
    LaterViews::componentGallery = [](AppState *, QWidget *parent) -> QWidget * { return new ComponentGallery(parent); };
}

} // namespace quorvel
