// quorvel-vtdump --size COLSxROWS [--chunk N] FILE...
// Feeds the files in order, each as its own write (cut into writes of N bytes when asked), to
// the terminal core and prints one JSON object of its state.

#include "Features/Terminal/Core/TerminalDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quorvel-vtdump --size COLSxROWS [--chunk N] FILE...\n");
    return 2;
}

// Reads a decimal number from lo to hi that ends at the end of the text or at an 'x'. The 'x' lets
// the column count be read in place: in "80x24" strtol stops after 80. Numbers too large for a
// long are clamped by strtol and then fail the range test.
bool parseInt(const char *s, long lo, long hi, long &out)
{
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || v < lo || v > hi) return false;
    out = v;
    return *end == '\0' || *end == 'x';
}

} // namespace

// Exits with 2 for a bad command line and 1 for a file that can't be read; in both cases no JSON
// is printed.
int main(int argc, char **argv)
{
    long cols = 0, rows = 0, chunk = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails this test and ends in the usage text.
        if (a == "--size" && i + 1 < argc) {
            const char *v = argv[++i];
            const char *x = std::strchr(v, 'x');
            if (!x || !parseInt(v, 1, quorvel::term::TerminalCore::maxSize, cols) ||
                !parseInt(x + 1, 1, quorvel::term::TerminalCore::maxSize, rows)) {
                std::fprintf(stderr, "quorvel-vtdump: the size must read COLSxROWS, each from 1 to %d\n",
                             quorvel::term::TerminalCore::maxSize);
                return 2;
            }
        } else if (a == "--chunk" && i + 1 < argc) {
            if (!parseInt(argv[++i], 1, 1L << 30, chunk)) {
                std::fprintf(stderr, "quorvel-vtdump: the chunk must be a positive number of bytes\n");
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    // Accepted sizes start at 1, so zero columns means --size was never given.
    if (cols == 0 || files.empty()) return usage();

    quorvel::term::TerminalCore core{static_cast<int>(cols), static_cast<int>(rows)};
    std::string replies;
    // Collects what the terminal sends back, across all files, for the dump; the other three
    // callbacks stay empty.
    core.setCallbacks({[&](std::string_view r) { replies.append(r); }, {}, {}, {}});
    // One core takes every file, so its state carries over from one to the next.
    for (const auto &name : files) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "quorvel-vtdump: cannot read %s\n", name.c_str());
            return 1;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (chunk <= 0) {
            core.feed(bytes);
        } else {
            // Cutting restarts with each file: with --chunk 4, a file of 10 bytes is fed as 4, 4
            // and 2, since substr shortens the last piece. An empty file makes no write here.
            for (size_t off = 0; off < bytes.size(); off += size_t(chunk))
                core.feed(std::string_view(bytes).substr(off, size_t(chunk)));
        }
    }
    std::fputs(quorvel::term::dumpJson(core, replies).c_str(), stdout);
    return 0;
}
