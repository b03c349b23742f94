/*
 * Keeps values of three kinds by key in memory. The typed getters all look up through find(), and
 * the setters and deletions change the map first and then call on_changed() or on_cleared(), so
 * those hooks already see the new state. put_loaded() calls no hook, which lets a store be filled
 * without each entry counting as a change.
 */
#include "platform/engine/store.hpp"

#include <sstream>

namespace gb {

StoreKind kind_of(const StoreValue& value) {
    // The enumerators of StoreKind must stand in the same order as the alternatives of StoreValue,
    // since the index is cast directly.
    return static_cast<StoreKind>(value.index());
}

const char* kind_name(StoreKind kind) {
    switch (kind) {
        case StoreKind::Int:
            return "int";
        case StoreKind::Float:
            return "float";
        case StoreKind::String:
            return "string";
    }
    return "?";
}

std::string value_text(const StoreValue& value) {
    if (auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) {
        // A stream's default format keeps six significant digits: 0.5 gives "0.5", but 1234567
        // gives "1.23457e+06".
        std::ostringstream out;
        out << *f;
        return out.str();
    }
    return std::get<std::string>(value);
}

const StoreValue* MemoryStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool MemoryStore::has_key(std::string_view key) const {
    return find(key) != nullptr;
}

std::int32_t MemoryStore::get_int(std::string_view key) const {
    const StoreValue* v = find(key);
    // Kinds are not converted: a key set as the float 2.5 reads as 0 here, just like a missing
    // key.
    auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : 0;
}

float MemoryStore::get_float(std::string_view key) const {
    const StoreValue* v = find(key);
    auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

std::string MemoryStore::get_string(std::string_view key) const {
    const StoreValue* v = find(key);
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string();
}

void MemoryStore::set_int(std::string_view key, std::int32_t value) {
    // Replaces an earlier value even of another kind, and the hook runs even when the value is the
    // same.
    values_.insert_or_assign(std::string(key), StoreValue(value));
    on_changed(key);
}

void MemoryStore::set_float(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), StoreValue(value));
    on_changed(key);
}

void MemoryStore::set_string(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), StoreValue(std::string(value)));
    on_changed(key);
}

void MemoryStore::delete_key(std::string_view key) {
    auto it = values_.find(key);
    // Deleting an absent key changes nothing, so no hook runs.
    if (it == values_.end()) return;
    values_.erase(it);
    on_changed(key);
}

void MemoryStore::delete_all() {
    values_.clear();
    on_cleared();
}

std::vector<StoreEntry> MemoryStore::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back({key, value});
    return out;
}

void MemoryStore::put_loaded(std::string key, StoreValue value) {
    values_.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace gb
