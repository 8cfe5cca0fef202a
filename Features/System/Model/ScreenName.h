#pragma once

// A short English text of what the main window shows (main screen, the tool in front, the
// sheet over it), for diagnostics only: the hang watch records it with a freeze and the
// problem report names it.

#include <QString>

#include <optional>

namespace quorvel {

struct ScreenName {
    struct Base {
        enum class Kind { panes, recovery, firstRun, setup, gallery, commandCenter, conversation, start };
        Kind kind = Kind::start;
        int count = 0;         // panes only
        bool terminal = false; // panes only
        bool operator==(const Base &) const = default;
        static Base panes(int count, bool terminal) { return {Kind::panes, count, terminal}; }
        QString text() const;
    };
    enum class Over { search, newSession, pairPhone, commandCenterSettings, report };

    Base base;
    std::optional<QString> tool;
    bool toolFullScreen = false;
    std::optional<Over> over;

    bool operator==(const ScreenName &) const = default;

    static QString rawValue(Over over);
    static std::optional<Over> overOf(const QString &raw);
    // "Recovery screen", "First run" and "Setup" stand alone; otherwise the base, then
    // " · <tool> in the toolbox" (", full screen"), then " · over it, <sheet>".
    QString description() const;
};

} // namespace quorvel
