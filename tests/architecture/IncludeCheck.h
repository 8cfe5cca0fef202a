#pragma once

// Reads the tree's includes and holds them to the libraries' declared uses: an include from one
// library's folder into another's needs that library among its uses (or passed on by them), a
// header's include needs it among the uses its interface passes on, no feature includes App/,
// and no two libraries include each other, directly or round a circle.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace quorvel::architecture {

struct Layer {
    QString name;
    QStringList dirs;        // folders relative to the checkout
    QStringList links;       // every declared use
    QStringList publicLinks; // the uses its headers may pass on
};

// The file tests/architecture/CMakeLists.txt writes at configure time.
std::vector<Layer> readLayers(const QString &path, QString *error = nullptr);

// Every breach of the rules in the tree under root, one line each, with the file and include.
QStringList checkTree(const QString &root, const std::vector<Layer> &layers);

// The graph of the declared uses between libraries, as mermaid, without the uses that follow
// from others (transitive reduction).
QString mermaidGraph(const std::vector<Layer> &layers);

} // namespace quorvel::architecture
