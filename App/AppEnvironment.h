#pragma once

// Where the application's files and services are; the defaults are the real ones. Tests point
// the service's ports and the folder elsewhere.

#include "Connection/LocalDaemon.h"
#include "Features/Comments/Views/CommentTimes.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

// The folder chooser of the first-run projects step: a non-native dialog that picks several
// folders (App/OnboardingViews.cpp).
QStringList chooseFolders(QWidget *parent);

struct AppEnvironment {
    // How often the watch loops poll.
    static constexpr std::chrono::milliseconds kWatchPeriod {3000};

    LocalDaemon daemon;
    // The application's folder (pairing.json, computers.json, keymap.json, run.json).
    QString folder;
    // Read from the process environment when absent.
    std::optional<bool> underTest;
    std::chrono::milliseconds watchPeriod = kWatchPeriod;
    // A release feed to check whatever the build's stamp (tests); when absent, the feed the
    // build was made with, checked only by a build without a commit stamp.
    std::optional<QUrl> updateFeed;
    // The monotonic clock in milliseconds that a canvas's busy time runs on.
    std::function<qint64()> canvasClock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    };
    // The clock comments' ages are read against and how long a dismissed one's line stays.
    views::CommentTimes commentTimes;
    // The projects step's folder chooser; tests answer it without a dialog. A callback
    // because the owner sets it per application, as the clocks above.
    std::function<QStringList(QWidget *parent)> chooseFolders = &quorvel::chooseFolders;
    static AppEnvironment standard();
};

} // namespace quorvel
