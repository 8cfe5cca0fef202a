// Of the application it uses nothing itself: it hands it to the views it makes.

#include "App/AppHosts.h"

#include "App/AppBrowserContext.h"
#include "App/AppChangesHost.h"
#include "App/AppCommentsContext.h"
#include "App/AppComposerHost.h"
#include "App/AppComputersContext.h"
#include "App/AppPlanHost.h"
#include "App/AppTerminalHost.h"
#include "App/AppToolboxContext.h"
#include "App/LauncherViews.h"

namespace quorvel {

AppHosts::AppHosts(Application *app)
    : comments(new AppCommentsContext(app, app)),
      browser(new AppBrowserContext(app)),
      terminal(new AppTerminalHost(app)),
      changes(new AppChangesHost(app)),
      plan(new AppPlanHost(app, comments)),
      composer(new AppComposerHost(app)),
      launcher(makeLauncherHost(app)),
      computerSheets(new AppComputersContext(app, app)),
      toolbox(new AppToolboxContext(app, changes, terminal, browser, plan, comments))
{
}

} // namespace quorvel
