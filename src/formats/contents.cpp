/*
 * Turns the bytes stored in a variable into text a person can edit, and such text back into bytes.
 * Going out, ContentsText asks TextOf for the type's notation and falls back to a hex dump when a
 * step on that path yields none, so damaged data is still shown. Coming in, PackVariable takes off
 * the header line, settles name and type and hands the rest to PackContents, which picks a parser
 * by type; PackCsv brackets its lines and joins the path at that same point. Failures travel in
 * the error of the PackedVariable, which has to be looked at before the data, since data may be
 * partly filled when it is set.
 */
#include "formats/contents.h"

#include "formats/characters.h"
#include "formats/number.h"

#include <algorithm>

namespace formats {

namespace {

using Bytes = std::vector<uint8_t>;

// MaxData is the largest size a 16-bit word can state. MaxRows also bounds columns and vector
// elements, because each of those counts is stored in a single byte.
constexpr size_t MaxData = 0xFFFF, MaxRows = 255;
constexpr size_t PictureBytes = PictureWidth / 8 * PictureHeight; // 1008
constexpr std::string_view BytesMarker = "# bytes"; // no equation's first line is this

using Row = std::vector<std::pair<Real, Real>>; // values, real and imaginary part

struct Named {
    uint8_t type;
    const char *name;
};
// Searched in both directions, by TypeName for output and by TypeNamed for header lines. Changing
// a name here makes headers already written with the old one unreadable.
constexpr Named TypeNames[] = {
    {type::Real, "real"},
    {type::Complex, "complex"},
    {0x02, "vector"},
    {0x03, "complex vector"},
    {0x04, "list"},
    {0x05, "complex list"},
    {0x06, "matrix"},
    {0x07, "complex matrix"},
    {0x08, "constant"},
    {0x09, "complex constant"},
    {type::Equation, "equation"},
    {type::String, "string"},
    {type::Picture, "picture"},
    {type::Program, "program"},
    {type::Backup, "backup"},
};

// Low byte first: 2C 01 is 300. There is no bounds check, so callers make sure beforehand that two
// bytes are there.
size_t Word(const Bytes &data, size_t at) {
    return data[at] | data[at + 1] << 8;
}

// Keeps the low 16 bits only. A list with a longer count is still refused, because its values
// alone then exceed MaxData at the end of PutShaped.
void PutWord(Bytes &bytes, size_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Codes up to 0x09 come in pairs, the even one real and the odd one complex, as 0x04 and 0x05 for
// lists. The bound matters: 0x11, a picture, is odd too but has no complex form.
bool IsComplex(uint8_t type) {
    return type <= 0x09 && type % 2 == 1;
}

// The kind of a type of numbers: its real type code.
uint8_t Kind(uint8_t type) {
    // Clearing the low bit takes 0x07 to 0x06, so one case label serves both matrix types. Codes
    // above 0x09 pass unchanged, since their low bit is part of the code.
    return type <= 0x09 ? type & 0xFE : type;
}

size_t ValueBytes(uint8_t type) {
    return IsComplex(type) ? ComplexBytes : RealBytes;
}

// The value of the type at data[at]; none when damaged.
std::optional<std::string> ValueText(const Bytes &data, size_t at, uint8_t type) {
    // The span is made without a check: the caller must know that the whole value lies inside
    // data. ShapeOf establishes that by comparing the exact size.
    std::span<const uint8_t> bytes(data.data() + at, ValueBytes(type));
    std::optional<Real> re = DecodeReal(bytes);
    // A real value is finished here, damaged or not; only a complex one goes on to the second
    // half, which follows the first directly.
    if (!re || !IsComplex(type)) return re ? std::optional(RealText(*re)) : std::nullopt;
    std::optional<Real> im = DecodeReal(bytes.subspan(RealBytes));
    return im ? std::optional(ComplexText(*re, *im)) : std::nullopt;
}

// count values from data[at] on, each through put after the first; false when one is damaged.
bool Values(const Bytes &data, size_t at, size_t count, uint8_t type, std::string &text,
            const char *between) {
    for (size_t k = 0; k < count; k++) {
        std::optional<std::string> value = ValueText(data, at + k * ValueBytes(type), type);
        if (!value) return false;
        // On a damaged value the ones before it have already been appended, so a caller that gets
        // false has to throw the text away.
        text += (k ? between : "") + *value;
    }
    return true;
}

// Where the values begin and how many rows and columns of them: none when the data is not
// laid out as its type says.
struct Shape {
    size_t start = 0, rows = 1, columns = 0;
};
std::optional<Shape> ShapeOf(const Variable &v) {
    const Bytes &d = v.data;
    // The cases below read the first two bytes as counts, so shorter data must leave before them.
    if (v.type > 0x09 || d.size() < 2) {
        if (v.type <= 0x01 || v.type == 0x08 || v.type == 0x09)
            return d.size() == ValueBytes(v.type) ? std::optional(Shape{0, 1, 1}) : std::nullopt;
        return std::nullopt;
    }
    Shape shape;
    switch (Kind(v.type)) {
    case type::Real:
    case type::Constant:
        shape = {0, 1, 1};
        break;
    case type::Vector:
        // A vector begins with a byte that is 1, then its element count: 01 03 starts one of three
        // elements. PutShaped writes the same pair.
        if (d[0] != 1) return std::nullopt;
        shape = {2, 1, d[1]};
        break;
    case type::List:
        shape = {2, 1, Word(d, 0)};
        break;
    case type::Matrix:
        // No text says how many columns no rows have.
        if (d[1] == 0 && d[0] != 0) return std::nullopt;
        // The column count is stored before the row count: 03 02 means two rows of three values,
        // which then follow row by row.
        shape = {2, d[1], d[0]};
        break;
    }
    // The size must match exactly, so data with bytes left over is refused as well as data cut
    // short. The readers of single values rely on this and do no bounds checks of their own.
    if (d.size() != shape.start + shape.rows * shape.columns * ValueBytes(v.type))
        return std::nullopt;
    return shape;
}

// Data that begins with its own length word, as strings, equations and programs do: what
// follows it; none when the word does not say its length.
std::optional<std::span<const uint8_t>> Sized(const Bytes &data) {
    // The word counts the bytes after itself, not its own two. The span returned points into data,
    // which therefore has to outlive it.
    if (data.size() < 2 || Word(data, 0) != data.size() - 2) return std::nullopt;
    return std::span<const uint8_t>(data).subspan(2);
}

// Usable for any type, because PackContents looks for the marker before it looks at the type. The
// bytes then return under the type the header names.
std::string HexText(const Bytes &data) {
    return std::string(BytesMarker) + "\n" + HexLines(data);
}

std::optional<std::string> NumbersText(const Variable &v) {
    std::optional<Shape> shape = ShapeOf(v);
    if (!shape) return std::nullopt;
    std::string text;
    bool whole = true;
    switch (Kind(v.type)) {
    case type::Vector:
        text = "[";
        whole = Values(v.data, shape->start, shape->columns, v.type, text, ",");
        return whole ? std::optional(text + "]\n") : std::nullopt;
    case type::List:
        text = "{";
        whole = Values(v.data, shape->start, shape->columns, v.type, text, ",");
        return whole ? std::optional(text + "}\n") : std::nullopt;
    case type::Matrix:
        text = "[";
        // Two rows of two come out as "[[1,2]", a new line, then " [3,4]]"; the space lines the
        // rows up. A damaged value ends the loop through whole, and a matrix without rows is just
        // "[]".
        for (size_t r = 0; r < shape->rows && whole; r++) {
            text += r ? " [" : "[";
            size_t at = shape->start + r * shape->columns * ValueBytes(v.type);
            whole = Values(v.data, at, shape->columns, v.type, text, ",");
            text += r + 1 < shape->rows ? "]\n" : "]";
        }
        return whole ? std::optional(text + "]\n") : std::nullopt;
    default:
        // Reals and constants, with their complex forms, have no counts in front, so the one value
        // starts at offset 0.
        whole = Values(v.data, 0, 1, v.type, text, "");
        return whole ? std::optional(text + "\n") : std::nullopt;
    }
}

// A quote inside a string is excluded here and so goes out as \x22; written plainly it would end
// the string when read back.
bool StringCharacter(uint8_t c) {
    return Printable(c) && c != '"';
}

bool Tab(char c) {
    return c == '\t';
}

bool ClosingQuote(char c) {
    return c == '"';
}

std::optional<std::string> TextOf(const Variable &v) {
    if (v.type <= 0x09) return NumbersText(v);
    std::optional<std::span<const uint8_t>> body = Sized(v.data);
    // Handled before the check on body because PictureBits tests the length word itself. The
    // sentence produced only describes the picture and cannot be packed again.
    if (v.type == type::Picture) {
        std::optional<Bytes> bits = PictureBits(v.data);
        if (!bits) return std::nullopt;
        size_t dark = 0;
        for (uint8_t byte : *bits)
            dark += size_t(__builtin_popcount(byte));
        return "a picture of 128x63 pixels, " + std::to_string(dark) + " dark\n";
    }
    if (!body) return std::nullopt;
    switch (v.type) {
    case type::String:
        return "\"" + Characters(*body, StringCharacter) + "\"\n";
    case type::Equation:
    case 0x2A:
    case 0x4A:
        return TokensText(*body, "");
    case type::Program:
        return ProgramText(*body);
    }
    // Types with no notation, such as a backup or an unknown code, end here and are shown in hex.
    return std::nullopt;
}

// Reads the values of the calculator's notation: numbers, real or complex, and the brackets,
// braces and commas around them.
class ValueReader {
  public:
    // The text is only viewed and must outlive the reader. Both flags can turn on but not off
    // again: one complex or rounded value anywhere marks the whole text.
    ValueReader(std::string_view text, bool complex) : text_(text), complex_(complex) {}

    bool Complex() const { return complex_; }
    bool Rounded() const { return rounded_; }
    const std::string &Error() const { return error_; }

    // White space is passed over even when the answer is false, so the position may move. That is
    // harmless to the grammar, as white space counts for nothing between tokens, while inside a
    // value it is not accepted.
    bool At(char c) {
        Skip();
        return at_ < text_.size() && text_[at_] == c;
    }
    bool Take(char c) {
        if (!At(c)) return false;
        at_++;
        return true;
    }
    bool Expect(char c) {
        if (Take(c)) return true;
        return Fail(std::string("expected '") + c + "'");
    }
    bool AtEnd() {
        Skip();
        return at_ == text_.size();
    }
    bool Fail(const std::string &why) {
        if (error_.empty()) {
            size_t line = size_t(std::count(text_.begin(), text_.begin() + long(at_), '\n')) + 1;
            std::string_view near = text_.substr(at_, 12);
            near = near.substr(0, near.find('\n'));
            error_ = "line " + std::to_string(line) + ": " + why +
                     (near.empty() ? " at the end" : " at '" + std::string(near) + "'");
        }
        return false;
    }

    // One value: "a", "a+bi", "a-bi" or "bi".
    bool Value(Row &values) {
        Skip();
        // For "3-2i" this reads 3, the sign is taken separately, then 2 is read and the i checked.
        // A sign after the first number commits to an imaginary part, so "1+2" is an error and not
        // a sum.
        RealRead first = ReadReal(text_.substr(at_));
        if (!first.real) return Fail(first.error.empty() ? "expected a number" : first.error);
        at_ += first.length;
        rounded_ = rounded_ || first.rounded;
        Real re = *first.real, im;
        if (at_ < text_.size() && text_[at_] == 'i') {
            at_++;
            // The number just read was the imaginary part: "2i" becomes real part 0, imaginary
            // part 2, with the zero coming from the untouched im.
            std::swap(re, im);
            complex_ = true;
        } else if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
            bool minus = text_[at_++] == '-';
            // The sign has already been consumed, so a second one is disallowed and "1+-2i" fails.
            RealRead second = ReadReal(text_.substr(at_), false);
            // The length test comes first to keep the index that follows inside the text when it
            // ends right after the digits.
            if (!second.real || second.length + at_ >= text_.size() ||
                text_[at_ + second.length] != 'i')
                return Fail(second.error.empty() ? "expected the imaginary part, then i"
                                                 : second.error);
            at_ += second.length + 1;
            rounded_ = rounded_ || second.rounded;
            im = *second.real;
            // The part was read unsigned, so a minus simply makes it negative. Zero is left out,
            // which keeps "1-0i" from storing a negative zero.
            im.negative = im.negative != (minus && !IsZero(im));
            complex_ = true;
        }
        values.push_back({re, im});
        return true;
    }

    // Values parted by commas up to close.
    bool Values(Row &values, char close) {
        // The closing bracket is tested but not taken; the caller does that with Expect. Empty
        // brackets give no values, while "{1,}" fails because a comma must be followed by a value.
        if (At(close)) return true;
        do {
            if (!Value(values)) return false;
        } while (Take(','));
        return At(close) || Fail(std::string("expected ',' or '") + close + "'");
    }

  private:
    void Skip() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            at_++;
    }

    std::string_view text_;
    size_t at_ = 0;
    bool complex_;
    bool rounded_ = false;
    std::string error_;
};

void PutValues(Bytes &data, const Row &values, bool complex) {
    for (const auto &[re, im] : values) {
        uint8_t bytes[RealBytes];
        // The second argument marks the bytes as belonging to a complex number, and both halves
        // carry the mark. For real data im is dropped, which loses nothing because PutShaped is
        // told of any complex value beforehand.
        EncodeReal(re, complex, bytes);
        data.insert(data.end(), bytes, bytes + RealBytes);
        if (!complex) continue;
        EncodeReal(im, true, bytes);
        data.insert(data.end(), bytes, bytes + RealBytes);
    }
}

// The values read as the type's layout; upgrade lets a real kind take complex values.
void PutShaped(PackedVariable &packed, uint8_t type, bool upgrade, bool complex,
               const std::vector<Row> &rows) {
    // A type the header states is binding, so it refuses complex values. With upgrade the type is
    // only a starting point and may change.
    if (complex && !IsComplex(type) && !upgrade) {
        packed.error = "a complex value in a " + TypeName(type) + " (a complex one takes it)";
        return;
    }
    complex = complex || IsComplex(type);
    // A real list 0x04 holding one complex value is stored as 0x05. In a complex type, plain reals
    // gain an imaginary part of zero.
    packed.variable.type = uint8_t(Kind(type) | (complex ? 1 : 0));
    size_t columns = rows.empty() ? 0 : rows[0].size();
    Bytes &data = packed.variable.data;
    switch (Kind(type)) {
    case type::Vector:
        // The errors from here on do not stop the packing, and a later one replaces an earlier
        // one. The count cast to a byte below is only meaningful when no error was set.
        if (columns > MaxRows) packed.error = "more than 255 elements in a vector";
        data = {1, uint8_t(columns)};
        break;
    case type::List:
        PutWord(data, columns);
        break;
    case type::Matrix:
        // The first row sets the width. The stored layout has one column count for the whole
        // matrix, so rows of unequal length cannot be expressed.
        for (const Row &row : rows)
            if (row.size() != columns) packed.error = "rows of different lengths";
        if (rows.size() > MaxRows || columns > MaxRows)
            packed.error = "more than 255 rows or columns";
        data = {uint8_t(columns), uint8_t(rows.size())};
        break;
    }
    for (const Row &row : rows)
        PutValues(data, row, complex);
    if (data.size() > MaxData) packed.error = "too much for one variable";
}

void PackNumbers(std::string_view text, uint8_t type, bool upgrade, PackedVariable &packed) {
    ValueReader reader(text, false);
    // A list, a vector or a single value fills this one row; a matrix starts from none and adds a
    // row at each opening bracket.
    std::vector<Row> rows(1);
    bool read = false;
    switch (Kind(type)) {
    case type::Vector:
        read = reader.Expect('[') && reader.Values(rows[0], ']') && reader.Expect(']');
        break;
    case type::List:
        read = reader.Expect('{') && reader.Values(rows[0], '}') && reader.Expect('}');
        break;
    case type::Matrix:
        rows.clear();
        read = reader.Expect('[');
        // Rows follow one another with nothing but optional white space between them. A comma
        // there ends the loop and then fails on the expected closing bracket.
        while (read && reader.Take('[')) {
            rows.emplace_back();
            read = reader.Values(rows.back(), ']') && reader.Expect(']');
        }
        read = read && reader.Expect(']');
        break;
    default:
        read = reader.Value(rows[0]);
    }
    // The new line that ends written contents is skipped by AtEnd; other trailing text is an
    // error.
    if (read && !reader.AtEnd()) reader.Fail("more than the value");
    packed.rounded = reader.Rounded();
    packed.error = reader.Error();
    // The read flag need not be tested again, because each failure in the reader has left an error
    // behind.
    if (packed.error.empty()) PutShaped(packed, type, upgrade, reader.Complex(), rows);
}

void PackHexBytes(std::string_view text, PackedVariable &packed) {
    // The bytes are taken as they stand, without a check against the type's layout, so that
    // damaged data shown in hex can be packed back unchanged.
    if (!ReadHexBytes(text, packed.variable.data)) packed.error = "not bytes in hex";
}

// Builds the form Sized accepts: a body of three bytes begins 03 00.
Bytes WithLength(const Bytes &body) {
    Bytes data(2 + body.size());
    data[0] = uint8_t(body.size());
    data[1] = uint8_t(body.size() >> 8);
    std::copy(body.begin(), body.end(), data.begin() + 2);
    return data;
}

void PackString(std::string_view text, PackedVariable &packed) {
    // Contents are written with a line end, which is no part of the string. Only line ends go, so
    // a space after the closing quote is still an error.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    Bytes body;
    size_t at = 1;
    // Reading starts after the opening quote and stops on the closing one, which must be the last
    // character: for "ab" in quotes at ends as 3 and the size is 4. Without a closing quote at
    // reaches the size itself and the comparison fails.
    if (text.empty() || text[0] != '"' || !ReadCharacters(text, at, body, ClosingQuote) ||
        at + 1 != text.size()) {
        packed.error = "a string is \"...\" on one line, with \\\" \\\\ and \\xNN escapes";
        return;
    }
    packed.variable.data = WithLength(body);
}

void PackSized(Packed read, PackedVariable &packed) {
    packed.error = read.error;
    packed.variable.data = WithLength(read.bytes);
}

// The contents in the type's text form into packed.variable.
void PackContents(std::string_view text, uint8_t type, bool upgrade, PackedVariable &packed) {
    // Set first so that the hex path and the parsers of text keep it; PutShaped may later replace
    // it with the complex code.
    packed.variable.type = type;
    if (text.starts_with(BytesMarker) &&
        (text.size() == BytesMarker.size() || text[BytesMarker.size()] == '\n'))
        return PackHexBytes(text.substr(BytesMarker.size()), packed);
    if (type <= 0x09) return PackNumbers(text, type, upgrade, packed);
    switch (type) {
    case type::String:
        return PackString(text, packed);
    case type::Equation:
    case 0x2A:
    case 0x4A:
        return PackSized(PackTokens(text, ""), packed);
    case type::Program:
        return PackSized(PackProgram(text), packed);
    case type::Picture:
        packed.error = "a picture is packed from a PNG of 128x63 pixels";
        return;
    }
    packed.error =
        "a " + TypeName(type) + " is packed from its bytes in hex, after a line '# bytes'";
}

std::optional<uint8_t> TypeNamed(std::string_view name) {
    for (const Named &named : TypeNames)
        if (name == named.name) return named.type;
    // Reads back what TypeName writes for a code without a name: "type 0D" has five characters of
    // prefix and two digits, giving 0 << 4 | 13.
    if (name.size() == 7 && name.starts_with("type ") && HexValue(name[5]) >= 0 &&
        HexValue(name[6]) >= 0)
        return uint8_t(HexValue(name[5]) << 4 | HexValue(name[6]));
    return std::nullopt;
}

// "NAME<TAB>TYPE<TAB>SIZE" read, the size only for the reader (it may be left out); false when
// line is no header (nor a program's line, which begins with a colon).
bool ReadHeader(std::string_view line, std::string &name, uint8_t &type) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t at = 0;
    Bytes bytes;
    // A line without a tab leaves at on its end and is no header. The limit of 8 applies to the
    // decoded name, so an escape like \x3A counts once. These tests also make sure that line[0]
    // exists.
    if (!ReadCharacters(line, at, bytes, Tab) || at == line.size() || bytes.empty() ||
        bytes.size() > 8 || line[0] == ':')
        return false;
    std::string_view rest = line.substr(at + 1);
    std::optional<uint8_t> named = TypeNamed(rest.substr(0, rest.find('\t')));
    if (!named) return false;
    // The results are written only after the last test, so a refused line leaves the caller's name
    // and type alone.
    name.assign(bytes.begin(), bytes.end());
    type = *named;
    return true;
}

} // namespace

std::string TypeName(uint8_t type) {
    for (const Named &named : TypeNames)
        if (named.type == type) return named.name;
    return "type " + Hex(type);
}

std::optional<uint8_t> TypeOfExtension(std::string_view extension) {
    if (extension.size() != 4 || !extension.starts_with(".86")) return std::nullopt;
    // Setting this bit turns a capital letter into its small one, so ".86L" and ".86l" are alike.
    switch (extension[3] | 0x20) {
    case 'n':
        return type::Real;
    case 'c':
        return type::Complex;
    case 'v':
        return type::Vector;
    case 'l':
        return type::List;
    case 'm':
        return type::Matrix;
    case 'k':
        return type::Constant;
    case 'e':
        return type::Equation;
    case 's':
        return type::String;
    case 'i':
        return type::Picture;
    case 'p':
        return type::Program;
    }
    return std::nullopt;
}

std::string HeaderLine(const Variable &variable) {
    // A name begun by a colon would read as a program's line.
    Bytes name(variable.name.begin(), variable.name.end());
    // A tab is not printable and goes out as \x09, so the first real tab in the line is sure to
    // end the name.
    std::string text = Characters(name, Printable);
    // An escape takes exactly two digits, so the name ":A" written as "\x3AA" reads back
    // unambiguously.
    if (text.starts_with(':')) text = "\\x3A" + text.substr(1);
    return text + "\t" + TypeName(variable.type) + "\t" + std::to_string(variable.data.size());
}

std::string ContentsText(const Variable &variable) {
    std::optional<std::string> text = TextOf(variable);
    return text ? *text : HexText(variable.data);
}

std::optional<std::string> ContentsCsv(const Variable &v) {
    std::optional<Shape> shape = ShapeOf(v);
    uint8_t kind = Kind(v.type);
    if (!shape || (kind != type::List && kind != type::Vector && kind != type::Matrix))
        return std::nullopt;
    bool matrix = kind == type::Matrix;
    std::string text;
    size_t count = shape->rows * shape->columns, perLine = matrix ? shape->columns : 1;
    // A matrix of two rows by three takes steps of 3, a list steps of 1. With no columns the count
    // is 0 as well, so a step of 0 is never taken.
    for (size_t k = 0; k < count; k += perLine) {
        if (!Values(v.data, shape->start + k * ValueBytes(v.type), perLine, v.type, text, ","))
            return std::nullopt;
        text += "\n";
    }
    return text;
}

PackedVariable PackVariable(std::string_view text, std::optional<uint8_t> type,
                            const std::string &name) {
    PackedVariable packed;
    std::string headerName;
    uint8_t headerType = 0;
    size_t end = text.find('\n');
    // Without a new line, end is npos and the whole text is tried as a header.
    bool header = ReadHeader(text.substr(0, end), headerName, headerType);
    if (header) text = end == std::string_view::npos ? "" : text.substr(end + 1);
    if (!header && !type) {
        packed.error = "no header line (NAME, TAB, TYPE, TAB, SIZE) and no type from -o";
        return packed;
    }
    packed.variable.name = name.empty() ? headerName : name;
    // A header's name already has a fitting length, so the upper limit matters for a name passed
    // in.
    if (packed.variable.name.empty() || packed.variable.name.size() > 8) {
        packed.error = packed.variable.name.empty() ? "no name: give -o NAME.86x or a header line"
                                                    : "a name has 1 to 8 characters";
        return packed;
    }
    // The header's type wins over the one passed in and forbids the upgrade to complex; without a
    // header the passed type allows it.
    PackContents(text, header ? headerType : *type, !header, packed);
    if (!packed.error.empty() && header && packed.error.starts_with("line ")) {
        // Lines are counted in the whole text.
        size_t number = std::stoul(packed.error.substr(5));
        packed.error =
            "line " + std::to_string(number + 1) + packed.error.substr(packed.error.find(':'));
    }
    return packed;
}

std::vector<std::string_view> VariableTexts(std::string_view text) {
    std::vector<std::string_view> texts;
    size_t from = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string name;
        uint8_t type = 0;
        // The first test keeps a piece from being split at its own header. Text standing before
        // the first header becomes a piece of its own.
        if (at > from && ReadHeader(text.substr(at, end - at), name, type)) {
            // Of two line ends before a header, the first closes the last line and the second is
            // the blank separator, which is left out. The bound keeps the look back inside the
            // current piece.
            size_t before = at >= from + 2 && text.substr(at - 2, 2) == "\n\n" ? at - 1 : at;
            texts.push_back(text.substr(from, before - from));
            from = at;
        }
        at = end + 1;
    }
    // The last piece is added unconditionally, so even empty text yields one entry. The views
    // point into text and are valid only as long as it is.
    texts.push_back(text.substr(from));
    return texts;
}

PackedVariable PackCsv(std::string_view text, uint8_t type, const std::string &name) {
    PackedVariable packed;
    packed.variable.name = name;
    std::string shaped;
    bool matrix = Kind(type) == type::Matrix;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // Lines "1,2" and "3,4" become "{1,2 ,3,4}" for a list, where a comma joins the lines, and
        // "[[1,2] [3,4]]" for a matrix, with line ends as the white space. Blank lines add
        // nothing, as they would otherwise make an empty element or row.
        if (line.find_first_not_of(" \t\r") != std::string_view::npos)
            shaped += std::string(shaped.empty() || matrix ? "" : ",") + (matrix ? "[" : "") +
                      std::string(line) + (matrix ? "]\n" : "\n");
        at = end + 1;
    }
    const char *open = matrix ? "[" : Kind(type) == type::List ? "{" : "[";
    const char *close = matrix ? "]" : Kind(type) == type::List ? "}" : "]";
    if (Kind(type) != type::List && Kind(type) != type::Vector && !matrix) {
        packed.error = "CSV makes a list, a vector or a matrix";
        return packed;
    }
    // The joined string is a temporary that lasts until this call returns. Upgrading is on, so one
    // complex value turns the whole list, vector or matrix complex.
    PackContents(open + shaped + close, type, true, packed);
    return packed;
}

std::optional<Bytes> PictureBits(const Bytes &data) {
    // Both the total size and the length word must fit: 1010 bytes beginning F0 03.
    if (data.size() != 2 + PictureBytes || Word(data, 0) != PictureBytes) return std::nullopt;
    return Bytes(data.begin() + 2, data.end());
}

// Expects the 1008 bytes PictureBits returns; with another size the result would not be taken for
// a picture again.
Bytes PictureData(const Bytes &bits) {
    return WithLength(bits);
}

} // namespace formats
