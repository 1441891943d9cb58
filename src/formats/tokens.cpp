/*
 * Holds the token names and serves them in both directions. TokenName looks a code up in the table
 * its prefix selects, for writing text. For reading, ByFirstCharacter gathers the names of the
 * three tables, Lbl, Goto and the system names into lists keyed by first byte, and SpellingsFrom
 * builds these once and hands out the one list a lexer has to search. Where two codes share a
 * name, the order of gathering decides which one the name is read as.
 */
#include "formats/tokens.h"

#include <array>
#include <string>

namespace formats {

namespace {

// nullptr: no known token, or one carrying data (its own code reads it).
constexpr const char *Main[256] = {
    // 00
    nullptr, ">Rec", ">Pol", ">Cyl", ">Sph", ">DMS", ">Bin", ">Hex", ">Oct", ">Dec", ">Frac", "->",
    "[", "]", "{", "}",
    // 10
    "(", ")", "round", "max", "min", "mod", "cross", "dot", "aug", "rSwap", "rAdd", "multR",
    "mRAdd", "sub", "lcm", "gcd",
    // 20
    "simult", "inter", "pEval", "randM", "seq", "evalF", "fnInt", "arc", "fMin", "fMax", "der1",
    "der2", "nDer", nullptr, "[angle]", ",",
    // 30
    "or", "xor", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "=",
    // 40
    "and", "rand", "[pi]", "getKy", nullptr, "%", "!", "^r", "\xC2\xB0", "^-1", "^2", "^T", "Menu",
    "P2Reg", "P3Reg", "P4Reg",
    // 50
    "==", "<", ">", "<=", ">=", "[not equal]", "Radian", "Degree", "Normal", "Sci", "Eng", "Float",
    "Fix", "RectV", "CylV", "SphereV",
    // 60
    "+", "-", "Func", "Param", "Pol", "DifEq", "Bin", "Oct", "Hex", "Dec", "RectC", "PolarC",
    "dxDer1", "dxNDer", ":", nullptr,
    // 70
    "*", "/", "SeqG", "SimulG", "PolarGC", "RectGC", "CoordOn", "CoordOff", "DrawLine", "DrawDot",
    "AxesOn", "AxesOff", "GridOn", "GridOff", "LabelOn", "LabelOff",
    // 80
    "nPr", "nCr", "Trace", "ClDrw", "ZStd", "ZTrig", "ZFit", "ZIn", "ZOut", "ZSqr", "ZInt", "ZPrev",
    "ZDecm", "ZRcl", nullptr, "DrawF",
    // 90
    "FnOn", "FnOff", "StPic", "RcPic", "StGDB", "RcGDB", "Line", "Vert", "PtOn", "PtOff", "PtChg",
    "Shade", "Circl", "Axes", "TanLn", "DrInv",
    // A0
    "[square root]", "[negative]", "abs", "iPart", "fPart", "int", "ln", "e^", "log", "10^", "sin",
    "sin^-1", "cos", "cos^-1", "tan", "tan^-1",
    // B0
    "sinh", "sinh^-1", "cosh", "cosh^-1", "tanh", "tanh^-1", "sign", "det", "ident", "unitV",
    "norm", "rnorm", "cnorm", "ref", "rref", "dim",
    // C0
    "dimL", "sum", "prod", "sortA", "sortD", "li>vc", "vc>li", "lngth", "conj", "real", "imag",
    "angle", "not", "rotR", "rotL", "shftR",
    // D0
    "shftL", "eigVl", "eigVc", "cond", "poly", "fcstx", "fcsty", "eval", "If", "Then", "Else",
    "While", "Repeat", "For", "End", "Return",
    // E0
    nullptr, nullptr, "Pause", "Stop", "IS>", "DS<", "Input", "Prompt", "InpSt", "Disp", "DispG",
    "Outpt", "ClLCD", "Eq>St", "St>Eq", "Fill",
    // F0
    "^", "[xth root]", "Solver", "OneVar", "LinR", "ExpR", "LnR", "PwrR", "ShwSt", "Hist", "xyLine",
    "Scatter", "SortX", "SortY", "LU", nullptr};

// Has no gaps, and ByFirstCharacter relies on that by adding its entries without a null test. The
// 0 after the micro sign is written \x30 because a hex escape takes all hex digits that follow, so
// a plain 0 would be drawn into it.
constexpr const char *After3D[] = {
    // 00
    "zxScl", "zyScl", "xScl", "yScl", "xMin", "xMax", "yMin", "yMax", "tMin", "tMax", "tStep",
    "[theta]Step", "ztStep", "z[theta]Step", "tPlot", "[theta]Min",
    // 10
    "[theta]Max", "zxMin", "zxMax", "zyMin", "zyMax", "ztPlot", "z[theta]Min", "z[theta]Max",
    "ztMin", "ztMax", "lower", "upper", "[Delta]x", "[Delta]y", "xFact", "yFact",
    // 20
    "difTol", "tol", "[delta]", "Na", "k", "Cc", "ec", "Rc", "Gc", "g", "Me", "Mp", "Mn",
    "\xC2\xB5\x30" /* µ0 */, "[epsilon]0", "h",
    // 30
    "c", "u", "e", "xStat", "yStat", "fStat", "TblStart", "[Delta]Tbl", "fldRes", "EStep", "dTime",
    "xRes", "zxRes", "FldPic"};

// The position is the code, so unnamed codes need their nullptr: 28 and 29 are Compiled and
// EditLock, which program_text.cpp handles itself. "cSum" stands at both 2F and 30; the name is
// read as 2F, and so a 30 has to be written raw to come back.
constexpr const char *After8E[] = {
    // 00
    "PxOn", "PxOff", "PxChg", "Get", "Send", "SinR", "LgstR", "TwoVar", "GrStl", "DrEqu", "LCust",
    "Form", "Select", "PlOn", "PlOff", "ClrEnt",
    // 10
    "StReg", "IAsk", "IAuto", "Text", "Horiz", "DispT", "ClTbl", "DelVar", "Box", "MBox", "ClrLsts",
    "FldOff", "DirFld", "SlpFld", "SetLEdit", "Plot1",
    // 20
    "Plot2", "Plot3", "RK", "Euler", "ZData", "Asm", "AsmComp", "AsmPrgm", nullptr, nullptr,
    "PxTest", "randInt", "randBin", "randNorm", "median", "cSum",
    // 30
    "cSum", "Deltalst"};

// The two prefixed tables are shorter than 256, so a code past the end gives nullptr just as a gap
// does. N is deduced from the table, and the bound follows when entries are added.
template <size_t N> const char *At(const char *const (&table)[N], uint8_t code) {
    return code < N ? table[code] : nullptr;
}

// Builds the whole token: "y1" of kind Equation becomes 3B 02 79 31.
void AddSystemName(std::vector<Spelling> &all, uint8_t kind, const std::string &name) {
    std::vector<uint8_t> bytes{kind, uint8_t(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    all.push_back({name, bytes});
}

// The system names the notes list, each of its kind.
void AddSystemNames(std::vector<Spelling> &all) {
    for (const char *name : {"r", "t", "x", "y"})
        AddSystemName(all, token::YVar, name);
    for (int i = 1; i <= 9; i++) {
        AddSystemName(all, token::YVar, "Q" + std::to_string(i));
        AddSystemName(all, token::YVar, "QI" + std::to_string(i));
        AddSystemName(all, token::Equation, "Q'" + std::to_string(i));
    }
    // Both "y1" and "y12" are listed, so a reader must take the longest match or "y12" would break
    // up into y1 and a number.
    for (int i = 1; i <= 99; i++)
        for (const char *kind : {"y", "xt", "yt", "r"})
            AddSystemName(all, token::Equation, kind + std::to_string(i));
    for (const char *name : {"a", "b", "corr", "maxX", "Med", "n", "RegEq", "Sx"})
        AddSystemName(all, token::Stat, name);
}

std::array<std::vector<Spelling>, 256> ByFirstCharacter() {
    std::vector<Spelling> all;
    // An int, because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; code++)
        if (Main[code]) all.push_back({Main[code], {uint8_t(code)}});
    for (uint8_t code = 0; code < std::size(After3D); code++)
        all.push_back({After3D[code], {token::Prefix3D, code}});
    for (uint8_t code = 0; code < std::size(After8E); code++)
        if (After8E[code]) all.push_back({After8E[code], {token::Prefix8E, code}});
    // Added by hand because their places in Main are nullptr, as a label follows them. The bytes
    // hold only the code; LabelName in the lexer appends the label and its 00.
    all.push_back({"Lbl", {token::Lbl}});
    all.push_back({"Goto", {token::Goto}});
    AddSystemNames(all);
    std::array<std::vector<Spelling>, 256> by{};
    // Equal names share their first byte, so looking through one list finds any duplicate. The
    // first stays, which ranks Main before After3D, After8E and the system names; moving a block
    // above changes what a shared name reads as.
    for (Spelling &spelling : all) {
        std::vector<Spelling> &same = by[uint8_t(spelling.text[0])];
        bool known = false;
        for (const Spelling &other : same)
            known = known || other.text == spelling.text;
        if (!known) same.push_back(std::move(spelling));
    }
    return by;
}

} // namespace

// A prefix other than 3D or 8E is treated as none. Main has 256 entries, so no code can fall
// outside it.
const char *TokenName(uint8_t prefix, uint8_t code) {
    if (prefix == token::Prefix3D) return At(After3D, code);
    if (prefix == token::Prefix8E) return At(After8E, code);
    return Main[code];
}

// Built at the first call and kept until the program ends, so the reference stays valid. The cast
// keeps the index from going negative for UTF-8 bytes where char is signed.
const std::vector<Spelling> &SpellingsFrom(char c) {
    static const std::array<std::vector<Spelling>, 256> by = ByFirstCharacter();
    return by[uint8_t(c)];
}

} // namespace formats
