#pragma once
#include "ti86/variable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ti86 {

// The calculator's user memory: its variables and LCD image, kept in a folder of variable files
// (one per variable) and lcd.bin. A new or empty folder is seeded with sample variables.
class Memory {
  public:
    // RAM left to variables on a cleared TI-86.
    static constexpr uint32_t UserBytes = 98304;
    // What each variable costs besides its data: its entry in the variable table, which holds its
    // type, a 3-byte address, a flags byte, the name length and then the name.
    static constexpr uint32_t EntryBytes = 6;

    explicit Memory(std::filesystem::path folder);

    const std::vector<Variable> &Variables() const { return variables_; }
    const Variable *Find(std::string_view name) const;
    uint32_t Free() const;
    // Whether a variable of this size and name fits, counting the one of that name it replaces.
    bool Fits(size_t size, std::string_view name) const;
    void Store(Variable variable); // replaces a variable of the same name
    void Remove(std::string_view name);
    void ForceFree(std::optional<uint32_t> free) { forcedFree_ = free; }

    std::array<uint8_t, LcdBytes> &Lcd() { return lcd_; }

    // A backup it was given but did not make, kept whole in the folder to be sent back as it
    // came; none when it holds none.
    std::optional<std::vector<uint8_t>> KeptBackup() const;
    void KeepBackup(const std::vector<uint8_t> &bytes);
    void ForgetBackup();

    // Why the folder does not keep the memory (it cannot be created or written), naming it and
    // the reason; empty while it does. The first failure is the one kept.
    const std::string &Problem() const { return problem_; }

  private:
    static uint32_t Footprint(size_t size, std::string_view name);
    void Load();
    void Seed();
    void Keep(Variable variable); // in memory only
    void Save(const Variable &variable);
    void SaveLcd();
    void Write(const std::filesystem::path &file, const std::vector<uint8_t> &bytes);
    void Fail(const char *what, const std::filesystem::path &path, int error);

    std::filesystem::path folder_;
    std::vector<Variable> variables_;
    std::array<uint8_t, LcdBytes> lcd_{};
    std::optional<uint32_t> forcedFree_;
    std::string problem_;
};

} // namespace ti86
