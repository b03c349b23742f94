#include "platform/engine/content_json.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

// RapidJSON's SIMD whitespace skipping (RAPIDJSON_SSE2) stays off: it reads
// whole 16-byte blocks past a text's end.
#include <rapidjson/reader.h>

namespace gb {

namespace {

using json = nlohmann::json;

// Builds the library's value from RapidJSON's stream of events. Numbers come
// as their text and are converted here, the way the library's own parser
// types them; a number this cannot convert to the same value stops the read.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
public:
    explicit ValueBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    json take() { return std::move(root_); }

    bool Null() { return add(nullptr); }
    bool Bool(bool b) { return add(b); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        return well_formed(s, length) && add(std::string(s, length));
    }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        json number;
        return convert_number(std::string_view(s, length), number) && add(std::move(number));
    }
    bool StartObject() { return open(json::value_t::object); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        if (!well_formed(s, length)) return false;
        open_.back().key.assign(s, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(json::value_t::array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Open {
        json value;
        std::string key;  // of the member being read, in an object
    };

    // RapidJSON checks the bytes of the text, but writes a "\\u" escape of a
    // lone low surrogate as its three bytes (ED B0..BF ..), which the
    // library rejects. Well-formed text never has ED followed by A0..BF.
    static bool well_formed(const char* s, rapidjson::SizeType length) {
        const auto* p = reinterpret_cast<const unsigned char*>(s);
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            if (p[i] == 0xED && p[i + 1] >= 0xA0) return false;
        }
        return true;
    }

    bool add(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Open& top = open_.back();
        if (top.value.is_array()) {
            top.value.get_ref<json::array_t&>().push_back(std::move(value));
        } else {  // a repeated key: the last one counts, as with the library
            top.value.get_ref<json::object_t&>().insert_or_assign(std::move(top.key),
                                                                  std::move(value));
        }
        return true;
    }

    bool open(json::value_t type) {
        if (open_.size() >= max_depth_) return false;
        open_.push_back({json(type), {}});
        return true;
    }

    bool close() {
        json done = std::move(open_.back().value);
        open_.pop_back();
        return add(std::move(done));
    }

    // Non-negative integers unsigned, negative ones signed, others double.
    static bool convert_number(std::string_view text, json& out) {
        const bool negative = text.front() == '-';
        if (text.find_first_of(".eE") == std::string_view::npos) {
            const std::string_view digits = text.substr(negative ? 1 : 0);
            if (digits.size() > 18) return false;  // may not fit: the library decides
            std::int64_t v = 0;
            for (const char c : digits) v = v * 10 + (c - '0');
            if (negative) out = -v;
            else out = static_cast<std::uint64_t>(v);
            return true;
        }
#if defined(__cpp_lib_to_chars)
        double v = 0;
        const char* const end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        // Out of range (too large or too small for a double): the library decides.
        if (ec != std::errc() || ptr != end) return false;
        out = v;
        return true;
#else
        return false;
#endif
    }

    std::size_t max_depth_;
    json root_;
    std::vector<Open> open_;
};

}  // namespace

std::optional<nlohmann::json> read_plain_json(const std::string& text, std::size_t max_depth) {
    // RapidJSON's string stream ends at the first zero byte, which the
    // library rejects anywhere in a text.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // Parsed in place, on a copy: then RapidJSON never uses its own stack,
    // whose first growth does arithmetic on a null pointer. The nesting
    // (and so the recursion) stops at max_depth, in the builder. Its UTF-8
    // check reads up to three bytes on from a sequence's first byte, even
    // past the text's end: the copy has zero bytes there, which end any
    // sequence as broken.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    std::string copy = text;
    copy.append(4, '\0');
    ValueBuilder builder(max_depth);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream chars(copy.data());
    if (reader.Parse<kFlags>(chars, builder).IsError()) return std::nullopt;
    return builder.take();
}

}  // namespace gb
