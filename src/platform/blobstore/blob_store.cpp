/*
 * Keeps saved entries in memory and mirrors them to one checksummed file. open() builds the store
 * and load() fills it from the file; a change sets dirty_, and flush() then encodes all entries,
 * writes them to a temporary file and renames that over the old one. dirty_ is cleared only when
 * each step has succeeded, so a failed flush can be repeated. An empty file_ means that nothing
 * may be written.
 */
#include "platform/blobstore/blob_store.hpp"

#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

namespace gb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "GBPROGRESS1\n";

std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    // The unsigned type matters: a signed char would spread its sign over the upper bits for bytes
    // from 0x80 and change the hash.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Bit copies (std::bit_cast is missing from the browser build's library).
std::uint32_t float_bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float bits_float(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void put_u32(std::string& out, std::uint32_t v) {
    // Shifting fixes the byte order whatever the machine's own is: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_text(std::string& out, std::string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Reads from a byte string; every read fails (and stays failed) past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool u8(std::uint8_t& v) {
        if (!need(1)) return false;
        v = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (!need(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            // Without the cast through unsigned char, a byte from 0x80 up would fill the higher
            // bits with ones.
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        }
        at_ += 4;
        return true;
    }
    bool text(std::string& v) {
        std::uint32_t size = 0;
        // The stated size is checked against the bytes left before anything is copied, so a
        // damaged length fails here instead of asking for gigabytes.
        if (!u32(size) || !need(size)) return false;
        v.assign(bytes_.substr(at_, size));
        at_ += size;
        return true;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    // `at_` does not pass the size, so the subtraction cannot wrap, whereas `at_ + n` could where
    // size_t has 32 bits.
    bool need(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

fs::path aside_name(const fs::path& file) {
    std::array<char, 32> stamp{};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.filename().string() + ".corrupt-" + stamp.data();
    for (int n = 1;; ++n) {
        const fs::path candidate = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        std::error_code ec;
        // symlink_status() does not follow links, so a dangling link also counts as a taken name.
        // If the status cannot be read the candidate is accepted, which ends the loop and leaves
        // the error to the rename.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

}  // namespace

// The kind byte is the StoreKind value itself, and decode() expects 0, 1 and 2, so the enum's
// numbers are part of the format. One Int under the key "hp" takes 12 + 4 + 1 + 4 + 2 + 4 + 4 = 31
// bytes.
std::string BlobStore::encode(const std::vector<StoreEntry>& entries) {
    std::string out(kMagic);
    put_u32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        const StoreKind kind = kind_of(entry.value);
        out.push_back(static_cast<char>(kind));
        put_text(out, entry.key);
        switch (kind) {
            case StoreKind::Int:
                put_u32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(entry.value)));
                break;
            case StoreKind::Float:
                put_u32(out, float_bits(std::get<float>(entry.value)));
                break;
            case StoreKind::String:
                put_text(out, std::get<std::string>(entry.value));
                break;
        }
    }
    // The hash is worked out before put_u32() appends to `out`, so it covers all bytes but its own
    // four.
    put_u32(out, fnv1a(out));
    return out;
}

// After a false return `entries` may hold those read before the fault, so the caller must drop
// them.
bool BlobStore::decode(const std::string& bytes, std::vector<StoreEntry>& entries) {
    entries.clear();
    // The 8 bytes are the count and the checksum, so an empty store is 20 bytes long. This test
    // also keeps the `size() - 4` below from wrapping.
    if (bytes.size() < kMagic.size() + 8 || bytes.compare(0, kMagic.size(), kMagic) != 0) {
        return false;
    }
    const std::string_view body(bytes.data(), bytes.size() - 4);
    Reader tail(std::string_view(bytes).substr(bytes.size() - 4));
    std::uint32_t checksum = 0;
    if (!tail.u32(checksum) || checksum != fnv1a(body)) return false;

    Reader in(body.substr(kMagic.size()));
    std::uint32_t count = 0;
    if (!in.u32(count)) return false;
    // `count` is not used to reserve memory: one that is too large simply fails at the first entry
    // that is not there.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        StoreEntry entry;
        if (!in.u8(kind) || !in.text(entry.key)) return false;
        std::uint32_t raw = 0;
        switch (kind) {
            case 0:
                if (!in.u32(raw)) return false;
                entry.value = static_cast<std::int32_t>(raw);
                break;
            case 1:
                if (!in.u32(raw)) return false;
                entry.value = bits_float(raw);
                break;
            case 2: {
                std::string text;
                if (!in.text(text)) return false;
                entry.value = std::move(text);
                break;
            }
            default:
                return false;
        }
        entries.push_back(std::move(entry));
    }
    return in.at_end();
}

BlobStore::BlobStore(fs::path file, Report report, std::function<bool()> after_flush)
    : file_(std::move(file)), report_(std::move(report)), after_flush_(std::move(after_flush)) {}

std::unique_ptr<BlobStore> BlobStore::open(const fs::path& file, Report report,
                                           std::function<bool()> after_flush) {
    std::unique_ptr<BlobStore> store(new BlobStore(file, std::move(report), std::move(after_flush)));
    store->load();
    return store;
}

// Last chance to write pending changes. The result is dropped, but both callbacks may still run
// here, so what they refer to must outlive the store.
BlobStore::~BlobStore() {
    flush();
}

void BlobStore::load() {
    std::error_code ec;
    // With no file the store stays empty but keeps its path, so the first flush after a change
    // creates it.
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<StoreEntry> entries;
    // A file that exists but cannot be opened yields no bytes and so takes this path too.
    if (in.bad() || !decode(bytes, entries)) {
        const fs::path aside = aside_name(file_);
        fs::rename(file_, aside, ec);
        if (report_) {
            report_(ec ? "saved progress " + file_.string() + " is damaged and could not be moved aside (" +
                             ec.message() + "); starting from defaults without saving over it"
                       : "saved progress " + file_.string() + " is damaged; kept as " +
                             aside.string() + ", starting from defaults");
        }
        if (ec) file_.clear();  // never write over a file we could not keep
        return;
    }
    // Reached only once the whole file has decoded, so a damaged one leaves nothing half loaded.
    for (auto& entry : entries) put_loaded(std::move(entry.key), std::move(entry.value));
}

bool BlobStore::flush() {
    if (!dirty_) return true;
    if (file_.empty()) {
        if (report_) report_("saved progress is kept in memory only: the flush was not written");
        return false;
    }
    std::error_code ec;
    // The error is not checked here: if the folder is missing, opening the file below fails and is
    // reported.
    fs::create_directories(file_.parent_path(), ec);
    // In the same folder as the target, because a rename does not work across file systems.
    const fs::path temp = file_.string() + ".new";
    const std::string bytes = encode(entries());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out before the check, so that a full disk shows up here. The
        // enclosing block then closes the file before it is renamed.
        out.flush();
        if (!out) {
            if (report_) report_("could not write saved progress to " + temp.string());
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file_, ec);
    if (ec) {
        if (report_) report_("could not replace " + file_.string() + ": " + ec.message());
        fs::remove(temp, ec);
        return false;
    }
    // The new file is already in place at this point; staying dirty makes the next flush write it
    // again and repeat the hook.
    if (after_flush_ && !after_flush_()) {
        if (report_) report_("saved progress could not be kept by the platform; it stays pending");
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace gb
