/*
 * Turns typed canvas commands into the plugin messages the page reads, and page messages back into
 * typed events. On the way out, `CanvasCommand::message` visits the command it holds and builds a
 * type string with a JSON payload, using the small helpers at the top; comment threads are cut
 * down to bubbles beforehand, and these give their own JSON. On the way in, `CanvasEvent::from`
 * picks a branch by the type string and checks the members that branch needs before it builds an
 * event. No state is kept between calls.
 */
#include "Features/Canvas/Model/CanvasMessages.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

using JV = JSONValue;
using Obj = JSONValue::Object;
using CanvasAnnotate::rawValue;

JV num(double d) { return JV::fromNumber(d); }
JV str(const QString &s) { return JV::fromString(s); }
// A missing number is written as an explicit null, so the key stays in the payload.
JV optionalNumber(const std::optional<double> &d) { return d ? num(*d) : JV::null(); }

QString withoutLastExtension(const QString &file)
{
    // Cuts at the last dot, so "R3.2 Cards.html" becomes "R3.2 Cards". A name without a dot is
    // kept whole.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

JV boardJson(const CanvasBoard &b)
{
    // The page gets revision 0 for a board whose name has no number, the same value as for a board
    // numbered R0.
    Obj board {{QStringLiteral("file"), str(b.file)},
               {QStringLiteral("name"), str(withoutLastExtension(b.file))},
               {QStringLiteral("width"), num(b.width)},
               {QStringLiteral("height"), num(b.height)},
               {QStringLiteral("modified"), num(b.modified)},
               {QStringLiteral("revision"), num(boardRevision(b.file).value_or(0))}};
    // Only a board that cannot be read says so; the page shows words in its frame's place.
    if (!b.readable)
        board[QStringLiteral("unreadable")] = JV::fromBool(true);
    return JV::fromObject(std::move(board));
}

JV rectJson(const QRectF &r)
{
    // A `QRectF` may have a negative width or height, with its right edge left of its left one.
    // The page gets the same area with the origin at the top left: x 100 with width -40 is sent as
    // x 60 with width 40.
    return JV::fromObject(Obj {{QStringLiteral("x"), num(std::min(r.left(), r.right()))},
                               {QStringLiteral("y"), num(std::min(r.top(), r.bottom()))},
                               {QStringLiteral("width"), num(std::abs(r.width()))},
                               {QStringLiteral("height"), num(std::abs(r.height()))}});
}

JV strings(const std::vector<QString> &list)
{
    JV::Array out;
    for (const QString &s : list)
        out.push_back(str(s));
    return JV::fromArray(std::move(out));
}

PluginMessage make(const char *type, Obj payload = {})
{
    return PluginMessage {QString::fromLatin1(type), std::move(payload)};
}

// Gives null, not an empty string, when there is no text under the key. Callers can then drop a
// message that lacks an id while still accepting one whose id is empty.
const QString *stringMember(const PluginMessage &m, const char *key)
{
    const JV *v = m.member(QString::fromLatin1(key));
    return v ? v->stringValue() : nullptr;
}

// Null means there is no number under the key, which keeps a missing value apart from a real 0.
const double *numberMember(const PluginMessage &m, const char *key)
{
    const JV *v = m.member(QString::fromLatin1(key));
    return v ? v->numberValue() : nullptr;
}

// The first `count` characters as the person sees them.
QString firstCharacters(const QString &text, int count)
{
    // Counts grapheme clusters, not UTF-16 units, so an emoji or a letter with combining marks is
    // not cut in half. When the text runs out before `count` is reached, the finder's position
    // becomes -1 and the text is returned whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    return finder.position() < 0 ? text : text.left(finder.position());
}

QString trimSpacesAndTabs(const QString &s)
{
    qsizetype from = 0, to = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(s[from]))
        ++from;
    while (to > from && blank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

} // namespace

JSONValue CommentBubble::json() const
{
    return JV::fromObject(Obj {{QStringLiteral("id"), str(id)},
                               {QStringLiteral("file"), str(file)},
                               {QStringLiteral("x"), num(x)},
                               {QStringLiteral("y"), num(y)},
                               {QStringLiteral("initials"), str(initials)},
                               {QStringLiteral("count"), num(count)},
                               {QStringLiteral("unread"), JV::fromBool(unread)},
                               {QStringLiteral("active"), JV::fromBool(active)},
                               {QStringLiteral("title"), str(title)}});
}

std::vector<CommentBubble> CommentBubble::bubbles(const std::vector<CommentThread> &threads, const std::optional<QString> &active)
{
    std::vector<CommentBubble> out;
    for (const CommentThread &t : threads) {
        // A bubble needs a place on a board, so threads anchored elsewhere are passed over. The
        // check for comments also protects the `front()` call below, which is undefined on an
        // empty vector.
        const CommentAnchor::Board *board = t.anchor.board();
        if (t.resolved || !board || t.comments.empty())
            continue;
        const ThreadComment &first = t.comments.front();
        // The trimmed name is used for the title alone; the initials are made from the name as
        // stored, together with the owner flag.
        QString name = trimSpacesAndTabs(first.author.name);
        if (name.isEmpty())
            name = first.author.owner ? QStringLiteral("Owner") : QStringLiteral("Someone");
        // The count includes the opening comment, so a thread with two replies shows 3. The title
        // joins the author and the first 80 characters of that opening comment, as in "Someone:
        // Make this wider". With no active thread, every bubble has `active` false.
        out.push_back({t.id, board->file, board->x, board->y, quorvel::initials(first.author.name, first.author.owner),
                       int(t.comments.size()), t.unread >= 1, active && *active == t.id,
                       name + QStringLiteral(": ") + firstCharacters(first.text, 80)});
    }
    return out;
}

PluginMessage CanvasCommand::message() const
{
    using C = CanvasCommand;
    // The branches are told apart at compile time by the type held, and the final else stands for
    // `Restore`. A command type added to the variant needs its own branch above it; otherwise it
    // would compile and go out as "annotate.restore".
    return std::visit(
        [](const auto &c) -> PluginMessage {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, C::Theme>)
                return make("theme", {{QStringLiteral("scheme"), str(c.dark ? QStringLiteral("dark") : QStringLiteral("light"))}});
            else if constexpr (std::is_same_v<T, C::Host>)
                return make("host", {{QStringLiteral("annotate"), JV::fromBool(c.annotate)}});
            else if constexpr (std::is_same_v<T, C::Render>) {
                JV::Array boards;
                for (const CanvasBoard &b : c.boards)
                    boards.push_back(boardJson(b));
                return make("canvas.render", {{QStringLiteral("base"), str(c.base)},
                                              {QStringLiteral("boards"), JV::fromArray(std::move(boards))},
                                              {QStringLiteral("zoom"), optionalNumber(c.zoom)}});
            } else if constexpr (std::is_same_v<T, C::SetZoom>)
                return make("canvas.setZoom", {{QStringLiteral("zoom"), optionalNumber(c.zoom)}});
            else if constexpr (std::is_same_v<T, C::Cover>) {
                JV::Array rects;
                for (const QRectF &r : c.rects)
                    rects.push_back(rectJson(r));
                // Having no tool chosen is sent as null, while the ink is sent either way.
                return make("canvas.cover", {{QStringLiteral("rects"), JV::fromArray(std::move(rects))}});
            } else if constexpr (std::is_same_v<T, C::SetTool>)
                return make("annotate.setTool", {{QStringLiteral("tool"), c.tool ? str(rawValue(*c.tool)) : JV::null()},
                                                 {QStringLiteral("ink"), str(rawValue(c.ink))}});
            else if constexpr (std::is_same_v<T, C::AddNote>)
                return make("annotate.addNote", {{QStringLiteral("ink"), str(rawValue(c.ink))}});
            else if constexpr (std::is_same_v<T, C::Remove>)
                return make("annotate.remove", {{QStringLiteral("id"), str(c.id)}});
            else if constexpr (std::is_same_v<T, C::MarkSent>)
                return make("annotate.markSent", {{QStringLiteral("ids"), strings(c.ids)}});
            else if constexpr (std::is_same_v<T, C::Frame>)
                return make("annotate.frame", {{QStringLiteral("request"), str(c.request)}, {QStringLiteral("file"), str(c.file)}});
            else if constexpr (std::is_same_v<T, C::Comments>) {
                JV::Array threads;
                for (const CommentBubble &b : c.threads)
                    threads.push_back(b.json());
                return make("comments.render", {{QStringLiteral("threads"), JV::fromArray(std::move(threads))},
                                                {QStringLiteral("shown"), JV::fromBool(c.shown)}});
            } else if constexpr (std::is_same_v<T, C::RevealComment>)
                return make("comments.reveal", {{QStringLiteral("id"), str(c.id)}});
            else if constexpr (std::is_same_v<T, C::Undo>)
                return make("annotate.undo");
            else if constexpr (std::is_same_v<T, C::Clear>)
                return make("annotate.clear");
            else
                return make("annotate.restore");
        },
        value);
}

std::optional<CanvasEvent> CanvasEvent::from(const PluginMessage &m)
{
    const QString &type = m.type;
    // Shared by the three zoom events below. Each of them is dropped when the message has no zoom
    // number, so a missing zoom does not turn into 0.
    auto zoom = [&]() -> std::optional<double> {
        if (const double *z = numberMember(m, "zoom"))
            return *z;
        return std::nullopt;
    };
    if (type == QLatin1String("ready")) {
        const QString *plugin = stringMember(m, "plugin");
        // The plugin's name is required, but the version is not: when it is missing the event
        // carries an empty string.
        if (m.payload.empty() || !plugin)
            return std::nullopt;
        const QString *version = stringMember(m, "version");
        return CanvasEvent {Ready {*plugin, version ? *version : QString()}};
    }
    if (type == QLatin1String("canvas.shown")) {
        if (const auto z = zoom())
            return CanvasEvent {Shown {*z}};
        return std::nullopt;
    }
    if (type == QLatin1String("canvas.zoomed")) {
        if (const auto z = zoom())
            return CanvasEvent {Zoomed {*z}};
        return std::nullopt;
    }
    if (type == QLatin1String("canvas.fitted")) {
        if (const auto z = zoom())
            return CanvasEvent {Fitted {*z}};
        return std::nullopt;
    }
    if (type == QLatin1String("annotate.marks")) {
        // A message without a marks member still makes an event, with an empty list, so a receiver
        // sees it the same way as a page that has no marks.
        const JV *marks = m.member(QStringLiteral("marks"));
        return CanvasEvent {Marks {marks ? CanvasAnnotate::marksFrom(marks->anyValue()) : std::vector<CanvasAnnotate::Mark> {}}};
    }
    if (type == QLatin1String("annotate.tool")) {
        const QString *raw = stringMember(m, "tool");
        if (!raw)
            return std::nullopt;
        // The page's word for the hand tool is "select", so it is mapped before the lookup by
        // name. A name the lookup does not know gives no event.
        if (*raw == QLatin1String("select"))
            return CanvasEvent {ToolChosen {CanvasAnnotate::Tool::hand}};
        if (const auto tool = CanvasAnnotate::toolNamed(*raw))
            return CanvasEvent {ToolChosen {*tool}};
        return std::nullopt;
    }
    if (type == QLatin1String("annotate.framed")) {
        const QString *request = stringMember(m, "request");
        if (!request)
            return std::nullopt;
        // The request text is the one required member; it is a field that the `Frame` command
        // sends as well. An answer without a usable rectangle still becomes an event, with `rect`
        // unset, so the receiver learns that this request has been answered.
        Framed framed {*request, std::nullopt};
        if (const JV *rect = m.member(QStringLiteral("rect")); rect && rect->objectValue()) {
            const auto &o = *rect->objectValue();
            auto n = [&o](const char *key) -> const double * {
                const auto it = o.find(QString::fromLatin1(key));
                return it == o.end() ? nullptr : it->second.numberValue();
            };
            // All four numbers must be there. A partial rectangle counts as none and is not filled
            // up with zeros.
            if (n("x") && n("y") && n("width") && n("height"))
                framed.rect = QRectF(*n("x"), *n("y"), *n("width"), *n("height"));
        }
        return CanvasEvent {framed};
    }
    if (type == QLatin1String("comments.open")) {
        if (const QString *id = stringMember(m, "id"))
            return CanvasEvent {OpenComment {*id}};
        return std::nullopt;
    }
    if (type == QLatin1String("canvas.revisionMenu")) {
        const double *revision = numberMember(m, "revision"), *x = numberMember(m, "x"), *y = numberMember(m, "y");
        if (!revision || !x || !y)
            return std::nullopt;
        // Board revisions are 0 to 9999; a number past the range of int is held at its edge.
        const double whole = std::trunc(*revision);
        // NaN is tested first because `std::clamp` would pass it through, and converting NaN to
        // int is undefined, as is converting a double out of range. So 3.9 gives 3, NaN gives 0
        // and 1e12 gives 2147483647.
        const int r = std::isnan(whole) ? 0 : int(std::clamp(whole, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
        return CanvasEvent {RevisionMenu {r, QPointF(*x, *y)}};
    }
    if (type == QLatin1String("escape"))
        return CanvasEvent {Escape {}};
    // Types not listed above end here and give no event.
    return std::nullopt;
}

} // namespace quorvel
