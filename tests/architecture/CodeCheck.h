#pragma once

// Rules read from the product's code itself, with comments and the insides of literals blanked:
// feature views and the application build no wire frame (they call the link and the feature
// clients, which do), and no product code keeps a mutable std::function in static storage.

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel::architecture {

// The folders that hold product code.
QStringList productFolders();

struct Source {
    QString rel; // relative to the root
    QString code; // comments and literals blanked
};

// Every header and source under the product folders, by path.
std::vector<Source> readSources(const QString &root);

// Every breach under root, one line each with the file and line.
QStringList checkCode(const QString &root);

} // namespace quorvel::architecture
