// libFuzzer target for the URL and Location reader. The input is a URL, or
// (after the first LF) a base URL and a Location value. Whatever it accepts
// gives a request target and a Host header that can go into a request as
// they are (no space, control character or line break), and reads back the
// same from its own spelling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "upload/HttpUrl.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool Printable(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

void CheckUrl(const HttpUrl& url)
{
    Check(!url.scheme.isEmpty() && url.scheme == url.scheme.toLower());
    Check(url.target.startsWith(QLatin1Char('/')) && Printable(url.target));
    for (const QChar c : url.target) Check(c.unicode() < 0x7f);
    Check(Printable(url.hostHeader()) && !url.hostHeader().contains(QLatin1Char('/')));
    Check(url.port != 0);
    const auto again = HttpUrl::parse(url.toString());
    Check(again && again->scheme == url.scheme && again->host == url.host && again->port == url.port &&
          again->target == url.target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf < 0) {
        if (const auto url = HttpUrl::parse(text)) CheckUrl(*url);
        return 0;
    }
    const auto base = HttpUrl::parse(text.left(lf));
    if (!base) return 0;
    CheckUrl(*base);
    if (const auto next = HttpUrl::resolve(*base, text.mid(lf + 1))) CheckUrl(*next);
    return 0;
}
