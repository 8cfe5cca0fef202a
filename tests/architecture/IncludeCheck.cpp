/*
 * Reads the list of libraries, walks their folders and compares the library each quoted include
 * leads to with the ones its file may use. readLayers makes the list that checkTree and
 * mermaidGraph take, and both wrap it in a Graph to look libraries up by name. While checkTree
 * judges single includes it also gathers them as edges between libraries, and circles then
 * searches those edges and, apart from them, the declared uses. mermaidGraph works on the declared
 * uses alone and reads no source file.
 */
#include "IncludeCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace quorvel::architecture {

// Each line is a key, a space and a value. A `layer` line starts a new entry and the lines after
// it fill that entry, so anything before the first `layer` is skipped, as are unknown keys. A file
// that can't be opened gives an empty list and sets error when the caller passed one.
std::vector<Layer> readLayers(const QString &path, QString *error)
{
    std::vector<Layer> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return out;
    }
    const auto list = [](const QString &rest) { return rest.split(QLatin1Char(';'), Qt::SkipEmptyParts); };
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString key = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (key == QLatin1String("layer"))
            out.push_back({rest, {}, {}, {}});
        else if (out.empty())
            continue;
        else if (key == QLatin1String("dirs"))
            out.back().dirs = list(rest);
        else if (key == QLatin1String("links"))
            out.back().links = list(rest);
        else if (key == QLatin1String("public"))
            out.back().publicLinks = list(rest);
    }
    return out;
}

namespace {

// Holds pointers into the caller's vector, so that vector must outlive the graph and must not grow
// or be reassigned meanwhile.
struct Graph {
    std::map<QString, const Layer *> byName;

    explicit Graph(const std::vector<Layer> &layers)
    {
        for (const Layer &l : layers)
            byName[l.name] = &l;
    }

    // The libraries a library may include from: its uses, and what their interfaces pass on.
    QSet<QString> reach(const QString &name, bool headerOnly) const
    {
        QSet<QString> seen;
        const auto it = byName.find(name);
        if (it == byName.end())
            return seen;
        // The first step takes all declared uses, or just the public ones for a header; every
        // later step follows public uses alone. With b_views using b_model (public) and link
        // (private), and b_model passing on a_model, a source file reaches b_model, link and
        // a_model, and a header reaches b_model and a_model.
        QStringList todo = headerOnly ? it->second->publicLinks : it->second->links;
        while (!todo.isEmpty()) {
            const QString next = todo.takeLast();
            // Also what ends the loop when public uses run in a circle.
            if (seen.contains(next))
                continue;
            seen.insert(next);
            if (const auto found = byName.find(next); found != byName.end())
                todo += found->second->publicLinks;
        }
        return seen;
    }
};

// The library whose folder holds the file: the longest folder that is a prefix of its path.
QString ownerOf(const QString &relPath, const std::vector<Layer> &layers)
{
    // Stays empty when no folder holds the file. The slash added to each folder keeps `Link` from
    // claiming a path such as `Linker/x.h`.
    QString best;
    qsizetype bestLength = -1;
    for (const Layer &l : layers)
        for (const QString &dir : l.dirs)
            if ((relPath.startsWith(dir + QLatin1Char('/'))) && dir.size() > bestLength) {
                best = l.name;
                bestLength = dir.size();
            }
    return best;
}

// The circles of a graph (Tarjan's strongly connected components of more than one node).
std::vector<QStringList> circles(const std::map<QString, QSet<QString>> &edges)
{
    // index is the order in which nodes were first visited; low is the smallest index known to be
    // reachable from a node within the current stack.
    std::map<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    std::vector<QStringList> out;
    int counter = 0;
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        const auto it = edges.find(v);
        if (it != edges.end()) {
            QStringList next(it->second.begin(), it->second.end());
            // A QSet has no fixed order, so sorting keeps the visits, and with them the report,
            // the same from run to run.
            next.sort();
            for (const QString &w : next) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.contains(w)) {
                    // A visited node that has left the stack belongs to a finished component and
                    // must not lower this one.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        }
        // Nothing earlier can be reached from v, so v and all that lies above it on the stack form
        // one component.
        if (low[v] == index[v]) {
            QStringList component;
            QString w;
            do {
                w = stack.takeLast();
                onStack.remove(w);
                component.push_back(w);
            } while (w != v);
            if (component.size() > 1) {
                component.sort();
                out.push_back(component);
            }
        }
    };
    for (const auto &[v, _] : edges)
        if (!index.count(v))
            visit(v);
    return out;
}

} // namespace

QStringList checkTree(const QString &root, const std::vector<Layer> &layers)
{
    QStringList problems;
    const Graph graph(layers);
    const QDir base(root);
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    std::map<QString, QSet<QString>> included;           // library -> libraries it includes
    std::map<std::pair<QString, QString>, QString> example; // one include per edge

    QSet<QString> dirs;
    for (const Layer &l : layers)
        for (const QString &d : l.dirs)
            dirs.insert(d);
    for (const QString &dir : dirs) {
        QDirIterator it(base.filePath(dir), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = base.relativeFilePath(path);
            // A file in a nested folder turns up in the walk of the outer folder too. It is judged
            // in the walk of a folder its owner lists, so it isn't held to the outer library's
            // uses.
            const QString owner = ownerOf(rel, layers);
            // A folder nested in another library's folder is that library's (Terminal/Core).
            if (owner.isEmpty() || !std::any_of(layers.begin(), layers.end(), [&](const Layer &l) {
                    return l.name == owner && l.dirs.contains(dir);
                }))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const bool isHeader = rel.endsWith(QLatin1String(".h"));
            const QSet<QString> allowed = graph.reach(owner, isHeader);
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                const auto m = include.match(line);
                if (!m.hasMatch())
                    continue;
                // Cleaned first, because ownerOf and the App/ test compare plain path prefixes and
                // a `..` would mislead them.
                const QString target = QDir::cleanPath(m.captured(1));
                if (!QFileInfo::exists(base.filePath(target)))
                    continue; // a system header or one beside the file
                const QString where = QStringLiteral("%1:%2 includes %3").arg(rel).arg(lineNumber).arg(target);
                if (rel.startsWith(QLatin1String("Features/")) && target.startsWith(QLatin1String("App/"))) {
                    problems << QStringLiteral("a feature includes the application: %1").arg(where);
                    // Reported once under this rule; the edge is kept out of the circles and the
                    // declared uses.
                    continue;
                }
                const QString to = ownerOf(target, layers);
                if (to.isEmpty() || to == owner)
                    continue;
                // Recorded even when the use is allowed, since a circle can be made of declared
                // uses alone.
                included[owner].insert(to);
                // emplace keeps the first include found for a pair of libraries, which then stands
                // for that edge in a circle's message.
                example.emplace(std::pair(owner, to), where);
                if (!allowed.contains(to)) {
                    problems << (isHeader && graph.reach(owner, false).contains(to)
                                     ? QStringLiteral("%1 uses %2 PRIVATE, but a header includes it: %3")
                                     : QStringLiteral("%1 does not declare that it uses %2: %3"))
                                    .arg(owner, to, where);
                }
            }
        }
    }
    for (const QStringList &circle : circles(included)) {
        QStringList ties;
        for (const QString &a : circle)
            for (const QString &b : circle)
                if (included[a].contains(b))
                    ties << example[std::pair(a, b)];
        problems << QStringLiteral("libraries include each other round a circle (%1): %2")
                        .arg(circle.join(QStringLiteral(", ")), ties.join(QStringLiteral("; ")));
    }
    // Uses that name no library in the list are left out here, as they have no entry whose own
    // uses could close a circle.
    std::map<QString, QSet<QString>> declared;
    for (const Layer &l : layers)
        for (const QString &use : l.links)
            if (graph.byName.count(use))
                declared[l.name].insert(use);
    for (const QStringList &circle : circles(declared))
        problems << QStringLiteral("libraries declare uses round a circle: %1").arg(circle.join(QStringLiteral(", ")));
    return problems;
}

// With a_model below b_model, b_model below link, b_views using b_model and link, and app using
// b_views, the edge from b_views to b_model is dropped, because link already leads there. Four
// edges stay.
QString mermaidGraph(const std::vector<Layer> &layers)
{
    const Graph graph(layers);
    std::map<QString, QSet<QString>> uses;
    for (const Layer &l : layers)
        for (const QString &use : l.links)
            if (graph.byName.count(use))
                uses[l.name].insert(use);
    // Everything reachable from a library through its uses.
    std::map<QString, QSet<QString>> below;
    // Each result is stored once its whole set is built, so the declared uses must be free of
    // circles or the recursion would not end. References into the std::map stay valid while later
    // calls add entries.
    std::function<const QSet<QString> &(const QString &)> reachOf = [&](const QString &v) -> const QSet<QString> & {
        if (const auto it = below.find(v); it != below.end())
            return it->second;
        QSet<QString> all;
        for (const QString &w : uses[v]) {
            all.insert(w);
            all.unite(reachOf(w));
        }
        return below[v] = all;
    };
    const auto shortName = [](QString name) {
        name.remove(QStringLiteral("quorvel_"));
        return name;
    };
    QStringList lines;
    for (const Layer &l : layers) {
        QStringList direct(uses[l.name].begin(), uses[l.name].end());
        direct.sort();
        for (const QString &w : direct) {
            bool implied = false;
            for (const QString &other : direct)
                if (other != w && reachOf(other).contains(w))
                    implied = true;
            if (!implied)
                lines << QStringLiteral("  %1 --> %2").arg(shortName(l.name), shortName(w));
        }
    }
    lines.sort();
    return QStringLiteral("graph TD\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace quorvel::architecture
