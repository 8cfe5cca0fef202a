/*
 * Gives each message its own small struct and gathers them in a `std::variant` called `value`, so
 * the application works with typed fields and not with JSON. A command is filled in and turned
 * into a `PluginMessage` by `message()`; an arriving `PluginMessage` goes through `from()`, and
 * the result is queried with `as<T>()`. Bubbles are made from comment threads and travel inside
 * the `Comments` command. Equality is defaulted throughout, so values compare field by field.
 */
#pragma once

// The catalogue of the canvas page's messages: the commands the application sends
// (`CanvasCommand`), the events the page sends (`CanvasEvent`) and the comment bubbles drawn
// on boards. A command always gives its message; a page message that breaks its rules gives
// no event and is ignored.

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Canvas/Model/PluginMessage.h"
#include "Protocol/CommentRecords.h"

#include <QPointF>
#include <QRectF>

#include <variant>
#include <vector>

namespace quorvel {

struct CommentBubble {
    QString id;
    QString file;
    double x = 0;
    double y = 0;
    QString initials;
    // Number of comments in the thread, the opening one included.
    int count = 0;
    bool unread = false;
    bool active = false;
    QString title;
    bool operator==(const CommentBubble &) const = default;

    JSONValue json() const;
    // Open threads anchored on a board and holding a comment, in order.
    static std::vector<CommentBubble> bubbles(const std::vector<CommentThread> &threads, const std::optional<QString> &active);
};

struct CanvasCommand {
    struct Theme { bool dark = false; bool operator==(const Theme &) const = default; };
    struct Host { bool annotate = false; bool operator==(const Host &) const = default; };
    struct Render {
        QString base;
        std::vector<CanvasBoard> boards;
        // Left unset, it reaches the page as null, not as a missing key or 0.
        std::optional<double> zoom;
        bool operator==(const Render &) const = default;
    };
    struct SetZoom { std::optional<double> zoom; bool operator==(const SetZoom &) const = default; };
    // The rectangles may have negative sizes; they are normalised when the message is built.
    struct Cover { std::vector<QRectF> rects; bool operator==(const Cover &) const = default; };
    struct SetTool {
        // Unset means that no tool is chosen, which the page receives as null.
        std::optional<CanvasAnnotate::Tool> tool;
        CanvasAnnotate::Ink ink = CanvasAnnotate::Ink::red;
        bool operator==(const SetTool &) const = default;
    };
    struct AddNote { CanvasAnnotate::Ink ink = CanvasAnnotate::Ink::red; bool operator==(const AddNote &) const = default; };
    struct Remove { QString id; bool operator==(const Remove &) const = default; };
    struct MarkSent { std::vector<QString> ids; bool operator==(const MarkSent &) const = default; };
    struct Frame { QString request; QString file; bool operator==(const Frame &) const = default; };
    struct Comments {
        std::vector<CommentBubble> threads;
        bool shown = false;
        bool operator==(const Comments &) const = default;
    };
    struct RevealComment { QString id; bool operator==(const RevealComment &) const = default; };
    struct Undo { bool operator==(const Undo &) const = default; };
    struct Clear { bool operator==(const Clear &) const = default; };
    struct Restore { bool operator==(const Restore &) const = default; };

    // A default-constructed command holds the first alternative, a light `Theme`. Changing the
    // order here changes that default.
    std::variant<Theme, Host, Render, SetZoom, Cover, SetTool, AddNote, Remove, MarkSent, Frame, Comments,
                 RevealComment, Undo, Clear, Restore>
        value;
    bool operator==(const CanvasCommand &) const = default;

    PluginMessage message() const;
};

struct CanvasEvent {
    struct Ready { QString plugin; QString version; bool operator==(const Ready &) const = default; };
    struct Shown { double zoom = 0; bool operator==(const Shown &) const = default; };
    struct Zoomed { double zoom = 0; bool operator==(const Zoomed &) const = default; };
    struct Fitted { double zoom = 0; bool operator==(const Fitted &) const = default; };
    struct Marks { std::vector<CanvasAnnotate::Mark> marks; bool operator==(const Marks &) const = default; };
    struct ToolChosen { CanvasAnnotate::Tool tool = CanvasAnnotate::Tool::hand; bool operator==(const ToolChosen &) const = default; };
    struct Framed {
        QString request;
        // Unset when the page's answer had no rectangle with all four numbers.
        std::optional<QRectF> rect;
        bool operator==(const Framed &) const = default;
    };
    struct OpenComment { QString id; bool operator==(const OpenComment &) const = default; };
    struct RevisionMenu {
        // A whole number: the page's value is cut towards zero and held within the range of int.
        int revision = 0;
        QPointF point;
        bool operator==(const RevisionMenu &) const = default;
    };
    struct Escape { bool operator==(const Escape &) const = default; };

    // `Ready` comes first, so a default-constructed event is a `Ready` with empty texts. Events
    // built by `from()` set their alternative explicitly.
    std::variant<Ready, Shown, Zoomed, Fitted, Marks, ToolChosen, Framed, OpenComment, RevisionMenu, Escape> value;
    bool operator==(const CanvasEvent &) const = default;

    // Null when the event holds another type. The pointer reaches into this event, so it must not
    // outlive it or be used after `value` is assigned again.
    template <class T> const T *as() const { return std::get_if<T>(&value); }
    static std::optional<CanvasEvent> from(const PluginMessage &message);
};

// The board path under the canvas scheme, the base of "canvas.render".
inline QString canvasBoardBase() { return QStringLiteral("quorvel-canvas://canvas/b/"); }

} // namespace quorvel
