#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// One board of a canvas as listed.
struct CanvasBoard {
    QString file;     // file name with extension, no folder
    int width = 1280; // design size in CSS pixels
    int height = 800;
    double modified = 0; // content modification time, seconds since 1970; 0 when unknown

    bool operator==(const CanvasBoard &) const = default;
};

// The revision number of a board file name ("R3b · x.html" is 3), or nothing.
std::optional<int> boardRevision(const QString &file);

} // namespace quorvel
