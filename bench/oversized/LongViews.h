#pragma once

// Long content as a person meets it in the assembled window: an answer of thousands of
// markdown blocks scrolled through, a question of 20,000 options scrolled and answered with
// the keyboard, a group of 2,000 sessions re-listed every five seconds, a command broken
// into lines by line separators, and 2,000 past conversations walked by keys. Each case runs
// in a child process of its own and reports the main loop's worst lateness and the peak
// resident growth (bench_oversized.cpp registers them).

#include <QString>
#include <QStringList>

namespace quorvel::bench::longviews {

// The cases' names, in the order they are reported.
QStringList names();

// The child: runs one case against a stand-in of its own and prints one line of figures,
// "LONG name=value ...". The exit status is 0 when the case ran (even when cut short at its cap).
int runCase(const QString &name, int argc, char **argv);

} // namespace quorvel::bench::longviews
