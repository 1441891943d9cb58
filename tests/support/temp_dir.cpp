/*
 * Makes a uniquely named directory for one test, and at its end restores the working directory
 * before deleting the tree, with errors ignored so that the destructor cannot throw.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() : saved_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "tarvik-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    // With symbolic links resolved, the path compares equal to what current_path() gives inside
    // the folder.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::File(const std::string &relative, size_t size) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << std::string(size, 'x');
}

void TempDir::Dir(const std::string &relative) const {
    fs::create_directories(path_ / relative);
}

bool TempDir::Exists(const std::string &relative) const {
    return fs::exists(path_ / relative);
}

} // namespace testsupport
