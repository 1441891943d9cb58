/*
 * Builds TI-86 files in memory and moves bytes to and from disk. VarFile and BackupFile gather the
 * payload first, because its length goes before it and its 16-bit sum after it; the signature is
 * filled with zeros up to offset 53, where the length word stands. WorkIn changes the directory of
 * the whole process, so nested ones must end in reverse order.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

void Word(std::vector<uint8_t> &out, size_t word) {
    out.push_back(uint8_t(word));
    out.push_back(uint8_t(word >> 8));
}

} // namespace

std::vector<uint8_t> VarFile(const std::vector<Entry> &entries, bool padded) {
    std::vector<uint8_t> section;
    for (const Entry &e : entries) {
        size_t field = padded ? 8 : e.name.size();
        // Counts what follows up to the end of the name: "ABC" gives 7, or 12 when padded.
        Word(section, field + 4);
        Word(section, e.data.size());
        section.push_back(e.type);
        // The true length is kept even when padded, so a reader can tell the name from its
        // filling.
        section.push_back(uint8_t(e.name.size()));
        std::string name = e.name;
        name.resize(field, ' ');
        section.insert(section.end(), name.begin(), name.end());
        Word(section, e.data.size());
        section.insert(section.end(), e.data.begin(), e.data.end());
    }
    std::vector<uint8_t> file = {'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};
    file.resize(53, 0);
    Word(file, section.size());
    file.insert(file.end(), section.begin(), section.end());
    size_t sum = 0;
    for (uint8_t b : section)
        sum += b;
    Word(file, sum & 0xFFFF);
    return file;
}

std::vector<uint8_t> BackupHead(const Sections &sections) {
    std::vector<uint8_t> head;
    // Needs all four sections, as the indexes are not checked. The type stands after the first
    // length: 2 + 1 + 3 * 2 = 9 bytes.
    Word(head, sections[0].size());
    head.push_back(0x1D);
    for (int s : {1, 2, 3})
        Word(head, sections[s].size());
    return head;
}

std::vector<uint8_t> BackupFile(const Sections &sections) {
    std::vector<uint8_t> data = {0x09, 0x00};
    std::vector<uint8_t> head = BackupHead(sections);
    data.insert(data.end(), head.begin(), head.end());
    for (size_t s = 0; s < sections.size(); s++) {
        // An empty section beyond 64 KB is left out together with its length word; other empty
        // sections still get a zero length.
        if (s == 2 && sections[s].empty()) continue;
        Word(data, sections[s].size());
        data.insert(data.end(), sections[s].begin(), sections[s].end());
    }
    std::vector<uint8_t> file = {'*', '*', 'T', 'I', '8', '6', '*', '*', 0x1A, 0x0A, 0x00};
    file.resize(53, 0);
    Word(file, data.size());
    file.insert(file.end(), data.begin(), data.end());
    uint16_t sum = 0;
    for (uint8_t b : data)
        sum = uint16_t(sum + b);
    Word(file, sum);
    return file;
}

void WriteBytes(const std::filesystem::path &file, const std::vector<uint8_t> &bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WorkIn::WorkIn(const std::filesystem::path &dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkIn::~WorkIn() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}

} // namespace testsupport
