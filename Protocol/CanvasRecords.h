#pragma once

// The canvases a computer's service lists and serves from its own project folders.
// Every list in these records is strict: one entry that does not read fails the record.

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct CanvasInfo {
    QString canvas;
    QString name;
    int boards = 0;
    std::optional<QDateTime> modified;

    static CanvasInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CanvasInfo &) const = default;
};

// The canvases of one group: the answer to a "canvases" request.
struct CanvasesList {
    QString id;
    QString cwd;
    QString group;
    QString folder;
    std::vector<CanvasInfo> canvases;

    static CanvasesList decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CanvasesList &) const = default;
};

struct CanvasBoardInfo {
    QString file;
    QString name;
    std::optional<int> revision;
    std::optional<QString> letter;
    int width = 0;
    int height = 0;
    QDateTime modified;
    qint64 bytes = 0;

    static CanvasBoardInfo decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CanvasBoardInfo &) const = default;
};

// The boards of one canvas: the answer to "canvas" and "canvas.subscribe", and what the
// service sends again while the canvas is followed.
struct CanvasList {
    std::optional<QString> id;
    QString cwd;
    std::optional<QString> group;
    std::optional<QString> canvas;
    std::optional<QString> name;
    QString folder;
    std::vector<CanvasBoardInfo> boards;
    // Kept as the service sent them; nothing here reads them.
    std::optional<bool> missing;
    std::optional<bool> truncated;

    static CanvasList decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CanvasList &) const = default;
};

// One board's full text: the answer to a "canvas.board" request.
struct CanvasBoardFile {
    QString id;
    QString cwd;
    std::optional<QString> group;
    std::optional<QString> canvas;
    QString file;
    QString html;
    QDateTime modified;
    qint64 bytes = 0;

    static CanvasBoardFile decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CanvasBoardFile &) const = default;
};

} // namespace quorvel
