/*
 * Builds the starting contents of a calculator folder: a set of variables and a screen image,
 * already in the calculator's byte layouts. Each entry of SampleVariables goes through the helper
 * for its type, and numbers, alone or inside complex values, lists and matrices, all come down to
 * the 10 bytes of RealBytes. The picture and the screen share one plotting routine. Memory seeds
 * an unused folder from both, and takes the screen alone when lcd.bin has the wrong size.
 */
#include "ti86/samples.h"

#include "formats/program_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace ti86 {

namespace {

constexpr int Width = 128, RowBytes = Width / 8;

// A monochrome image of rows × 128 pixels: a graph screen with both axes and their tick marks,
// and curve plotted over one period each side of the y axis.
std::vector<uint8_t> Graph(int rows, double (*curve)(double)) {
    std::vector<uint8_t> bytes(size_t(rows * RowBytes), 0);
    // Points off the image are dropped, so callers need not clip. Pixel x = 10 is bit 0x20 of its
    // row's second byte.
    auto set = [&](int x, int y) {
        if (x >= 0 && x < Width && y >= 0 && y < rows)
            bytes[size_t(y * RowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
    };
    int originX = Width / 2, originY = rows / 2;
    for (int x = 0; x < Width; x++)
        set(x, originY);
    for (int y = 0; y < rows; y++)
        set(originX, y);
    // Starting at the remainder puts a tick on the origin itself: with 63 rows originY is 31, so
    // the ticks down the y axis fall on 7, 15, 23, 31 and so on.
    for (int x = originX % 8; x < Width; x += 8)
        set(x, originY - 1), set(x, originY + 1);
    for (int y = originY % 8; y < rows; y += 8)
        set(originX - 1, y), set(originX + 1, y);

    // Integer division: 64 rows give 24 and 63 give 23, which keeps a curve within ±1 inside the
    // image.
    double amplitude = rows * 3 / 8;
    int previous = 0;
    for (int x = 0; x < Width; x++) {
        double t = 2 * std::numbers::pi * (x - originX) / originX;
        int y = originY - int(std::lround(amplitude * curve(t)));
        // Each column is filled from the previous column's height to its own, so steep parts stay
        // joined; the first column has none before it.
        int from = x == 0 ? y : previous;
        for (int v = std::min(from, y); v <= std::max(from, y); v++)
            set(x, v);
        previous = y;
    }
    return bytes;
}

// Low byte first, and only the low 16 bits are kept: 1008 becomes F0 03.
void PutWord(std::vector<uint8_t> &bytes, size_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Programs, strings, equations and pictures begin with the length of what follows.
std::vector<uint8_t> Sized(const std::vector<uint8_t> &body) {
    std::vector<uint8_t> bytes;
    PutWord(bytes, body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<uint8_t> Sized(const std::string &text) {
    return Sized(std::vector<uint8_t>(text.begin(), text.end()));
}

// Programs and equations are tokens, written here as their text.
std::vector<uint8_t> ProgramOf(const std::string &text) {
    return Sized(formats::PackProgram(text).bytes);
}

std::vector<uint8_t> EquationOf(const std::string &text) {
    return Sized(formats::PackTokens(text, "").bytes);
}

// Both parts of a complex value are marked as halves of one.
std::vector<uint8_t> ComplexOf(double re, double im) {
    std::vector<uint8_t> bytes = RealBytes(re), imaginary = RealBytes(im);
    bytes.insert(bytes.end(), imaginary.begin(), imaginary.end());
    // Bytes 0 and 10 are the two sign bytes; OR leaves a negative part's 0x80 in place.
    bytes[0] |= 1;
    bytes[10] |= 1;
    return bytes;
}

std::vector<uint8_t> Reals(std::initializer_list<double> values) {
    std::vector<uint8_t> bytes;
    for (double value : values) {
        std::vector<uint8_t> real = RealBytes(value);
        bytes.insert(bytes.end(), real.begin(), real.end());
    }
    return bytes;
}

std::vector<uint8_t> List(std::initializer_list<double> values) {
    std::vector<uint8_t> bytes;
    // The count is of elements, not bytes: five values give 05 00 and then 50 bytes.
    PutWord(bytes, values.size());
    std::vector<uint8_t> elements = Reals(values);
    bytes.insert(bytes.end(), elements.begin(), elements.end());
    return bytes;
}

std::vector<uint8_t> Matrix(uint8_t rows, uint8_t columns, std::initializer_list<double> values) {
    // Columns come before rows, so a 2 by 3 matrix begins 03 02. The number of values has to be
    // rows times columns.
    std::vector<uint8_t> bytes{columns, rows};
    std::vector<uint8_t> elements = Reals(values);
    bytes.insert(bytes.end(), elements.begin(), elements.end());
    return bytes;
}

std::string Repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; i++)
        all += text;
    return all;
}

// The value stored as a variable's type, from which its file's extension is chosen.
enum Type : uint8_t {
    Real = 0x00,
    Complex = 0x01,
    RealList = 0x04,
    RealMatrix = 0x06,
    Constant = 0x08,
    Equation = 0x0A,
    String = 0x0C,
    Picture = 0x11,
    Program = 0x12,
};

} // namespace

// Printing in scientific form rounds to 14 digits and gives the exponent: -0.0425 prints as
// 4.2500000000000e-02, so the bytes are 80, FE FB, 42 50 and five zeros. Zero skips this and keeps
// exponent word 0xFC00.
std::vector<uint8_t> RealBytes(double value) {
    std::vector<uint8_t> bytes(10, 0);
    bytes[0] = value < 0 ? 0x80 : 0x00;
    std::string digits(14, '0');
    int exponent = 0;
    if (value != 0) {
        char text[32]; // d.ddddddddddddde±xx
        std::snprintf(text, sizeof text, "%.13e", std::fabs(value));
        digits = std::string(1, text[0]) + std::string(text + 2, 13);
        // Index 15 is the "e", so this starts at the exponent's sign.
        exponent = std::atoi(text + 16);
    }
    uint16_t biased = uint16_t(0xFC00 + exponent);
    bytes[1] = uint8_t(biased);
    bytes[2] = uint8_t(biased >> 8);
    for (int i = 0; i < 7; i++)
        bytes[size_t(3 + i)] =
            uint8_t((digits[size_t(2 * i)] - '0') << 4 | (digits[size_t(2 * i + 1)] - '0'));
    return bytes;
}

std::vector<Variable> SampleVariables() {
    return {
        {Program, "HELLO", ProgramOf(":ClLCD\n:Disp \"HELLO, WORLD\"\n:Pause\n")},
        {Program, "QUAD",
         ProgramOf(":Prompt A,B,C\n:B^2-4*A*C->D\n:If D<0\n:Then\n:Disp \"COMPLEX ROOTS\"\n:End\n"
                   ":Disp ([negative]B+[square root]D)/(2A)\n"
                   ":Disp ([negative]B-[square root]D)/(2A)\n")},
        {Program, "PRIMES",
         ProgramOf(":Prompt N\n:{2}->P\n:For(I,3,N,2)\n:1->F\n:For(J,1,dimL P)\n"
                   ":If fPart(I/P(J))==0\n:0->F\n:End\n:If F\n:aug(P,{I})->P\n:End\n:Disp P\n")},
        {Program, "DICE", ProgramOf(":ClLCD\n:int (6rand+1)->D\n:Outpt(4,10,D)\n")},
        {Program, "MAZE",
         ProgramOf(":ClDrw\n:FnOff\n" + Repeat(":Line(rand*9,rand*9,rand*9,rand*9)\n", 40) +
                   ":Pause\n")},
        {Real, "A", RealBytes(3.5)},
        {Real, "RATE", RealBytes(-0.0425)},
        {Real, "TAU", RealBytes(2 * std::numbers::pi)},
        {Complex, "Z", ComplexOf(3, 4)},
        {Constant, "G", RealBytes(9.80665)},
        {RealList, "SCORES", List({87, 92.5, 78, 100, 64})},
        {RealMatrix, "M", Matrix(2, 3, {1, 2, 3, 4, 5, 6})},
        {String, "GREET", Sized("HELLO TI-86")},
        {String, "NAME", Sized("Tarvik")},
        {Equation, "y1", EquationOf("sin x")},
        {Picture, "WAVE", Sized(Graph(63, [](double t) { return std::cos(t); }))},
    };
}

std::array<uint8_t, LcdBytes> SampleLcd() {
    // 64 rows of 16 bytes fill the 1024 of the LCD exactly; more rows would overrun the copy
    // below.
    std::vector<uint8_t> graph = Graph(64, [](double t) { return std::sin(t); });
    std::array<uint8_t, LcdBytes> lcd{};
    std::copy(graph.begin(), graph.end(), lcd.begin());
    return lcd;
}

} // namespace ti86
