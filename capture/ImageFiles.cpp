#include "capture/ImageFiles.h"

#include <vector>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"
#include "capture/OutputFile.h"

void WriteBmpFile(const Image& image, const std::string& fileName)
{
    OutputFile file(fileName);
    if (!image.empty()) {
        const auto header = BmpHeader(image.width, image.height);
        std::vector<iovec> pieces;
        pieces.reserve(size_t(image.height) + 1);
        pieces.push_back({const_cast<uint8_t*>(header.data()), header.size()});
        for (int32_t y = image.height - 1; y >= 0; --y)
            pieces.push_back({const_cast<uint8_t*>(image.row(y)), image.stride});
        file.write(pieces);
    }
    file.close();
}

void WriteJpegFile(const Image& image, int quality, const std::string& fileName)
{
    // Encoded before the file is created, so an encoder failure leaves no
    // file. The buffer is kept for the next capture.
    thread_local std::vector<uint8_t> encoded;
    EncodeJpeg(image, quality, encoded);
    OutputFile file(fileName);
    if (!encoded.empty()) {
        std::vector<iovec> pieces{{encoded.data(), encoded.size()}};
        file.write(pieces);
    }
    file.close();
}
