#pragma once
// The saved progress store: a persistent key-value store of 32-bit integers,
// 32-bit floats and texts under case-sensitive keys.
//
// A write is visible to every later read at once; flush() makes every pending
// change permanent in one step. Reading a missing key (or a key holding a value
// of another kind) gives 0, 0.0f or the empty text.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gb {

using StoreValue = std::variant<std::int32_t, float, std::string>;

enum class StoreKind { Int, Float, String };

StoreKind kind_of(const StoreValue& value);
const char* kind_name(StoreKind kind);  // "int", "float", "string"
std::string value_text(const StoreValue& value);

struct StoreEntry {
    std::string key;
    StoreValue value;
};

class Store {
public:
    virtual ~Store() = default;

    virtual bool has_key(std::string_view key) const = 0;
    virtual std::int32_t get_int(std::string_view key) const = 0;
    virtual float get_float(std::string_view key) const = 0;
    virtual std::string get_string(std::string_view key) const = 0;

    virtual void set_int(std::string_view key, std::int32_t value) = 0;
    virtual void set_float(std::string_view key, float value) = 0;
    virtual void set_string(std::string_view key, std::string_view value) = 0;

    virtual void delete_key(std::string_view key) = 0;
    virtual void delete_all() = 0;

    // Makes every pending change permanent. Returns false (after reporting
    // through the store's problem sink) when the backend could not write; the
    // changes then stay pending so that a later flush can retry.
    virtual bool flush() = 0;

    // Every stored entry, sorted by key (for inspection tools).
    virtual std::vector<StoreEntry> entries() const = 0;
};

// The in-memory backend; also the cache that persistent backends build on.
class MemoryStore : public Store {
public:
    bool has_key(std::string_view key) const override;
    std::int32_t get_int(std::string_view key) const override;
    float get_float(std::string_view key) const override;
    std::string get_string(std::string_view key) const override;

    void set_int(std::string_view key, std::int32_t value) override;
    void set_float(std::string_view key, float value) override;
    void set_string(std::string_view key, std::string_view value) override;

    void delete_key(std::string_view key) override;
    void delete_all() override;
    bool flush() override { return true; }

    std::vector<StoreEntry> entries() const override;

protected:
    // Called after every change, so a persistent backend can track what is pending.
    virtual void on_changed(std::string_view /*key*/) {}
    virtual void on_cleared() {}

    void put_loaded(std::string key, StoreValue value);  // fills the cache without marking a change
    const StoreValue* find(std::string_view key) const;

private:
    std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace gb
