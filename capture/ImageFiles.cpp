#include "capture/ImageFiles.h"

#include <vector>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"
#include "capture/OutputFile.h"

namespace {

// Writes and closes the file; a failed write leaves no partial file.
void writeAndClose(OutputFile& file, std::vector<iovec>& pieces)
{
    try {
        if (!pieces.empty()) file.write(pieces);
        file.close();
    } catch (...) {
        file.discard();
        throw;
    }
}

}  // namespace

void writeBmpFile(const Image& image, const std::string& fileName)
{
    OutputFile file(fileName);
    std::vector<iovec> pieces;
    const auto header = bmpHeader(image.width, image.height);
    if (!image.empty()) {
        pieces.reserve(size_t(image.height) + 1);
        pieces.push_back({const_cast<uint8_t*>(header.data()), header.size()});
        for (int32_t y = image.height - 1; y >= 0; --y)
            pieces.push_back({const_cast<uint8_t*>(image.row(y)), image.stride});
    }
    writeAndClose(file, pieces);
}

void writeJpegFile(const Image& image, int quality, const std::string& fileName)
{
    // Encoded before the file is created, so an encoder failure leaves no
    // file. The buffer is kept for the next capture.
    thread_local std::vector<uint8_t> encoded;
    encodeJpeg(image, quality, encoded);
    OutputFile file(fileName);
    std::vector<iovec> pieces;
    if (!encoded.empty()) pieces.push_back({encoded.data(), encoded.size()});
    writeAndClose(file, pieces);
}
