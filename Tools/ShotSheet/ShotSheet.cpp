// Lays screen shots (the engine's 24-bit PCX files) side by side on one PNG contact sheet, so a
// flight's pictures can be looked at together.
// Usage: ShotSheet <out.png> <columns> <scale 1..4> <shot.pcx>...
// A shot is shrunk by the scale (every scale-th pixel); shots of other sizes are placed in cells
// as large as the largest one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PcxShot.h"

namespace {

// Works bit by bit without a table. Inverting on entry and on exit lets an earlier result be
// passed back in as crc to carry on over more bytes.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32Be(std::string* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xFF));
}

// The type must have four characters. The length counts the data alone, while the checksum covers
// type and data, hence the joined body.
void Chunk(std::string* png, const char* type, const std::string& data) {
    Put32Be(png, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png->append(body);
    Put32Be(png, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// RGB rows as a PNG whose picture data is stored without compression.
std::string PngBytes(int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    std::string raw;
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.append(reinterpret_cast<const char*>(&rgb[size_t(y) * width * 3]), size_t(width) * 3);
    }
    std::string zlib = {char(0x78), char(0x01)};
    // Adler-32 sums run over the raw rows, filter bytes included, but not over the block headers
    // added below.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so 100000 bytes become blocks of 65535 and 34465, the
    // second flagged as last. The test for zero lets empty input still produce one closing block.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        zlib.push_back(char(last ? 1 : 0));
        zlib.push_back(char(n & 0xFF));
        zlib.push_back(char(n >> 8));
        // The length is repeated inverted, low byte first like the length itself; the closing
        // checksum is high byte first.
        zlib.push_back(char(~n & 0xFF));
        zlib.push_back(char((~n >> 8) & 0xFF));
        zlib.append(raw, at, n);
        at += n;
        if (last) break;
    }
    Put32Be(&zlib, (b << 16) | a);
    std::string header;
    Put32Be(&header, uint32_t(width));
    Put32Be(&header, uint32_t(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(&png, "IHDR", header);
    Chunk(&png, "IDAT", zlib);
    Chunk(&png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ShotSheet <out.png> <columns> <scale 1..4> <shot.pcx>...\n");
        return 2;
    }
    // Text that is no number reads as 0 and is clamped to 1, so the divisions by columns and scale
    // are never by zero.
    const int32_t columns = std::clamp(std::atoi(argv[2]), 1, 16);
    const int32_t scale = std::clamp(std::atoi(argv[3]), 1, 4);
    std::vector<sShotImage> shots;
    int32_t cellW = 1, cellH = 1;
    for (int i = 4; i < argc; ++i) {
        sShotImage shot = ReadShotPcx(argv[i]);
        if (shot.width == 0) {
            std::fprintf(stderr, "ShotSheet: cannot read %s\n", argv[i]);
            return 1;
        }
        cellW = std::max(cellW, shot.width / scale);
        cellH = std::max(cellH, shot.height / scale);
        shots.push_back(std::move(shot));
    }
    constexpr int32_t kGap = 4;
    const int32_t count = int32_t(shots.size());
    // Rounds up: 5 shots in 2 columns take 3 rows.
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t used = std::min(columns, count);
    // A gap also runs along both outer edges: two cells of 320 give 640 + 3 * 4 = 652.
    const int32_t width = used * cellW + (used + 1) * kGap;
    const int32_t height = rows * cellH + (rows + 1) * kGap;
    // The dark grey stays visible in the gaps, beside smaller shots and in unfilled cells.
    std::vector<uint8_t> sheet(size_t(width) * height * 3, 40);
    for (int32_t n = 0; n < count; ++n) {
        const sShotImage& shot = shots[size_t(n)];
        const int32_t x0 = kGap + (n % columns) * (cellW + kGap);
        const int32_t y0 = kGap + (n / columns) * (cellH + kGap);
        // Dividing first keeps samples inside the shot: width 641 at scale 2 gives 320 pixels, the
        // last taken from column 638.
        for (int32_t y = 0; y < shot.height / scale; ++y) {
            for (int32_t x = 0; x < shot.width / scale; ++x) {
                const uint8_t* from = shot.At(x * scale, y * scale);
                std::copy(from, from + 3, &sheet[(size_t(y0 + y) * width + x0 + x) * 3]);
            }
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    const std::string png = PngBytes(width, height, sheet);
    out.write(png.data(), std::streamsize(png.size()));
    if (!out) {
        std::fprintf(stderr, "ShotSheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
