// libFuzzer entry for the ANSI renderer: the text split into rows as a screen sends them,
// the style carried from row to row. Segments are never empty and never hold an escape.

#include "Features/Terminal/Model/AnsiRenderer.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkColor(const std::optional<quorvel::AnsiRenderer::TermColor> &c)
{
    using Kind = quorvel::AnsiRenderer::TermColor::Kind;
    if (c)
        check(c->kind == Kind::indexed ? c->value >= 0 && c->value <= 255 : c->value >= 0 && c->value <= 0xFFFFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    quorvel::AnsiRenderer::Style style;
    for (const QString &row : text.split(u'\n')) {
        qsizetype shown = 0;
        for (const auto &segment : quorvel::AnsiRenderer::render(row, style)) {
            check(!segment.text.isEmpty());
            check(!segment.text.contains(QChar(27)));
            checkColor(segment.style.fg);
            checkColor(segment.style.bg);
            shown += segment.text.size();
        }
        check(shown <= row.size());
    }
    return 0;
}
