#pragma once
// The saved progress store kept as one file that is rewritten whole at every
// flush: the backend for a browser, whose file system (IndexedDB behind it)
// has no database engine. The file is written next to itself and renamed
// over the old one, so a flush is all or nothing; `after_flush` then lets the
// platform persist the folder (the browser's sync to IndexedDB).
//
// File format, all integers little-endian:
//   "GBPROGRESS1\n"                      magic and version
//   u32 count                            number of entries, sorted by key
//   count x { u8 kind, u32 key length, key bytes, value }
//       kind 0: i32   kind 1: f32 bits (u32)   kind 2: u32 length, bytes
//   u32 FNV-1a checksum of everything before it
// A file that does not read back exactly so (bad magic, short, checksum,
// unknown kind, trailing bytes) is moved aside under a name like
// "progress.blob.corrupt-20261223-041500" and reported; the store then starts
// empty and never writes over the broken file.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/store.hpp"

namespace gb {

class BlobStore : public MemoryStore {
public:
    using Report = std::function<void(const std::string&)>;

    // Loads the file when it exists. Never fails: problems go to `report`.
    static std::unique_ptr<BlobStore> open(const std::filesystem::path& file, Report report,
                                           std::function<bool()> after_flush = {});
    ~BlobStore() override;

    BlobStore(const BlobStore&) = delete;
    BlobStore& operator=(const BlobStore&) = delete;

    // Writes every entry when something changed since the last flush.
    bool flush() override;
    bool pending() const { return dirty_; }
    const std::filesystem::path& file() const { return file_; }

    // The file's bytes for these entries, and the entries read from bytes
    // (false when the bytes are not a whole, intact file).
    static std::string encode(const std::vector<StoreEntry>& entries);
    static bool decode(const std::string& bytes, std::vector<StoreEntry>& entries);

protected:
    void on_changed(std::string_view) override { dirty_ = true; }
    void on_cleared() override { dirty_ = true; }

private:
    BlobStore(std::filesystem::path file, Report report, std::function<bool()> after_flush);
    void load();

    std::filesystem::path file_;
    Report report_;
    std::function<bool()> after_flush_;
    bool dirty_ = false;
};

}  // namespace gb
