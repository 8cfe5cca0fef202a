#pragma once

// The tray menu's session entries over every computer: per computer the sessions that need
// the person, are done, are working, and the idle ones folded away.

#include "Features/System/Model/DockCounts.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

namespace DockMenuModel {

struct Row {
    QString sessionId;
    QString title;
    std::optional<DockCounts::Kind> kind;
    QString detail;
    bool operator==(const Row &) const = default;
    // A menu item's text: the title, two spaces, the detail.
    QString text() const { return detail.isEmpty() ? title : title + QStringLiteral("  ") + detail; }
};

struct Entry {
    enum class Kind { computer, heading, session, more, note };
    Kind kind;
    QString title;            // computer, heading, more, note
    std::optional<Row> row;   // session
    std::vector<Row> rows;    // more
    bool operator==(const Entry &) const = default;
};

std::vector<Entry> items(const std::vector<DockComputer> &computers);
std::vector<Entry> items(const DockComputer &computer);
std::vector<Entry> section(const QString &title, const std::vector<Row> &rows, const QString &more);
QString summary(int working, int idle);
Row row(const Session &session, std::optional<DockCounts::Kind> kind, const std::optional<QString> &group);

} // namespace DockMenuModel

} // namespace quorvel
