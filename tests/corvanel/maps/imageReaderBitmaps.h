#pragma once
// Small bitmaps written byte by byte, so the reader is tested against files it did not make.
#include <QColor>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bitmaps {

// The colour of the pixel in column x of row r (rows counted from the top).
using Painter = std::function<QRgb(int x, int r)>;

inline void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The file and info headers of an uncompressed bitmap; rows stored bottom-up.
inline std::string Header(int32_t width, int32_t height, int bits, uint32_t paletteSize, uint32_t imageBytes) {
    const uint32_t offset = 14 + 40 + paletteSize * 4;
    std::string out = "BM";
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, uint16_t(bits));
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteSize);
    Put32(out, 0);
    return out;
}

// Writes a bitmap of 8 (palette of the colours used, at most 256), 24 or 32 bits per pixel.
inline void Write(const std::filesystem::path& path, int width, int height, int bits, const Painter& paint) {
    std::vector<QRgb> palette;
    std::map<QRgb, int> index;
    if (bits == 8)
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                if (index.emplace(paint(x, r) & 0xffffff, int(palette.size())).second)
                    palette.push_back(paint(x, r) & 0xffffff);
    const uint32_t stride = (uint32_t(width) * bits / 8 + 3) & ~3u;
    std::string out = Header(width, height, bits, uint32_t(palette.size()), stride * height);
    for (QRgb c : palette) Put32(out, c);  // blue, green, red, 0
    for (int r = height - 1; r >= 0; --r) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const QRgb c = paint(x, r);
            if (bits == 8) {
                row += char(index.at(c & 0xffffff));
                continue;
            }
            row += char(qBlue(c));
            row += char(qGreen(c));
            row += char(qRed(c));
            if (bits == 32) row += char(0);
        }
        row.resize(stride, '\0');
        out += row;
    }
    std::ofstream(path, std::ios::binary) << out;
}

// A colour that differs at every pixel of a picture up to 256 by 256 pixels.
inline QRgb Gradient(int x, int r) { return qRgb((x * 7) & 0xff, (r * 5) & 0xff, (x + r) & 0xff); }

// A few colours only, for bitmaps with a palette.
inline QRgb Checker(int x, int r) {
    static const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 250), qRgb(255, 255, 255)};
    return colours[(x / 3 + r / 2) % 4];
}

}  // namespace bitmaps
