#include "platform/sqlite/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace gb {

namespace {

// The process id written in a lock file, or "" when there is none yet.
std::string holder(int fd) {
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return {};
    std::string id(text, static_cast<std::size_t>(got));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    for (const char c : id) {
        if (c < '0' || c > '9') return {};
    }
    return id;
}

}  // namespace

std::filesystem::path FolderLock::lock_file(const std::filesystem::path& folder) {
    return folder / "progress.lock";
}

std::unique_ptr<FolderLock> FolderLock::acquire(const std::filesystem::path& folder,
                                                std::string& problem) {
    // A folder that cannot be made or written, or a file system without
    // locks, gives an empty lock: the store then reports that it cannot save,
    // so no second copy can lose anything there either.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unique_ptr<FolderLock>(new FolderLock(-1));
    const std::string file = lock_file(folder).string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::unique_ptr<FolderLock>(new FolderLock(-1));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return std::unique_ptr<FolderLock>(new FolderLock(-1));
        }
        const std::string id = holder(fd);
        problem = "the saved progress is in use by another gridblade" +
                  (id.empty() ? std::string() : ", process " + id) + " (" + file + ")";
        ::close(fd);
        return nullptr;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The lock holds all the same; only the message of a second copy suffers.
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace gb
