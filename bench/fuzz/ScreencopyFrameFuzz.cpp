// libFuzzer target for a screencopy frame's buffer parameters, which come
// from the compositor. Parameters it accepts describe a buffer of exactly
// the size returned, and any area of it, rows top-down or bottom-up, is
// copied out as exactly its pixels with X zeroed, reading nothing beyond
// the buffer (ASan); anything else is refused with an error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/wayland/ScreencopyShot.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

uint32_t word(const uint8_t*& data, size_t& size)
{
    uint32_t value = 0;
    const size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShmFrame frame;
    frame.format = word(data, size);
    frame.width = word(data, size);
    frame.height = word(data, size);
    frame.stride = word(data, size);
    const uint32_t flags = word(data, size), areaSeed = word(data, size);
    size_t bytes = 0;
    try {
        bytes = checkShmFrame(frame);
    } catch (const std::runtime_error&) {
        return 0;
    }
    check(bytes == size_t(frame.stride) * frame.height && frame.stride >= frame.width * 4);
    if (bytes > (size_t(1) << 22)) return 0;  // the size rules are checked; copying that much is slow
    std::vector<uint8_t> buffer(bytes);
    for (size_t i = 0; i < bytes; ++i) buffer[i] = uint8_t(i * 131 + (i >> 8));
    ShotPicture picture;
    picture.width = int32_t(frame.width);
    picture.height = int32_t(frame.height);
    picture.layout = ShotPicture::Layout::Bgrx;
    picture.stride = frame.stride;
    picture.shared = buffer.data();
    picture.bottomUp = (flags & 1) != 0;
    // An area inside the picture, from the seed.
    const int32_t w = 1 + int32_t(areaSeed % std::min<uint32_t>(frame.width, 16));
    const int32_t h = 1 + int32_t((areaSeed >> 8) % std::min<uint32_t>(frame.height, 4));
    const ScreenRect area{picture.width - w, int32_t((areaSeed >> 16) % uint32_t(picture.height - h + 1)), w, h};
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    picture.copyBgrx(area, out.data(), size_t(w) * 4);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t row = picture.bottomUp ? picture.height - 1 - (area.top + y) : area.top + y;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* in = &buffer[size_t(row) * frame.stride + size_t(area.left + x) * 4];
            const uint8_t* px = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            check(px[0] == in[0] && px[1] == in[1] && px[2] == in[2] && px[3] == 0);
        }
    }
    return 0;
}
