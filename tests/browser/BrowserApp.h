#pragma once

// The application's link to a stand-in on this computer, with the agent browser wired, and
// session "a" selected once the link holds it.

#include "LinkClients/FeatureClients.h"
#include "App/Application.h"
#include "App/Links.h"
#include "App/Selection.h"
#include "App/BrowserController.h"
#include "tests/link/LinkPeers.h"

#include <QTest>

namespace quorvel::test {

inline bool linkWithBrowser(Application &app, LinkService &service)
{
    auto *l = makeLink(service.record());
    l->setConnectionTimings(fastTimings());
    app.browser()->wireAgentBrowser(l);
    app.links().setLocalLink(l);
    l->connect();
    if (!waitConnected(*l) || !QTest::qWaitFor([l] { return l->session("a").has_value(); }, 5000))
        return false;
    app.selection().setSelection(QStringLiteral("a"));
    return true;
}

} // namespace quorvel::test
