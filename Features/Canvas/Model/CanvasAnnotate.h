#pragma once

// What the person annotates on a canvas, as the canvas page reports it: the tool and ink in
// use, the marks on boards and the page elements they point at. Marks are read from the
// page's JSON only; the application never writes them.

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel::CanvasAnnotate {

enum class Tool { hand, pen, note, comment };
enum class Ink { red, yellow, blue, green };

inline constexpr Tool allTools[] = {Tool::hand, Tool::pen, Tool::note, Tool::comment};
inline constexpr Ink allInks[] = {Ink::red, Ink::yellow, Ink::blue, Ink::green};

QString rawValue(Tool tool);
QString rawValue(Ink ink);
std::optional<Tool> toolNamed(const QString &raw);
std::optional<Ink> inkNamed(const QString &raw);

struct Element {
    QString tag;
    QString selector;
    int width = 0;
    int height = 0;
    QString text;
    std::vector<QString> attributes;
    QString classes;
    bool operator==(const Element &) const = default;

    // Needs a string "tag"; every other member falls back to its default.
    static std::optional<Element> fromJson(const QJsonValue &json);
};

struct Mark {
    enum class Kind { ink, note, comment };

    QString id;
    Kind kind = Kind::ink;
    QString file;
    QString board;
    Ink color = Ink::red;
    QString text;
    int number = 0;
    int x = 0;
    int y = 0;
    std::optional<Element> element;
    bool operator==(const Mark &) const = default;

    // Needs string "id", "kind" (ink, note or comment) and "file"; nothing otherwise.
    static std::optional<Mark> fromJson(const QJsonValue &json);
};

// An array of objects gives the marks that read, in order; anything else gives none.
std::vector<Mark> marksFrom(const QJsonValue &json);

} // namespace quorvel::CanvasAnnotate
