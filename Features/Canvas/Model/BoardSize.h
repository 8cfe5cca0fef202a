#pragma once

// The design size a board's text asks for, read the way stills read it: double quotes only,
// the name attribute right before the content attribute, any number of digits above zero.

#include <QString>

#include <utility>

namespace quorvel {

std::pair<double, double> boardSize(const QString &html);

} // namespace quorvel
