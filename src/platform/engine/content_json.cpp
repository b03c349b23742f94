#include "platform/engine/content_json.hpp"

#include <charconv>
#include <cstdint>
#include <string>

namespace gb {

namespace {

using json = nlohmann::json;

class Reader {
public:
    Reader(std::string_view text, std::size_t max_depth)
        : at_(text.data()), end_(text.data() + text.size()), depth_left_(max_depth) {}

    bool document(json& out) {
        skip_space();
        if (!value(out)) return false;
        skip_space();
        return at_ == end_;
    }

private:
    void skip_space() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    bool value(json& out) {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return object(out);
            case '[': return array(out);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            default: return number(out);
        }
    }

    bool object(json& out) {
        if (depth_left_ == 0) return false;
        Nested nested{depth_left_};
        ++at_;  // {
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        skip_space();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        std::string key;
        while (true) {
            skip_space();
            if (at_ == end_ || *at_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skip_space();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skip_space();
            json item;
            if (!value(item)) return false;
            members.insert_or_assign(key, std::move(item));  // a repeated key: the last one counts
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == ',') {
                ++at_;
                continue;
            }
            if (*at_ != '}') return false;
            ++at_;
            return true;
        }
    }

    bool array(json& out) {
        if (depth_left_ == 0) return false;
        Nested nested{depth_left_};
        ++at_;  // [
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        skip_space();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        while (true) {
            skip_space();
            items.emplace_back();
            if (!value(items.back())) return false;
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == ',') {
                ++at_;
                continue;
            }
            if (*at_ != ']') return false;
            ++at_;
            return true;
        }
    }

    // The bytes of one well-formed UTF-8 sequence of more than one byte at
    // `p`, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
    static std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
        const auto in = [](unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
        const std::size_t left = static_cast<std::size_t>(end - p);
        const unsigned char c = p[0];
        if (in(c, 0xC2, 0xDF)) return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3) return 0;
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4) return 0;
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
        }
        return 0;
    }

    bool string(std::string& out) {
        ++at_;  // "
        const char* run = at_;  // bytes copied as they are
        while (true) {
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                out.append(run, at_);
                ++at_;
                return true;
            }
            if (c < 0x20) return false;  // control characters must be escaped
            if (c == '\\') {
                out.append(run, at_);
                if (++at_ == end_) return false;
                switch (*at_) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    default: return false;  // \u and anything else: the library's
                }
                run = ++at_;
                continue;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            const std::size_t n = utf8_length(reinterpret_cast<const unsigned char*>(at_),
                                               reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return false;
            at_ += n;
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(json& out) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || !digit(*at_)) return false;
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        const char* int_end = at_;
        bool is_float = false;
        if (at_ != end_ && *at_ == '.') {
            is_float = true;
            ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            is_float = true;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ != end_ && digit(*at_)) ++at_;
        }
        if (!is_float) {
            const char* digits = start + (negative ? 1 : 0);
            if (int_end - digits > 18) return false;  // may not fit: the library decides
            std::int64_t v = 0;
            for (const char* p = digits; p != int_end; ++p) v = v * 10 + (*p - '0');
            if (negative) out = -v;
            else out = static_cast<std::uint64_t>(v);
            return true;
        }
#if defined(__cpp_lib_to_chars)
        double v = 0;
        const auto [ptr, ec] = std::from_chars(start, at_, v);
        // Out of range (too large or too small for a double): the library decides.
        if (ec != std::errc() || ptr != at_) return false;
        out = v;
        return true;
#else
        return false;
#endif
    }

    // One level of nesting, while an array or object is read.
    struct Nested {
        std::size_t& left;
        explicit Nested(std::size_t& l) : left(l) { --left; }
        ~Nested() { ++left; }
    };

    const char* at_;
    const char* end_;
    std::size_t depth_left_;
};

}  // namespace

std::optional<nlohmann::json> read_plain_json(std::string_view text, std::size_t max_depth) {
    json out;
    Reader reader(text, max_depth);
    if (!reader.document(out)) return std::nullopt;
    return out;
}

}  // namespace gb
