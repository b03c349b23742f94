// The quick content reader against the JSON library's parser: on generated
// texts (valid ones of every value kind and form, and broken ones made by
// changing a byte here and there) it must give the library's value with the
// same types, or give up; it never accepts a text the library rejects. On
// every shipped content file it must give the value without giving up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/content_json.hpp"

namespace gb {
namespace {

using json = nlohmann::json;

// Equal values of equal types all the way down; floats bit for bit.
bool same(const json& a, const json& b) {
    // The library's == calls 1 and 1.0 equal, so the types are compared before any value; without
    // this the switch below would miss a number read as the wrong kind.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case json::value_t::object: {
            // Equal sizes let the loop below watch one end: j cannot run past b while i is still
            // inside a.
            if (a.size() != b.size()) return false;
            // The library's default object keeps its keys sorted, so walking both in step pairs
            // equal keys whatever their order in the text.
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
                if (i.key() != j.key() || !same(*i, *j)) return false;
            return true;
        }
        case json::value_t::array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i])) return false;
            return true;
        case json::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            // Comparing the bytes tells 0.0 from -0.0, which == would call equal.
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default: return a == b;
    }
}

// Grows random JSON-like texts from a seed. value() calls itself for the contents of arrays and
// objects, and broken() then damages a finished text.
class TextMaker {
public:
    explicit TextMaker(std::uint32_t seed) : rng_(seed) {}

    // At depths 0 to 4 pick(7) can choose an object (5) or an array (6); deeper down pick(5)
    // leaves just the plain values. That ends the recursion and keeps containers at most five
    // deep.
    std::string value(int depth) {
        switch (pick(depth > 4 ? 5 : 7)) {
            case 0: return number();
            case 1: return string();
            case 2: return pick(2) ? "true" : "false";
            case 3: return "null";
            case 4: return number();
            case 5: {
                std::string out = "{" + space();
                const int n = pick(5);
                // Two keys in three are random strings, the rest k0, k1 or k2. When a key repeats,
                // the reader has to keep the same entry as the library does.
                for (int i = 0; i < n; ++i) {
                    if (i) out += "," + space();
                    // Few distinct keys, so some repeat.
                    out += (pick(3) ? string() : "\"k" + std::to_string(pick(3)) + "\"") + space() +
                           ":" + space() + value(depth + 1) + space();
                }
                return out + "}";
            }
            default: {
                std::string out = "[" + space();
                const int n = pick(5);
                for (int i = 0; i < n; ++i) {
                    if (i) out += "," + space();
                    out += value(depth + 1) + space();
                }
                return out + "]";
            }
        }
    }

    // A byte changed, removed or added somewhere.
    std::string broken(std::string text) {
        // pick(0) would ask for a number from 0 to -1, which the distribution does not allow, so
        // an empty text is answered first.
        if (text.empty()) return "x";
        const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
        static const char kBytes[] = "{}[],:\"\\0123456789.eE+-tfnu \x01\x80\xC3\xED\xF4";
        // sizeof counts the closing zero of the literal; the - 1 keeps it from being picked.
        const char c = kBytes[pick(static_cast<int>(sizeof kBytes - 1))];
        // The result may still be valid JSON: a digit can become another digit, or a byte can be
        // replaced by itself. The test therefore asks the library whether a text is valid and does
        // not assume it from the damage.
        switch (pick(3)) {
            case 0: text[at] = c; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, c); break;
        }
        return text;
    }

private:
    // The distribution includes both ends, so this gives 0 to n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string space() {
        static const char* kSpace[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
        return kSpace[pick(7)];
    }

    std::string digits(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>('0' + pick(10));
        return out;
    }

    std::string number() {
        // Several entries sit in pairs on both sides of the signed and unsigned 64-bit limits,
        // where the library changes the type of the number. Others, such as 01, 1. and +1, are not
        // JSON numbers at all.
        static const char* kEdges[] = {
            "0", "-0", "0.0", "-0.0", "1e400", "-1e400", "1e-400", "5e-324", "2.2250738585072014e-308",
            "1.7976931348623157e308", "9223372036854775807", "9223372036854775808",
            "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
            "18446744073709551616", "123456789012345678", "1234567890123456789", "0.1", "1E5",
            "1e+5", "1e-5", "01", "1.", ".5", "+1", "1e", "-", "--1", "1.5e3.2", "0x10", "Infinity",
            "NaN", "1_000", "0.30000000000000004", "100000000000000000000000"};
        if (pick(4) == 0) return kEdges[pick(static_cast<int>(std::size(kEdges)))];
        std::string out = pick(3) == 0 ? "-" : "";
        const int n = 1 + pick(20);
        // JSON allows no leading zero, so a number of several digits starts with 1 to 9; a single
        // digit may be 0. With up to 20 digits some whole numbers no longer fit in 64 bits.
        out += n == 1 ? digits(1) : std::string(1, static_cast<char>('1' + pick(9))) + digits(n - 1);
        if (pick(2)) out += "." + digits(1 + pick(17));
        if (pick(3) == 0) {
            static const char* kExp[] = {"e", "E", "e+", "e-", "E-"};
            // Exponents run to 329, so a text like 5e320 is well formed yet too large for a
            // double.
            out += std::string(kExp[pick(5)]) + std::to_string(pick(330));
        }
        return out;
    }

    std::string string() {
        // The order matters: string() draws mostly from the first 22 entries, which end at \x7F. A
        // piece added to that group must go before the malformed ones, and the 22 there must grow
        // with it.
        static const char* kPieces[] = {
            "a", "Level", " ", "_", "/", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t",
            "\\u00e9", "\\ud83d\\ude00", "\\x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
            "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\x7F",
            // Not well-formed UTF-8, or a raw control character: the library rejects these.
            "\x80", "\xC0\xAF", "\xC3", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
            "\xF5\x80\x80\x80", "\xFF", "\x01", "\x1F", "\t"};
        std::string out = "\"";
        const int n = pick(6);
        for (int i = 0; i < n; ++i) {
            // Mostly pieces the reader takes, now and then one it leaves to the library.
            const int piece = pick(8) == 0 ? pick(static_cast<int>(std::size(kPieces))) : pick(22);
            out += kPieces[piece];
        }
        return out + "\"";
    }

    // One generator serves every choice, so an added or removed pick() changes all later texts of
    // a seed and may shift the tallies the first test checks.
    std::mt19937 rng_;
};

// Goes through 4 seeds of 6000 texts, 24000 in all, and sorts each into rejected by the library,
// left to it by the reader, or read by both.
TEST(QuickContentJson, GivesTheLibrarysValueOrGivesUpOnGeneratedTexts) {
    int read = 0, left = 0, rejected = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        TextMaker maker(seed);
        for (int i = 0; i < 6000; ++i) {
            std::string text = maker.value(0);
            if (i % 3 == 0) text = maker.broken(text);
            if (i % 50 == 0) text = " \xEF\xBB\xBF" + text;  // a byte order mark: the library's
            // Empty means rejected. The valid text null gives an optional that holds a null value,
            // so the two cannot be confused.
            std::optional<json> library;
            try {
                // A number too large for a double throws out_of_range, not parse_error, so the
                // catch takes the base class of both.
                library = json::parse(text);
            } catch (const json::exception&) {
            }
            // The texts nest only a few levels, far below 64, so the depth limit is never the
            // reason for giving up here.
            const std::optional<json> quick = read_plain_json(text, 64);
            if (!library) {
                ++rejected;
                ASSERT_FALSE(quick.has_value()) << "accepted what the library rejects: " << text;
                continue;
            }
            if (!quick) {
                ++left;
                continue;
            }
            ++read;
            ASSERT_TRUE(same(*quick, *library)) << text << "\nquick:   " << quick->dump()
                                                << "\nlibrary: " << library->dump();
        }
    }
    // Every outcome is covered, and most texts the library reads are read quickly.
    EXPECT_GT(rejected, 3000);
    EXPECT_GT(left, 500);
    // More than six sevenths of the valid texts must be read quickly: with 600 left to the
    // library, over 3600 must have been read.
    EXPECT_GT(read, 6 * left);
}

TEST(QuickContentJson, ReadsEveryShippedContentFileAsTheLibraryDoes) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GRIDBLADE_SHIPPED_CONTENT)) {
        if (entry.path().extension() != ".json") continue;
        // Binary mode hands both parsers the bytes as stored, with no line ends translated.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::optional<json> quick = read_plain_json(text.str(), 1000);
        // This has to stop the test on failure, because the next line dereferences quick.
        ASSERT_TRUE(quick.has_value()) << entry.path();
        EXPECT_TRUE(same(*quick, json::parse(text.str()))) << entry.path();
        ++files;
    }
    // With a wrong or nearly empty directory the loop would check next to nothing and still pass;
    // the count prevents that.
    EXPECT_GT(files, 100);
}

TEST(QuickContentJson, GivesUpOnArraysAndObjectsNestedDeeperThanAsked) {
    struct Case {
        std::string open, close;
        std::size_t depth;  // of one opening
    };
    // The third case opens an array and an object at each level, so 5 levels are 10 deep: refused
    // within 9, read within 30. A depth equal to the maximum is still read.
    for (const Case& c : {Case{"[", "]", 1}, Case{"{\"a\":", "}", 1}, Case{"[{\"b\": ", "}]", 2}}) {
        for (std::size_t levels = 1; levels <= 12; ++levels) {
            std::string text;
            for (std::size_t i = 0; i < levels; ++i) text += c.open;
            text += "1";
            for (std::size_t i = 0; i < levels; ++i) text += c.close;
            const std::size_t depth = levels * c.depth;
            for (const std::size_t max : {std::size_t{4}, std::size_t{9}, std::size_t{30}}) {
                const std::optional<json> quick = read_plain_json(text, max);
                EXPECT_EQ(quick.has_value(), depth <= max) << text << " within " << max;
                if (quick) {
                    EXPECT_TRUE(same(*quick, json::parse(text))) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gb
