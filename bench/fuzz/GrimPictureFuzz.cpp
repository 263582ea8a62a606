// libFuzzer target for reading grim's picture (binary PPM from a pipe). A
// picture it accepts holds every row it claims, and any area inside it is
// copied out as exactly its bytes; anything else is refused with an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/wayland/GrimShot.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShotPicture picture;
    std::memcpy(picture.bytes.reserve(size + 1), data, size);
    picture.bytes.size = size;
    try {
        readPpm(picture);
    } catch (const std::runtime_error&) {
        return 0;
    }
    Check(picture.width > 0 && picture.height > 0 && picture.layout == ShotPicture::Layout::Rgb);
    const size_t rowBytes = size_t(picture.width) * 3;
    Check(picture.offset + rowBytes * size_t(picture.height) <= picture.bytes.size);
    // The last row and a small area at the far corner, pixel by pixel.
    const int32_t w = std::min(picture.width, 8), h = std::min(picture.height, 3);
    const ScreenRect area{picture.width - w, picture.height - h, w, h};
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    picture.copyBgrx(area, out.data(), size_t(w) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* rgb =
                picture.bytes.data() + picture.offset + size_t(area.top + y) * rowBytes + size_t(area.left + x) * 3;
            const uint8_t* bgrx = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            Check(bgrx[0] == rgb[2] && bgrx[1] == rgb[1] && bgrx[2] == rgb[0]);
        }
    return 0;
}
