/*
 * Carries out one action on the player's saved progress: show, get, set or reset. The two that
 * change it take the lock on the player's folder before the store is opened and keep it until the
 * function returns. A value to set passes through parse_kind and parse_value before any setter
 * runs, so a rejected one leaves the store as it was. The result is the exit code: 0 for success,
 * 1 when the lock, the store or a key lookup fails, 2 when the request itself is not acceptable.
 */
#include <charconv>
#include <cmath>
#include <iomanip>

#include "app/commands.hpp"
#include "app/player_store.hpp"
#include "app/session.hpp"
#include "economy/progress_keys.hpp"

namespace gb::app {

namespace {

std::optional<StoreKind> parse_kind(const std::string& text) {
    if (text == "int") return StoreKind::Int;
    if (text == "float") return StoreKind::Float;
    if (text == "string") return StoreKind::String;
    return std::nullopt;
}

// The whole text has to be used up: "12" gives the int 12, while "12x" stops at the x and gives
// nothing.
std::optional<StoreValue> parse_value(StoreKind kind, const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    switch (kind) {
        case StoreKind::Int: {
            std::int32_t value = 0;
            // from_chars takes no leading space or plus sign. An empty text and one out of range,
            // such as 2147483648, both come back as an error.
            auto [stop, error] = std::from_chars(begin, end, value);
            if (error != std::errc() || stop != end) return std::nullopt;
            return StoreValue(value);
        }
        case StoreKind::Float: {
            try {
                std::size_t used = 0;
                // stof throws when there is no number or it is out of range, hence the catch. It
                // does accept "inf" and "nan", which the finite check below turns away.
                const float value = std::stof(text, &used);
                if (used != text.size() || !std::isfinite(value)) return std::nullopt;
                return StoreValue(value);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        case StoreKind::String:
            return StoreValue(text);
    }
    return std::nullopt;
}

}  // namespace

int progress_command(const ProgressOptions& options, std::ostream& out, std::ostream& err) {
    // Changes wait for no running game: they would be overwritten when it saves.
    std::unique_ptr<FolderLock> lock;
    if (options.action == "set" || options.action == "reset") {
        std::string problem;
        lock = lock_player_folder(options.data_dir, problem);
        if (!lock) {
            err << "gridblade progress " << options.action << ": " << problem
                << "; nothing was changed\n";
            return 1;
        }
    }
    // Declared after the lock and so destroyed before it: the folder stays held until the store is
    // gone.
    auto store = open_player_sqlite_store(options.data_dir, err);
    const std::string file = player_store_file(options.data_dir).string();
    // Checked before any entry is read, so a failed read is not reported as empty progress or an
    // unset key. Set and reset go on regardless.
    if ((options.action == "show" || options.action == "get") && store->unreadable()) {
        err << "gridblade progress " << options.action << ": the saved progress in " << file
            << " could not be read (see above)\n";
        return 1;
    }

    if (options.action == "show") {
        const auto entries = store->entries();
        if (entries.empty()) out << "no saved progress in " << file << "\n";
        for (const auto& entry : entries) {
            out << std::left << std::setw(24) << entry.key << " " << std::setw(6)
                << kind_name(kind_of(entry.value)) << " " << value_text(entry.value) << "\n";
        }
        return 0;
    }
    if (options.action == "get") {
        for (const auto& entry : store->entries()) {
            if (entry.key == options.key) {
                out << value_text(entry.value) << "\n";
                return 0;
            }
        }
        err << "gridblade progress get: '" << options.key << "' is not set\n";
        return 1;
    }
    if (options.action == "set") {
        const auto kind = parse_kind(options.kind);
        if (!kind) {
            err << "gridblade progress set: kind '" << options.kind
                << "' must be int, float or string\n";
            return 2;
        }
        // Only keys with a known kind are held to it; for others any of the three kinds is
        // accepted.
        if (auto expected = keys::known_kind(options.key); expected && *expected != *kind) {
            err << "gridblade progress set: '" << options.key << "' holds " << kind_name(*expected)
                << " values, not " << options.kind << "\n";
            return 2;
        }
        const auto value = parse_value(*kind, options.value);
        if (!value) {
            err << "gridblade progress set: '" << options.value << "' is not a valid "
                << options.kind << (*kind == StoreKind::Int ? " (32-bit integer)" : "") << "\n";
            return 2;
        }
        // The value holds a single alternative, so just one of these three setters runs.
        if (auto* i = std::get_if<std::int32_t>(&*value)) store->set_int(options.key, *i);
        if (auto* f = std::get_if<float>(&*value)) store->set_float(options.key, *f);
        if (auto* s = std::get_if<std::string>(&*value)) store->set_string(options.key, *s);
        return store->flush() ? 0 : 1;
    }
    if (options.action == "reset") {
        // Without the confirmation nothing is deleted, although the lock and the store are already
        // open by now.
        if (!options.yes) {
            err << "gridblade progress reset: this deletes all saved progress in " << file
                << "; run it again with --yes to go ahead\n";
            return 2;
        }
        store->delete_all();
        if (!store->flush()) return 1;
        out << "saved progress deleted\n";
        return 0;
    }
    err << "gridblade progress: unknown action '" << options.action << "'\n";
    return 2;
}

}  // namespace gb::app
