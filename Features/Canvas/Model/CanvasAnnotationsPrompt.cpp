/*
 * Builds the text block that tells a prompt's reader what was marked on the boards, and locates
 * marked elements in board source. canvasAnnotationsPrompt groups the marks through markedBoards,
 * then writes ink, notes and comments board by board under one running number. It does not search
 * the source itself: line numbers arrive in a map keyed by mark id, and pictures in one keyed by
 * file. Nothing is kept between calls.
 */
#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"

#include "Protocol/Characters.h"

#include <QSet>
#include <QStringList>

namespace quorvel {

namespace CanvasAnnotate {

std::vector<std::pair<QString, QString>> markedBoards(const std::vector<Mark> &marks)
{
    std::vector<std::pair<QString, QString>> out;
    QSet<QString> seen;
    for (const Mark &m : marks) {
        // The file alone decides identity, so a later mark with the same file but another board
        // name adds nothing.
        if (seen.contains(m.file))
            continue;
        seen.insert(m.file);
        out.emplace_back(m.file, m.board);
    }
    return out;
}

// Tries the clues from most to least specific and returns at the first hit: id or test id, class
// with tag, class alone, visible text, then any attribute. Matching is a case-sensitive substring
// test within a single line, so a clue spread over two lines is not found.
std::optional<int> line(const Element &element, const QString &source)
{
    const QStringList lines = source.split(u'\n');
    const auto find = [&](const auto &test) -> std::optional<int> {
        // The index starts at 0 and the result at 1, so a hit in lines[0] gives 1.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (test(lines[i]))
                return int(i + 1);
        return std::nullopt;
    };
    for (const QString &a : element.attributes) {
        if (a.isEmpty() || !(a.startsWith(QLatin1StringView("id=")) || a.startsWith(QLatin1StringView("data-testid="))))
            continue;
        if (auto n = find([&](const QString &l) { return l.contains(a); }))
            return n;
    }
    if (!element.classes.isEmpty()) {
        // The class list must appear exactly as given, with the same order and spacing and in
        // double quotes.
        const QString hint = QStringLiteral("class=\"") + element.classes + u'"';
        const QString tag = u'<' + element.tag;
        if (auto n = find([&](const QString &l) { return l.contains(hint) && l.contains(tag); }))
            return n;
        if (auto n = find([&](const QString &l) { return l.contains(hint); }))
            return n;
    }
    // A short prefix can still match when the source breaks the line later in the text. Under
    // three UTF-16 units it would match almost anywhere, so such text is skipped.
    const QString text = element.text.left(40);
    if (text.size() >= 3)
        if (auto n = find([&](const QString &l) { return l.contains(text); }))
            return n;
    // The id attributes are tried again here without effect, since they have already failed; the
    // pass matters for the others.
    for (const QString &a : element.attributes) {
        if (a.isEmpty())
            continue;
        if (auto n = find([&](const QString &l) { return l.contains(a); }))
            return n;
    }
    return std::nullopt;
}

QColor color(Ink ink)
{
    switch (ink) {
    case Ink::red: return QColor(242, 72, 34);
    case Ink::yellow: return QColor(255, 175, 0);
    case Ink::blue: return QColor(13, 153, 255);
    case Ink::green: return QColor(20, 174, 92);
    }
    // Reached just for a value outside the enum; it repeats the red above, as inkName does with
    // its name.
    return QColor(242, 72, 34);
}

} // namespace CanvasAnnotate

namespace {

using CanvasAnnotate::Ink;
using CanvasAnnotate::Mark;

QString inkName(Ink ink)
{
    switch (ink) {
    case Ink::red: return QStringLiteral("red");
    case Ink::yellow: return QStringLiteral("yellow");
    case Ink::blue: return QStringLiteral("blue");
    case Ink::green: return QStringLiteral("green");
    }
    return QStringLiteral("red");
}

// Prepares text for a quoted, single-line item: a double quote would end the quotation early and a
// newline would split the item. Both are replaced one for one, so the length stays the same.
QString cleaned(QString text)
{
    text.replace(u'"', u'\'');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

QString canvasAnnotationsPrompt(const std::vector<Mark> &marks, const QString &folder, const std::map<QString, QString> &pictures,
                                const std::map<QString, int> &lines)
{
    QStringList out;
    // This counts marks, not the numbered items below, which can be fewer because strokes are
    // grouped. Three red strokes and one note on a board give count="4" but items 1 and 2.
    out << QStringLiteral("<canvas-annotations count=\"") + QString::number(marks.size()) + QStringLiteral("\">");
    out << QStringLiteral("My feedback on the canvas boards in ") + folder + u'.';
    // The order of this list sets the order of the pictures and of the items, and its names label
    // them. With no marks it is empty, and the block still gets its opening and closing lines.
    const auto boards = CanvasAnnotate::markedBoards(marks);
    const bool anyPicture = std::any_of(boards.begin(), boards.end(), [&](const auto &b) { return pictures.count(b.first) > 0; });
    if (anyPicture) {
        out << QStringLiteral("Each picture shows a board with my marks drawn on it:");
        for (const auto &[file, board] : boards)
            if (const auto it = pictures.find(file); it != pictures.end())
                out << QStringLiteral("- ") + board + QStringLiteral(": ") + it->second;
    }
    // Runs on across boards and kinds, so an item number is unique within the block.
    int n = 0;
    for (const auto &[file, board] : boards) {
        const bool pictured = pictures.count(file) > 0;
        // Strokes of one colour on one board share an item, in the order of allInks and not in the
        // order drawn.
        for (const Ink ink : CanvasAnnotate::allInks) {
            qsizetype strokes = 0;
            for (const Mark &m : marks)
                if (m.file == file && m.kind == Mark::Kind::ink && m.color == ink)
                    ++strokes;
            if (strokes == 0)
                continue;
            const QString count = strokes == 1 ? QStringLiteral("1 pen stroke") : QString::number(strokes) + QStringLiteral(" pen strokes");
            out << QString::number(++n) + QStringLiteral(". ink on ") + board + QStringLiteral(": ") + count + QStringLiteral(" in ")
                    + inkName(ink) + u'.' + (pictured ? QStringLiteral(" Read them from its picture.") : QString());
        }
        for (const Mark &m : marks)
            if (m.file == file && m.kind == Mark::Kind::note)
                out << QString::number(++n) + QStringLiteral(". note on ") + board + QStringLiteral(" at (") + QString::number(m.x)
                        + QStringLiteral(", ") + QString::number(m.y) + QStringLiteral("): \"") + cleaned(m.text) + u'"';
        for (const Mark &m : marks) {
            if (m.file != file || m.kind != Mark::Kind::comment)
                continue;
            QString place;
            // Without an element the comment is placed by its coordinates; with one, by selector,
            // text and file, and the coordinates are left out.
            if (!m.element) {
                place = u'(' + QString::number(m.x) + QStringLiteral(", ") + QString::number(m.y) + u')';
            } else {
                place = m.element->selector;
                // The text is shortened before the quotes are added, so the closing quote is never
                // cut off.
                if (!m.element->text.isEmpty())
                    place += QStringLiteral(" \"") + cleaned(firstCharacters(m.element->text, 60)) + u'"';
                place += QStringLiteral(" (") + file;
                // A mark id without an entry just drops the line part, leaving the file name in
                // the brackets.
                if (const auto it = lines.find(m.id); it != lines.end())
                    place += QStringLiteral(", line ") + QString::number(it->second);
                place += u')';
            }
            // Two numbers meet here: the first is the position in this block, the second the
            // mark's own number, so "5. comment 2" is possible.
            out << QString::number(++n) + QStringLiteral(". comment ") + QString::number(m.number) + QStringLiteral(" on ") + board
                    + QStringLiteral(", ") + place + QStringLiteral(": \"") + cleaned(m.text) + u'"';
        }
    }
    out << QStringLiteral("Act on these in the boards.");
    out << QStringLiteral("</canvas-annotations>");
    return out.join(u'\n');
}

} // namespace quorvel
