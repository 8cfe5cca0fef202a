#include "Features/Terminal/Core/TerminalCore.h"

#include <algorithm>

namespace quorvel::term {

std::string Row::cellText(int) const { return {}; }
std::string Row::text(bool) const { return {}; }

struct TerminalCore::Impl {
    int cols, rows, limit;
    std::vector<Row> screen;
    Modes modes;
    std::string title, empty;
    Callbacks cb;
};

TerminalCore::TerminalCore(int cols, int rows, int limit) : d(std::make_unique<Impl>())
{
    d->cols = std::clamp(cols, 1, maxSize);
    d->rows = std::clamp(rows, 1, maxSize);
    d->limit = limit;
    d->screen.resize(d->rows);
    for (auto &r : d->screen) r.cells.resize(d->cols);
}
TerminalCore::~TerminalCore() = default;
void TerminalCore::setCallbacks(Callbacks c) { d->cb = std::move(c); }
void TerminalCore::feed(std::string_view) {}
void TerminalCore::reset() {}
void TerminalCore::resize(int, int) {}
int TerminalCore::cols() const { return d->cols; }
int TerminalCore::rows() const { return d->rows; }
const Row &TerminalCore::row(int y) const { return d->screen[y]; }
int TerminalCore::scrollbackSize() const { return 0; }
const Row &TerminalCore::scrollbackRow(int) const { return d->screen[0]; }
int TerminalCore::scrollbackLimit() const { return d->limit; }
void TerminalCore::clearScrollback() {}
Cursor TerminalCore::cursor() const { return {}; }
const Modes &TerminalCore::modes() const { return d->modes; }
const std::string &TerminalCore::title() const { return d->title; }
const std::string &TerminalCore::linkUri(uint32_t) const { return d->empty; }
bool TerminalCore::rowDamaged(int) const { return false; }
bool TerminalCore::anyDamage() const { return false; }
bool TerminalCore::scrollbackChanged() const { return false; }
void TerminalCore::damageAll() {}
void TerminalCore::clearDamage() {}

} // namespace quorvel::term
