#include "Features/Terminal/Core/TerminalInput.h"

namespace quorvel::term {

std::string keyBytes(Key, unsigned, const Modes &) { return {}; }
std::string textBytes(std::string_view utf8, unsigned, bool) { return std::string(utf8); }
std::string pasteBytes(std::string_view utf8, bool) { return std::string(utf8); }
std::string mouseBytes(MouseAction, MouseButton, int, int, unsigned, const Modes &) { return {}; }

} // namespace quorvel::term
