// A small file system of its own (tmpfs) mounted on a directory for one
// test, so that the system refuses writes as a real disk does: made full
// (no space left on device) or read-only (read-only file system). Only
// where the test may mount one: a test skips itself when mounted() is false.
// The directory's own contents are hidden while it is mounted.
#pragma once
#include <string>

class SmallFileSystem {
public:
    SmallFileSystem(const std::string& directory, int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Writes a hidden filler file until no byte is left.
    void fill();
    // Mounts it again read-only; false when the system refused.
    bool makeReadOnly();

private:
    std::string directory_;
    bool mounted_ = false;
};
