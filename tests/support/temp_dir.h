#pragma once
// A folder of the test's own, gone at its end.
#include <filesystem>
#include <string>

namespace testsupport {

// A fresh directory under the system's temporary folder, removed with everything in it at the
// end of the test. The process's working directory is put back as well, since the DOS file
// services move it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    std::string Program() const { return (path_ / "tarvik").string(); } // where tarvik.ini goes
    // Creates a file below the folder (parents included) holding size bytes.
    void File(const std::string &relative, size_t size = 0) const;
    void Dir(const std::string &relative) const;
    bool Exists(const std::string &relative) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path saved_;
};

} // namespace testsupport
