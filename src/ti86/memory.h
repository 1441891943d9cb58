#pragma once
#include "ti86/folder.h"
#include "ti86/variable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ti86 {

// The calculator's user memory: its variables and LCD image, kept in a folder of variable files
// (one per variable) and lcd.bin. A new or empty folder is seeded with sample variables. Other
// programs may keep the same calculator in the same folder at the same time.
class Memory {
  public:
    // RAM left to variables on a cleared TI-86.
    static constexpr uint32_t UserBytes = 98304;
    // All of its RAM: no file the calculator could have written is larger.
    static constexpr uint32_t RamBytes = 128 * 1024;
    // What each variable costs besides its data: its entry in the variable table, which holds its
    // type, a 3-byte address, a flags byte, the name length and then the name.
    static constexpr uint32_t EntryBytes = 6;

    explicit Memory(std::filesystem::path folder);

    const std::vector<Variable> &Variables() const { return variables_; }
    const Variable *Find(std::string_view name) const;
    uint32_t Free() const;
    // Whether a variable of this size and name fits, counting the one of that name it replaces.
    bool Fits(size_t size, std::string_view name) const;
    // Makes room for the variable the PC is about to send: it fits, and while the folder keeps
    // the memory, its file is made beside any old one at its full size. False when there is
    // no room, which the calculator answers as memory full.
    bool Reserve(uint8_t type, std::string_view name, size_t size);
    // Replaces a variable of the same name, in its reserved room or in room found now; false,
    // and nothing changed, when its file cannot be written whole.
    bool Store(Variable variable);
    void Remove(std::string_view name);
    // Replaces the whole memory: with these variables, and the backup it was given but did not
    // make (none: it keeps none). All of it is written beside the old files before any of them
    // goes, so the folder needs room for both meanwhile; false, and nothing changed, when it
    // cannot all be written.
    bool Replace(std::vector<Variable> variables,
                 const std::optional<std::vector<uint8_t>> &backup);
    void ForceFree(std::optional<uint32_t> free) { forcedFree_ = free; }

    std::array<uint8_t, LcdBytes> &Lcd() { return lcd_; }

    // A backup it was given but did not make, kept whole in the folder to be sent back as it
    // came; none when it holds none.
    std::optional<std::vector<uint8_t>> KeptBackup() const;
    void ForgetBackup();

    // Why the folder does not keep the memory (it cannot be created or written), naming it and
    // the reason; empty while it does, a full one too. The first failure is the one kept. The
    // memory then lives only as long as the program.
    const std::string &Problem() const { return problem_; }
    // Files of the folder it left out, one line each ("skips FILE: why").
    const std::vector<std::string> &Skipped() const { return skipped_; }

  private:
    static uint32_t Footprint(size_t size, std::string_view name);
    static std::string Create(const std::filesystem::path &folder);
    bool Unused() const;
    void Load();
    void Seed();
    void Keep(Variable variable); // in memory only
    // 0 once the variable's file is written whole in place of the old one; otherwise why not
    // (an errno value), the old one as it was.
    int Save(const Variable &variable);
    void SaveLcd();
    // Replaces file with bytes, written whole: 0, or why not as Save says.
    int Write(const std::filesystem::path &file, const std::vector<uint8_t> &bytes);
    std::unique_ptr<ReservedFile> Room(const std::filesystem::path &file, size_t size) const;
    // Adds bytes to staged, written whole beside file to be put in its place later; false when
    // they do not fit.
    bool Stage(std::vector<std::unique_ptr<ReservedFile>> &staged,
               const std::filesystem::path &file, const std::vector<uint8_t> &bytes) const;
    bool Place(std::vector<std::unique_ptr<ReservedFile>> &staged);
    void Fail(const char *what, const std::filesystem::path &path, int error);

    std::filesystem::path folder_;
    std::string problem_;
    FolderLock lock_;
    bool kept_ = true; // the folder keeps what is stored
    std::vector<Variable> variables_;
    std::array<uint8_t, LcdBytes> lcd_{};
    std::optional<uint32_t> forcedFree_;
    std::unique_ptr<ReservedFile> reserved_; // for the variable the PC is sending
    std::vector<std::string> skipped_;
};

} // namespace ti86
