#pragma once
// Holds the saved progress folder for one running gridblade. The store reads
// every entry when it opens and writes back what this process changed, so a
// second copy on the same folder would overwrite the first one's updates
// (two runs adding to the score, each from the value it read). The lock is an
// exclusive flock() on "<folder>/progress.lock", which the system drops when
// the process ends, however it ends; the file keeps the holder's process id
// for the message the next copy shows.

#include <filesystem>
#include <memory>
#include <string>

namespace gb {

class FolderLock {
public:
    // The lock on `folder` (made as needed), or nullptr with `problem` set,
    // e.g. "the saved progress is in use by another gridblade, process 4711".
    static std::unique_ptr<FolderLock> acquire(const std::filesystem::path& folder,
                                               std::string& problem);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static std::filesystem::path lock_file(const std::filesystem::path& folder);

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace gb
