// tarvik.ini: the four settings, read at start-up and written at exit, eight lines in one format.
// Reading goes through the format item by item as formatted input does: a blank in the format
// matches any run of whitespace (or none), other text must match exactly, and the first item
// that does not match ends the read with the values before it taken.
#include "shell/config.h"

#include "console/dosfiles.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

int Peek() {
    int c = fgetc(Sup);
    if (c != EOF) ungetc(c, Sup);
    return c;
}

void SkipSpace() {
    while (isspace(Peek()))
        fgetc(Sup);
}

bool MatchText(const char *text) {
    for (; *text; ++text) {
        if (isspace(uint8_t(*text)))
            SkipSpace();
        else if (Peek() == uint8_t(*text))
            fgetc(Sup);
        else
            return false;
    }
    return true;
}

// An optionally signed decimal after any whitespace, kept to its low 32 bits as a 16-bit DOS
// program would keep it to its low 16: a written -1 reads back as 65535.
bool ReadNumber(uint32_t &value) {
    SkipSpace();
    bool negative = Peek() == '-';
    if (negative || Peek() == '+') fgetc(Sup);
    if (!isdigit(Peek())) return false;
    value = 0;
    while (isdigit(Peek()))
        value = value * 10 + uint32_t(fgetc(Sup) - '0');
    if (negative) value = 0 - value;
    return true;
}

// Editors may begin a file with a UTF-8 byte-order mark.
void SkipByteOrderMark() {
    for (uint8_t byte : {0xEF, 0xBB, 0xBF}) {
        if (Peek() != byte) return;
        fgetc(Sup);
    }
}

// Whether the text ahead is the label of the next line, which is left to be matched.
bool AtLptLabel() {
    long start = ftell(Sup);
    bool label = MatchText("[Lpt#]");
    fseek(Sup, start, SEEK_SET);
    return label;
}

// The pattern is the next word, past any blank lines; what does not fit is skipped. No word
// before the next label searches everything, as a missing file does.
void ReadPattern() {
    SkipSpace();
    size_t length = 0;
    if (!AtLptLabel())
        while (Peek() != EOF && !isspace(Peek())) {
            int c = fgetc(Sup);
            if (length + 1 < sizeof SearchPattern) SearchPattern[length++] = char(c);
        }
    SearchPattern[length] = '\0';
    if (length == 0) strcpy(SearchPattern, "*.*");
}

void ReadValues() {
    uint32_t value;
    SkipByteOrderMark();
    if (!MatchText(" [Timeout Delay]\n") || !ReadNumber(value)) return;
    TimeDelay = uint16_t(value);
    if (!MatchText("\n[Search Pattern]")) return;
    ReadPattern();
    if (!MatchText("\n[Lpt#]\n") || !ReadNumber(value)) return;
    LptPort = int8_t(value);
    if (!MatchText("\n[Trans Delay]\n") || !ReadNumber(value)) return;
    TransDelay = int16_t(value);
}

// DirStr as the DOS path of the same file: an absolute Linux path is one on drive C:, whose
// root is the Linux root, whichever drive is current.
const char *ConfigFile() {
    static char file[PathMax + 2];
    snprintf(file, sizeof file, "%s%s", DirStr[0] == '/' ? "C:" : "", DirStr);
    return file;
}

} // namespace

void ReadConfig() {
    // Something there that is not a file we may read counts as no file.
    if (!(Sup = DosOpenRead(ConfigFile()))) {
        strcpy(SearchPattern, "*.*");
        return;
    }
    ReadValues();
    fclose(Sup);
    Sup = nullptr;
}

// Written whole, as every file of the program: one that may not be written stays as it is.
void WriteConfig() {
    Sup = DosCreate(ConfigFile());
    if (!Sup) return;
    // An empty pattern line would be read back as the next line's text, hiding every file from
    // then on: the file gets the pattern a missing file gives.
    const char *pattern = SearchPattern[0] ? SearchPattern : "*.*";
    fprintf(Sup, "[Timeout Delay]\n%d\n[Search Pattern]\n%s\n[Lpt#]\n%d\n[Trans Delay]\n%d",
            int16_t(TimeDelay), pattern, LptPort, TransDelay);
    DosKeep(Sup);
    Sup = nullptr;
}
