#pragma once

// What design mode draws over a canvas: the chosen tool and colour and the marks made.

#include <QPointF>
#include <QString>

#include <vector>

namespace quorvel::CanvasAnnotate {

enum class Ink { red, yellow, blue, green };

enum class Tool { pen };

struct Mark {
    Tool tool = Tool::pen;
    Ink ink = Ink::red;
    std::vector<QPointF> points;
    bool operator==(const Mark &) const = default;
};

} // namespace quorvel::CanvasAnnotate
