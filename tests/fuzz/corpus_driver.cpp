// Runs a fuzz target's entry function over the inputs it is given, where
// libFuzzer is not there (a cross build, gcc): each argument is a file or a
// folder whose files are taken in name order. A target that finds a fault
// aborts, and so fails the run; an input that cannot be read fails it too,
// and so does a target that leaves another current directory behind (libFuzzer
// would look for a relative corpus path from there).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// The files to run for one argument, or false when it names nothing readable.
bool InputsOf(const std::string& path, std::vector<std::string>& inputs) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        inputs.push_back(path);
        return true;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path + "/" + name;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(full);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    inputs.insert(inputs.end(), names.begin(), names.end());
    return true;
}

// Whether `a` and `b` are the same directory.
bool SameDirectory(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int main(int argc, char** argv) {
    struct stat started, now;
    if (stat(".", &started) != 0) {
        std::fprintf(stderr, "cannot find the current directory\n");
        return 1;
    }
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!InputsOf(argv[i], inputs)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::string bytes;
    for (const std::string& input : inputs) {
        if (!ReadWhole(input, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // Named first, so that a target's abort says which input it was.
        std::fprintf(stderr, "%s\n", input.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (stat(".", &now) != 0 || !SameDirectory(started, now)) {
            std::fprintf(stderr, "the target left another current directory behind after %s\n", input.c_str());
            return 1;
        }
    }
    std::printf("%zu inputs run\n", inputs.size());
    return 0;
}
