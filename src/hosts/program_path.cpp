/*
 * Resolves the /proc/self/exe link to find the executable, falling back to the bare name "tarvik".
 */
#include "hosts/program_path.h"

#include <filesystem>
#include <system_error>

namespace hosts {

std::string ProgramPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("tarvik") : path.string();
}

} // namespace hosts
