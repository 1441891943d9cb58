#include "cables/virtual_ti86.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace cables {

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder)
    : VirtualTi86(clock, std::move(folder), Faults{}) {}

VirtualTi86::VirtualTi86(pc::Clock &clock, std::string folder, const Faults &faults)
    : CalcEnd(clock), calc_(std::move(folder)) {
    SetFaults(faults);
}

void VirtualTi86::SetBitMicros(uint32_t micros) {
    calc_.SetBitMicros(micros);
    SetBitTime(calc_.BitMicros());
}

void VirtualTi86::SetFaults(const Faults &faults) {
    calc_.SetFaults(faults);
    SetBitTime(calc_.BitMicros());
    GiveUp();
}

void VirtualTi86::Received(uint8_t byte) {
    std::vector<uint8_t> answer = calc_.Take(byte);
    if (calc_.Silent())
        GiveUp();
    else
        Queue(answer);
}

void VirtualTi86::Sent() {
    calc_.Sent();
    if (calc_.Silent()) GiveUp();
}

namespace {

std::string HomeDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    const passwd *user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

} // namespace

// Made absolute at once, so the folder stays the same when the PC pane changes directory.
std::string DefaultFolder() {
    std::string folder;
    if (const char *calcDir = std::getenv("TARVIK_CALC_DIR"); calcDir && *calcDir)
        folder = calcDir;
    else if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        folder = std::string(xdg) + "/tarvik/ti86";
    else
        folder = HomeDirectory() + "/.local/share/tarvik/ti86";
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

} // namespace cables
