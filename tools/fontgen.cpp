// Converts an 8x14 PSF console font (PSF1 or PSF2, with its Unicode table) into the code page
// 437 glyph table the emulated screen draws, with the Unicode character of each code for text
// dumps: fontgen FONT.psf.gz OUTPUT.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int GlyphHeight = 14;
using Glyph = std::array<uint8_t, GlyphHeight>;

// The Unicode character of each code page 437 code; 0..31 and 127 as the glyphs the PC shows.
// clang-format off
constexpr char32_t Cp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Characters a font may lack, with look-alikes to try in their place.
const std::multimap<char32_t, char32_t> StandIns = {
    {0x25CB, 0x25EF}, {0x25CB, 0x26AA}, {0x2219, 0x00B7}, {0x00DF, 0x03B2}, {0x20A7, 'P'},
    {0x2310, 0x00AC}, {0x221E, '8'},    {0x2229, 'n'},    {0x2261, '='},    {0x207F, 'n'},
};

// The right and left triangles, drawn here: console fonts tend to map them to arrows.
Glyph Triangle(bool right) {
    Glyph g{};
    for (int row = 0; row < 11; ++row) {
        int fromTip = std::min(row, 10 - row);
        int length = fromTip < 5 ? fromTip + 1 : 7;
        unsigned run = (1u << length) - 1;
        g[2 + row] = static_cast<uint8_t>(right ? run << (8 - length) : run << 1);
    }
    return g;
}

struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> index; // Unicode character -> glyph
};

bool ReadAll(const char *path, std::vector<uint8_t> &out) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    uint8_t buffer[8192];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    gzclose(file);
    return n == 0;
}

uint32_t Le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Decodes one UTF-8 character at p (PSF2 tables are UTF-8); advances p.
char32_t Utf8(const uint8_t *&p, const uint8_t *end) {
    char32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    while (more-- > 0 && p < end)
        c = c << 6 | (*p++ & 0x3F);
    return c;
}

bool ParsePsf1(const std::vector<uint8_t> &data, Font &font) {
    int count = data[2] & 1 ? 512 : 256;
    int height = data[3];
    bool hasTable = data[2] & 6;
    size_t offset = 4;
    if (height != GlyphHeight || data.size() < offset + size_t(count) * height) return false;
    for (int i = 0; i < count; ++i, offset += height) {
        Glyph g;
        std::copy_n(&data[offset], GlyphHeight, g.begin());
        font.glyphs.push_back(g);
    }
    for (int i = 0; hasTable && i < count && offset + 1 < data.size();) {
        char32_t c = data[offset] | data[offset + 1] << 8;
        offset += 2;
        if (c == 0xFFFF)
            ++i;
        else if (c != 0xFFFE)
            font.index.emplace(c, i);
    }
    return true;
}

bool ParsePsf2(const std::vector<uint8_t> &data, Font &font) {
    if (data.size() < 32) return false;
    uint32_t headerSize = Le32(&data[8]), flags = Le32(&data[12]), count = Le32(&data[16]);
    uint32_t bytesPerGlyph = Le32(&data[20]), height = Le32(&data[24]), width = Le32(&data[28]);
    if (height != GlyphHeight || width != 8 || bytesPerGlyph != GlyphHeight) return false;
    size_t offset = headerSize;
    if (data.size() < offset + size_t(count) * bytesPerGlyph) return false;
    for (uint32_t i = 0; i < count; ++i, offset += bytesPerGlyph) {
        Glyph g;
        std::copy_n(&data[offset], GlyphHeight, g.begin());
        font.glyphs.push_back(g);
    }
    const uint8_t *p = data.data() + offset, *end = data.data() + data.size();
    for (uint32_t i = 0; (flags & 1) && i < count && p < end;) {
        if (*p == 0xFF) {
            ++i;
            ++p;
        } else if (*p == 0xFE)
            ++p;
        else
            font.index.emplace(Utf8(p, end), i);
    }
    return true;
}

bool Parse(const std::vector<uint8_t> &data, Font &font) {
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(data, font);
    if (data.size() >= 4 && Le32(data.data()) == 0x864AB572) return ParsePsf2(data, font);
    return false;
}

const Glyph *Find(const Font &font, char32_t c) {
    auto hit = font.index.find(c);
    return hit == font.index.end() ? nullptr : &font.glyphs[hit->second];
}

Glyph GlyphFor(const Font &font, int code) {
    char32_t c = Cp437[code];
    if (code == 0 || code == 32 || code == 255) return Glyph{}; // blanks whatever the font says
    if (c == 0x25BA || c == 0x25C4) return Triangle(c == 0x25BA);
    if (const Glyph *g = Find(font, c)) return *g;
    auto [first, last] = StandIns.equal_range(c);
    for (auto it = first; it != last; ++it)
        if (const Glyph *g = Find(font, it->second)) return *g;
    std::fprintf(stderr, "fontgen: no glyph for code %d (U+%04X); drawn as a box\n", code,
                 unsigned(c));
    Glyph box{};
    for (int row = 2; row < 12; ++row)
        box[row] = row == 2 || row == 11 ? 0x7E : 0x42;
    return box;
}

bool Write(const char *path, const Font &font) {
    FILE *out = std::fopen(path, "w");
    if (!out) return false;
    std::fprintf(out, "// Generated by fontgen from the console font; do not edit.\n"
                      "#include \"pc/screen.h\"\n\nconst char32_t pc::Cp437Unicode[256] = {\n");
    for (int code = 0; code < 256; ++code)
        std::fprintf(out, "%s0x%04X,%s", code % 8 ? " " : "    ", unsigned(Cp437[code]),
                     code % 8 == 7 ? "\n" : "");
    std::fprintf(out, "};\n\nconst uint8_t pc::Font437[256][14] = {\n");
    for (int code = 0; code < 256; ++code) {
        Glyph g = GlyphFor(font, code);
        std::fprintf(out, "    {");
        for (int row = 0; row < GlyphHeight; ++row)
            std::fprintf(out, "0x%02X%s", g[row], row + 1 < GlyphHeight ? ", " : "");
        std::fprintf(out, "}, // %d\n", code);
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> data;
    Font font;
    if (!ReadAll(argv[1], data) || !Parse(data, font)) {
        std::fprintf(stderr, "fontgen: %s is not an 8x14 PSF font\n", argv[1]);
        return 1;
    }
    if (!Write(argv[2], font)) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
