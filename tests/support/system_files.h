// File services for tests that change a few calls and pass every other one
// to the system's own services: derive, and override what the test changes.
#pragma once

#include "platform/file_services.h"

namespace lorvan::test {

// Hands each call on to the object behind System() with the same arguments and returns its result,
// so error codes and output parameters reach the caller just as the system services set them. The
// class keeps no state of its own, and a descriptor or directory handle it gives out is the
// system's own number.
class SystemFiles : public FileServices {
public:
    int Open(int dir, const std::string& name, int& fd) override { return System().Open(dir, name, fd); }
    // No method here goes through another one, so a test that changes reading must override both
    // ReadAt and Read to catch both ways.
    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
        return System().ReadAt(fd, offset, buffer, count, got);
    }
    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override {
        return System().Read(fd, buffer, count, got);
    }
    int Seek(int fd, int64_t offset) override { return System().Seek(fd, offset); }
    int Facts(int fd, FileFacts& facts) override { return System().Facts(fd, facts); }
    int Close(int fd) override { return System().Close(fd); }
    void AdviseSequential(int fd) override { System().AdviseSequential(fd); }
    int OpenDirectory(int dir, const std::string& name, int& handle) override {
        return System().OpenDirectory(dir, name, handle);
    }
    int CloseDirectory(int handle) override { return System().CloseDirectory(handle); }
    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override {
        return System().ListDirectory(dir, name, names);
    }
    int FactsAt(int dir, const std::string& name, FileFacts& facts) override {
        return System().FactsAt(dir, name, facts);
    }
    int FreeSpace(int dir, int64_t& bytes) override { return System().FreeSpace(dir, bytes); }
    int CurrentDirectory(std::string& path) override { return System().CurrentDirectory(path); }

protected:
    // An override calls this to do the real work before or after its own change.
    static FileServices& System() { return SystemFileServices(); }
};

}  // namespace lorvan::test
