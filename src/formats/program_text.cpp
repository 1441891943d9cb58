/*
 * Turns calculator programs and equations into editable text and back, keeping the bytes through
 * the round trip. Going out, tokens are cut into lines, NextPiece walks a line token by token, and
 * LineText tests its result with LexLine, the same lexer that packs typed text; what would read
 * back differently is spaced or written raw. Coming in, lines lose their prefix, LexLine takes the
 * longest match at each place, and errors get a line number. ProgramText and PackProgram wrap this
 * with the forms told apart by leading bytes, shown as a marker line or an AsmPrgm line.
 */
#include "formats/program_text.h"

#include "formats/characters.h"
#include "formats/tokens.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace formats {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t HardReturn = 0xD6; // ends a line of plain text and of assembly hex
// Name1 to Name8 are eight codes in a row, 33 to 3A, one for each length, so a longer name has no
// token.
constexpr size_t MaxName = 8;
constexpr std::string_view UnitOpen = "[unit ";
constexpr std::string_view PlainMarker = "plain text",
                           LockedPlainMarker = "plain text, edit-locked",
                           LockedMarker = "edit-locked", CompiledMarker = "compiled",
                           AsmName = "AsmPrgm";

// ASCII only, whatever the locale: the bytes of a UTF-8 sign such as the degree mark are no
// letters and cannot join a name.
bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAlnum(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9');
}

// One token read from a line: its bytes and the length of its text; length 0 when there is
// none at that place.
struct Lexeme {
    Bytes bytes;
    size_t length = 0;
};

// Needs a non-empty text, since text[0] picks the list. Only a strictly longer spelling replaces
// the best, so "<=" beats "<" wherever the two stand in the list.
Lexeme LongestSpelling(std::string_view text) {
    Lexeme best;
    for (const Spelling &spelling : SpellingsFrom(text[0]))
        if (spelling.text.size() > best.length && text.starts_with(spelling.text))
            best = {spelling.bytes, spelling.text.size()};
    return best;
}

// The code itself holds the length, so no length byte follows: "ABC" gives 35 41 42 43. Reading
// stops after eight characters, and the rest of a longer word becomes the next token.
Lexeme UserName(std::string_view text) {
    if (!IsAlpha(text[0])) return {};
    size_t length = 1;
    while (length < text.size() && length < MaxName && IsAlnum(text[length]))
        length++;
    Bytes bytes{uint8_t(token::Name1 + length - 1)};
    bytes.insert(bytes.end(), text.begin(), text.begin() + long(length));
    return {bytes, length};
}

// A number's characters: digits and points, then E and the exponent's digits.
Lexeme NumberLiteral(std::string_view text) {
    size_t length = 0;
    // The cast is needed because isdigit is undefined for negative values, which a char above 7F
    // can be.
    while (length < text.size() && (std::isdigit(uint8_t(text[length])) || text[length] == '.'))
        length++;
    if (length == 0) return {};
    // The E belongs to the number only when a digit follows: "2E3" is one number, but in "2E" the
    // number ends at 2 and E is read next as a name.
    if (length + 1 < text.size() && text[length] == 'E' &&
        std::isdigit(uint8_t(text[length + 1]))) {
        length++;
        while (length < text.size() && std::isdigit(uint8_t(text[length])))
            length++;
    }
    Bytes bytes{token::Number};
    bytes.insert(bytes.end(), text.begin(), text.begin() + long(length));
    bytes.push_back(0);
    return {bytes, length};
}

bool EndsUnitName(char c) {
    return c == '>' || c == ']' || c == ' ';
}

// Leaves out the very characters at which EndsUnitName stops, so a name holding one cannot end
// early when its text is read again.
bool UnitCharacter(uint8_t c) {
    return Printable(c) && !EndsUnitName(char(c));
}

// The quote is left out because ClosingQuote ends the string there; the two must change together.
bool StringCharacter(uint8_t c) {
    return Printable(c) && c != '"';
}

bool ClosingQuote(char c) {
    return c == '"';
}

bool Never(char) {
    return false;
}

// "[unit FROM>TO]".
Lexeme UnitConversion(std::string_view text) {
    if (!text.starts_with(UnitOpen)) return {};
    size_t at = UnitOpen.size();
    Bytes from, to;
    if (!ReadCharacters(text, at, from, EndsUnitName) || at >= text.size() || text[at] != '>')
        return {};
    at++;
    if (!ReadCharacters(text, at, to, EndsUnitName) || at >= text.size() || text[at] != ']')
        return {};
    // Each length has to fit in its one byte. "[unit m>cm]" becomes 3E, 01, the byte of m, 02, the
    // two bytes of cm.
    if (from.size() > 255 || to.size() > 255) return {};
    Bytes bytes{token::Unit, uint8_t(from.size())};
    bytes.insert(bytes.end(), from.begin(), from.end());
    bytes.push_back(uint8_t(to.size()));
    bytes.insert(bytes.end(), to.begin(), to.end());
    return {bytes, at + 1};
}

// A label's name after Lbl or Goto: one space, letters and digits, then the 00.
void LabelName(std::string_view text, Lexeme &lexeme) {
    // The length is still that of the word Lbl or Goto, so reading goes on behind it. "Lbl A1"
    // gives E0 41 31 00; without a label only the code and the 00 remain.
    size_t at = lexeme.length;
    if (at < text.size() && text[at] == ' ') at++;
    while (at < text.size() && IsAlnum(text[at]))
        lexeme.bytes.push_back(uint8_t(text[at++]));
    lexeme.bytes.push_back(0);
    lexeme.length = at;
}

// The characters up to the closing quote; at the end of the line without one, the string
// stops there, closed unless the line is the program's last (whose string ran to its end).
bool QuotedString(std::string_view text, bool last, Lexeme &lexeme) {
    size_t at = 1;
    lexeme.bytes = {token::String};
    if (!ReadCharacters(text, at, lexeme.bytes, ClosingQuote)) return false;
    bool closed = at < text.size();
    // An unclosed string on the last line gets no 00, which is how NextPiece's text without a
    // closing quote returns to a string that ran to the program's end.
    if (closed || !last) lexeme.bytes.push_back(0);
    lexeme.length = closed ? at + 1 : at;
    return true;
}

// The bytes of a line of tokens; none, and error saying where, when it cannot be read.
std::optional<Bytes> LexLine(std::string_view line, bool last, std::string &error) {
    // An empty line gives empty bytes, which is a success; nullopt alone means failure.
    Bytes bytes;
    for (size_t at = 0; at < line.size();) {
        std::string_view rest = line.substr(at);
        // Spaces between tokens carry no bytes, so LineText can add them freely. Those inside a
        // string are taken by QuotedString and do not reach this test.
        if (rest[0] == ' ') {
            at++;
            continue;
        }
        Lexeme lexeme;
        if (rest[0] == '"') {
            if (!QuotedString(rest, last, lexeme)) lexeme.length = 0;
        } else if (rest[0] == '\\') {
            // Four characters of text, \xNN, stand for one byte, added as it is even when it is
            // only part of a token.
            if (std::optional<uint8_t> byte = EscapedByte(rest)) lexeme = {{*byte}, 4};
        } else {
            // On equal length the table's spelling stays, as the others must be longer to win: "x"
            // is the y-variable 32 01 78, while "xa" is the user name 34 78 61.
            lexeme = LongestSpelling(rest);
            for (const Lexeme &other : {UserName(rest), NumberLiteral(rest), UnitConversion(rest)})
                if (other.length > lexeme.length) lexeme = other;
            // A user name has at least two bytes, so this finds only the bare word. In "LblA" the
            // longer user name has won already; a label needs the space before it.
            if (lexeme.bytes.size() == 1 &&
                (lexeme.bytes[0] == token::Lbl || lexeme.bytes[0] == token::Goto))
                LabelName(rest, lexeme);
        }
        if (lexeme.length == 0) {
            error = "cannot read '" +
                    std::string(rest.substr(0, std::min<size_t>(rest.size(), 12))) + "'";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), lexeme.bytes.begin(), lexeme.bytes.end());
        at += lexeme.length;
    }
    return bytes;
}

// Compares count as well as values, since equal with four iterators is false for unequal lengths.
// Text that cannot be lexed is simply a mismatch, so its message is dropped.
bool ReadsBack(const std::string &text, std::span<const uint8_t> bytes, bool last) {
    std::string ignored;
    std::optional<Bytes> read = LexLine(text, last, ignored);
    return read && std::equal(read->begin(), read->end(), bytes.begin(), bytes.end());
}

// A token of a line as text, with its bytes.
struct Piece {
    // A view into the caller's tokens, which must outlive the piece.
    std::span<const uint8_t> bytes;
    std::string text;
    bool word = false; // a command or function by its name, spaced from what follows
};

size_t ZeroFrom(std::span<const uint8_t> t, size_t from) {
    size_t at = from;
    while (at < t.size() && t[at] != 0)
        at++;
    return at;
}

// The token at the start of t, up to the end of t at most; its text as the token reads, or, when
// its data runs past the end, all of t raw.
Piece NextPiece(std::span<const uint8_t> t) {
    // Needs at least one byte and returns at least one, so loops that step by the piece's size
    // keep moving.
    uint8_t b = t[0];
    auto whole = [&](size_t length, std::string text) {
        return length <= t.size() ? Piece{t.first(length), std::move(text)} : Piece{t, Raw(t)};
    };
    // Clamped to t because the text is built before whole checks that the token fits.
    auto chars = [&](size_t from, size_t length) {
        size_t end = std::min(t.size(), from + length);
        return std::string(t.begin() + long(std::min(from, end)), t.begin() + long(end));
    };
    auto unitName = [&](size_t from, size_t length) {
        size_t end = std::min(t.size(), from + length);
        return Characters(t.subspan(std::min(from, end), end - std::min(from, end)), UnitCharacter);
    };
    switch (b) {
    case token::Prefix3D:
    case token::Prefix8E: {
        // A code without a name gives empty text, which reads back as no bytes; LineText's check
        // then fails and writes the token raw.
        const char *name = t.size() > 1 ? TokenName(b, t[1]) : nullptr;
        return whole(2, name ? name : "");
    }
    case token::String: {
        size_t end = ZeroFrom(t, 1);
        std::string text = "\"" + Characters(t.subspan(1, end - 1), StringCharacter);
        if (end == t.size()) return {t, text};
        return {t.first(end + 1), text + "\""};
    }
    case token::YVar:
    case token::Equation:
    case token::Stat:
        if (t.size() < 2) return {t, Raw(t)};
        // Code, length byte, name: 3B 02 79 31 is y1, four bytes in all.
        return whole(2 + size_t(t[1]), chars(2, t[1]));
    case token::Unit: {
        // The second length lies behind the first name, at 2 + first. If it is past the end it
        // counts as 0 here, and the next test then gives the rest raw.
        size_t first = t.size() > 1 ? t[1] : 0, second = t.size() > 2 + first ? t[2 + first] : 0;
        if (t.size() < 3 + first) return {t, Raw(t)};
        return whole(3 + first + second, std::string(UnitOpen) + unitName(2, first) + ">" +
                                             unitName(3 + first, second) + "]");
    }
    case token::Number:
    case token::Lbl:
    case token::Goto: {
        size_t end = ZeroFrom(t, 1);
        // The lexer adds a 00 to each number and label, so text could not show that it is missing;
        // only raw bytes can.
        if (end == t.size()) return {t, Raw(t)};
        std::string text = chars(1, end - 1);
        if (b != token::Number) text = (b == token::Lbl ? "Lbl " : "Goto ") + text;
        return {t.first(end + 1), text};
    }
    default:
        // The code less 0x32 is the name's length: 35 has three characters and takes four bytes.
        if (b >= token::Name1 && b <= token::Name8)
            return whole(size_t(b - 0x32) + 1, chars(1, b - 0x32u));
        const char *name = TokenName(0, b);
        // A word is a name ending in a letter: "Disp" is one, "+" and "sin^-1" are not.
        return {t.first(1), name ? name : "", name && IsAlpha(std::string_view(name).back())};
    }
}

// Whether a reader would want a space between a and b; the text reads back either way.
bool Spaced(const Piece &a, const Piece &b) {
    char next = b.text.empty() ? 0 : b.text[0];
    return a.word && (IsAlnum(next) || next == '"' || next == '[' || next == '{');
}

// One line's tokens as text: spaced where a reader wants it or where they would run together.
std::string LineText(std::span<const uint8_t> line, bool last) {
    std::vector<Piece> pieces;
    for (size_t at = 0; at < line.size();) {
        Piece piece = NextPiece(line.subspan(at));
        // Tested as a last line so that an unclosed string passes without its 00; TokenLines
        // leaves such a string only at the end of the tokens.
        if (!ReadsBack(piece.text, piece.bytes, true)) piece = {piece.bytes, Raw(piece.bytes)};
        at += piece.bytes.size();
        pieces.push_back(std::move(piece));
    }
    // The second version, with a space between all pieces, is the fallback for what pairs miss:
    // "^", "-" and "1" pass two by two, yet "^-1" reads as the single token 49.
    std::string text, spaced;
    for (size_t k = 0; k < pieces.size(); k++) {
        const Piece &piece = pieces[k];
        if (k > 0) {
            const Piece &before = pieces[k - 1];
            // Names A and B side by side would read as the one name AB, so the joined text is
            // lexed and gets a space when the pair's bytes do not come back.
            Bytes pair(before.bytes.begin(), before.bytes.end());
            pair.insert(pair.end(), piece.bytes.begin(), piece.bytes.end());
            if (Spaced(before, piece) || !ReadsBack(before.text + piece.text, pair, true))
                text += ' ';
            spaced += ' ';
        }
        text += piece.text;
        spaced += piece.text;
    }
    // A name that runs on past its neighbour: every token on its own reads back.
    return ReadsBack(text, line, last) ? text : spaced;
}

// n separators give n + 1 lines, empty ones included. Even no bytes give one line, which AsmText
// relies on for lines[0].
std::vector<std::span<const uint8_t>> Split(std::span<const uint8_t> bytes, uint8_t end) {
    std::vector<std::span<const uint8_t>> lines;
    size_t from = 0;
    for (size_t at = 0; at <= bytes.size(); at++)
        if (at == bytes.size() || bytes[at] == end) {
            lines.push_back(bytes.subspan(from, at - from));
            from = at + 1;
        }
    return lines;
}

// Tokens split at the new-line token, a token's own data never split.
std::vector<std::span<const uint8_t>> TokenLines(std::span<const uint8_t> tokens) {
    std::vector<std::span<const uint8_t>> lines;
    size_t from = 0;
    for (size_t at = 0;;) {
        if (at == tokens.size() || tokens[at] == token::NewLine) {
            lines.push_back(tokens.subspan(from, at - from));
            if (at == tokens.size()) return lines;
            from = ++at;
        } else {
            // Stepping over whole tokens keeps a 6F inside a string or name from ending the line.
            // A string without its 00 takes all the rest, later new lines too.
            at += NextPiece(tokens.subspan(at)).bytes.size();
        }
    }
}

// A final new line opens no further line: "a\n" is one line, "a\n\n" two, empty text none. That
// fits the writers above and below, which end each line with one. A \r before the new line is
// dropped.
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? "" : text.substr(end + 1);
    }
    return lines;
}

std::string_view WithoutPrefix(std::string_view line, std::string_view prefix) {
    if (!prefix.empty() && line.starts_with(prefix)) line.remove_prefix(prefix.size());
    return line;
}

std::string LineError(size_t line, const std::string &what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Lines of characters joined by separator, each of them prefixed.
std::string CharacterLines(std::span<const uint8_t> bytes, uint8_t separator,
                           std::string_view prefix, bool (*keep)(uint8_t)) {
    std::string text;
    for (std::span<const uint8_t> line : Split(bytes, separator))
        text += std::string(prefix) + Characters(line, keep) + "\n";
    return text;
}

// The reverse of CharacterLines, from the line first on.
Packed PackCharacterLines(const std::vector<std::string_view> &lines, size_t first,
                          uint8_t separator, std::string_view prefix) {
    Packed packed;
    for (size_t k = first; k < lines.size(); k++) {
        std::string_view line = WithoutPrefix(lines[k], prefix);
        size_t at = 0;
        // Placed between lines and not behind the last, the inverse of Split: D6 41 is an empty
        // line followed by A.
        if (k > first) packed.bytes.push_back(separator);
        if (!ReadCharacters(line, at, packed.bytes, Never)) {
            packed.error = LineError(k + 1, "an escape that is not \\xNN, \\\\ or \\\"");
            return packed;
        }
    }
    return packed;
}

bool HexCharacter(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Here hex is still characters, in lines parted by D6. The first shares its text line with
// AsmPrgm, and when it is empty no space is written.
std::string AsmText(std::span<const uint8_t> hex) {
    std::vector<std::span<const uint8_t>> lines = Split(hex, HardReturn);
    std::string text = ":" + std::string(AsmName);
    if (!lines[0].empty()) text += " " + Characters(lines[0], HexCharacter);
    text += "\n";
    for (size_t k = 1; k < lines.size(); k++)
        text += ":" + Characters(lines[k], HexCharacter) + "\n";
    return text;
}

std::string CompiledText(std::span<const uint8_t> code) {
    return std::string(CompiledMarker) + "\n" + HexLines(code);
}

// Stops at the first bad line; bytes read before it stay in the result, so error has to be looked
// at first.
Packed PackHex(const std::vector<std::string_view> &lines, size_t first) {
    Packed packed;
    for (size_t k = first; k < lines.size() && packed.error.empty(); k++)
        if (!ReadHexBytes(lines[k], packed.bytes))
            packed.error = LineError(k + 1, "not bytes in hex");
    return packed;
}

Packed Prefixed(Bytes prefix, Packed packed) {
    prefix.insert(prefix.end(), packed.bytes.begin(), packed.bytes.end());
    packed.bytes = std::move(prefix);
    return packed;
}

Packed PackTokenLines(const std::vector<std::string_view> &lines, size_t first,
                      std::string_view prefix) {
    Packed packed;
    for (size_t k = first; k < lines.size(); k++) {
        std::string error;
        std::optional<Bytes> line =
            LexLine(WithoutPrefix(lines[k], prefix), k + 1 == lines.size(), error);
        if (!line) {
            packed.error = LineError(k + 1, error);
            return packed;
        }
        // Added only between lines, so n lines give n - 1 new-line tokens.
        if (k > first) packed.bytes.push_back(token::NewLine);
        packed.bytes.insert(packed.bytes.end(), line->begin(), line->end());
    }
    return packed;
}

} // namespace

// No tokens still give one line, the prefix alone, which packs back to no bytes.
std::string TokensText(std::span<const uint8_t> tokens, std::string_view prefix) {
    std::vector<std::span<const uint8_t>> lines = TokenLines(tokens);
    std::string text;
    for (size_t k = 0; k < lines.size(); k++)
        text += std::string(prefix) + LineText(lines[k], k + 1 == lines.size()) + "\n";
    return text;
}

Packed PackTokens(std::string_view text, std::string_view prefix) {
    return PackTokenLines(TextLines(text), 0, prefix);
}

std::string ProgramText(std::span<const uint8_t> program) {
    auto starts = [&](uint8_t a, uint8_t b) {
        return program.size() >= 2 && program[0] == a && program[1] == b;
    };
    // Must come before the test for a single 00, which would also match 00 00 and show the second
    // 00 as text.
    if (starts(0, 0))
        return std::string(LockedPlainMarker) + "\n" +
               CharacterLines(program.subspan(2), HardReturn, ":", Printable);
    if (!program.empty() && program[0] == 0)
        return std::string(PlainMarker) + "\n" +
               CharacterLines(program.subspan(1), HardReturn, ":", Printable);
    if (starts(token::Prefix8E, token::EditLock))
        return std::string(LockedMarker) + "\n" + TokensText(program.subspan(2), ":");
    if (starts(token::Prefix8E, token::AsmPrgm)) return AsmText(program.subspan(2));
    if (starts(token::Prefix8E, token::Compiled)) return CompiledText(program.subspan(2));
    // These lines begin with a colon, so none can be taken for a marker when read again.
    return TokensText(program, ":");
}

Packed PackProgram(std::string_view text) {
    std::vector<std::string_view> lines = TextLines(text);
    // A marker has to be the whole first line, without a colon: "compiled" announces hex,
    // ":compiled" is read as tokens.
    std::string_view first = lines.empty() ? "" : lines[0];
    if (first == LockedPlainMarker)
        return Prefixed({0, 0}, PackCharacterLines(lines, 1, HardReturn, ":"));
    if (first == PlainMarker) return Prefixed({0}, PackCharacterLines(lines, 1, HardReturn, ":"));
    if (first == LockedMarker)
        return Prefixed({token::Prefix8E, token::EditLock}, PackTokenLines(lines, 1, ":"));
    if (first == CompiledMarker)
        return Prefixed({token::Prefix8E, token::Compiled}, PackHex(lines, 1));
    std::string_view asmLine = WithoutPrefix(first, ":");
    if (asmLine.starts_with(AsmName) &&
        (asmLine.size() == AsmName.size() || asmLine[AsmName.size()] == ' ')) {
        std::vector<std::string_view> hex = lines;
        // Cuts the name and one space, eight characters, with min keeping a bare name in range:
        // ":AsmPrgm 3E" leaves "3E". Later lines keep their colon for PackCharacterLines to drop.
        hex[0] = asmLine.substr(std::min(asmLine.size(), AsmName.size() + 1));
        return Prefixed({token::Prefix8E, token::AsmPrgm},
                        PackCharacterLines(hex, 0, HardReturn, ":"));
    }
    return PackTokenLines(lines, 0, ":");
}

} // namespace formats
