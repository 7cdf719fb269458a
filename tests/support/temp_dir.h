// A temporary directory of real files for a test, removed with the object.
// Header only, so that every test executable and the benchmark can use it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorvan::test {

class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp here; a name that is taken is simply not created.
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            // Short: the tests' messages show the path within 80 columns.
            const auto path = base / ("lorvan-" + std::to_string((std::random_device{}() ^ attempt) % 1000000));
            if (std::filesystem::create_directory(path)) {
                path_ = path.string() + "\\";
                break;
            }
            if (attempt > 100) throw std::runtime_error("no temporary directory in " + base.string());
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "lorvan-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = pattern + "/";
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken permissions away; give them back so all goes.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }  // ends in the system's separator
    std::string Path(const std::string& name) const { return path_ + name; }

    void Write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(path_ + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path_ + name);
    }
    void MakeDir(const std::string& name) const { std::filesystem::create_directory(path_ + name); }

private:
    std::string path_;
};

// Sets the current directory for as long as it lives, and puts the old one
// back, also when an assertion ended the test early. On POSIX the old one is
// kept as a handle, so that it comes back from any depth and even when it was
// removed; "." stays where it is.
class WorkingDirectory {
public:
#ifdef _WIN32
    explicit WorkingDirectory(const std::string& dir) : before_(std::filesystem::current_path()) {
        if (dir != ".") std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
#else
    explicit WorkingDirectory(const std::string& dir) : before_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        if (before_ < 0) throw std::runtime_error("cannot hold the current directory");
        if (dir != "." && chdir(dir.c_str()) != 0) {
            close(before_);
            throw std::runtime_error("cannot change to " + dir);
        }
    }
    ~WorkingDirectory() {
        if (fchdir(before_) != 0) {
            // Nothing sensible is left to do in a destructor.
        }
        close(before_);
    }
#endif
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
#ifdef _WIN32
    std::filesystem::path before_;
#else
    int before_;
#endif
};

}  // namespace lorvan::test
