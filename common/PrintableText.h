#pragma once
// Text from outside (hosts' replies, bus replies, file names, error texts
// that quote them) made safe to print to a terminal: a control character
// there could retitle the window, clear the screen or rewrite earlier
// lines. Plain C++, no dependencies.

#include <string>
#include <string_view>

// UTF-8 text with every control character written as an escape: C0 (line
// ends and tabs too), DEL and C1 as \a \b \t \n \v \f \r \e or \xNN (NN the
// code point), and each byte that is not part of valid UTF-8 as \xNN.
// Everything else, backslashes included, stays as it is.
std::string printableText(std::string_view text);
