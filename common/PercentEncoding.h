#pragma once
// Percent-encoding of text that goes into a URL or a request line as it was
// written: only what cannot stand there is encoded, so text that is already
// encoded comes out the same.

#include <string>
#include <string_view>

// Control characters, the space and every byte outside ASCII, plus each
// character of `alsoEncoded`, become %XX (upper-case hex) of their bytes;
// everything else, '%' included, is kept. `utf8` is UTF-8 text.
std::string percentEncoded(std::string_view utf8, std::string_view alsoEncoded = {});
