#pragma once

// A one-shot waiter for the watch loops that have nothing to do while their computers stay
// connected: it finishes at the first change of any of the links' connections, when one of the
// links goes, or when the set of links changes; so a loop waits for that instead of
// waking every few seconds to find all as it was.

#include "App/Links.h"
#include "Link/MacLink.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <vector>

namespace quorvel {

inline QFuture<void> connectionChange(Links &all, const std::vector<MacLink *> &links)
{
    struct Wait {
        QPromise<void> promise;
        std::vector<QMetaObject::Connection> connections;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    wait->promise.start();
    const auto finish = [weak = std::weak_ptr<Wait>(wait)] {
        const auto w = weak.lock();
        if (!w || w->done)
            return;
        w->done = true;
        // The connections hold the wait: letting them go frees it once this call is over.
        const auto held = w;
        for (const auto &c : w->connections)
            QObject::disconnect(c);
        w->promise.finish();
    };
    const auto hold = [wait, finish] { finish(); };
    for (MacLink *link : links) {
        wait->connections.push_back(QObject::connect(link, &MacLink::connectionStateChanged, hold));
        wait->connections.push_back(QObject::connect(link, &QObject::destroyed, hold));
    }
    wait->connections.push_back(QObject::connect(&all, &Links::localLinkChanged, hold));
    wait->connections.push_back(QObject::connect(&all, &Links::remoteLinksChanged, hold));
    wait->connections.push_back(QObject::connect(&all, &QObject::destroyed, hold));
    return wait->promise.future();
}

} // namespace quorvel
