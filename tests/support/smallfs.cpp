/*
 * Ties a tmpfs mount to the lifetime of an object: the constructor mounts it, and the destructor
 * unmounts only what was mounted.
 */
#include "tests/support/smallfs.h"

#include <sys/mount.h>

#include <fstream>

SmallFileSystem::SmallFileSystem(const std::string& directory, int kilobytes) : directory_(directory) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    mounted_ = ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH lets the unmount succeed even while a file there is still open.
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() {
    std::ofstream filler(directory_ + "/.filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Without the flush, a block could sit in the stream's buffer and the full disk go unnoticed.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
    // What a whole block no longer fits into, byte by byte.
    filler.clear();
    while (filler.put('x') && filler.flush()) {
    }
}

bool SmallFileSystem::makeReadOnly() {
    // MS_REMOUNT changes the existing mount, so the files already there stay.
    return ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
