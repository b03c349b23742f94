/*
 * Walks a component's field list over parsed JSON, copying each value found into the component and
 * throwing LoadError at the first that does not fit. A stack of frames marks the current place:
 * enter() pushes the node of a member or element, the value functions read the top frame, and
 * leave() pops it. Frames point into the settings and hold views of the field names, and the
 * context is held by reference, so all of these must outlive their use by the reader. Fields set
 * before an error stay set; nothing is rolled back.
 */
#include "platform/engine/json_fields.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/engine/content.hpp"
#include "platform/engine/content_limits.hpp"
#include "platform/engine/errors.hpp"

namespace gb {

std::string json_type_name(const nlohmann::json& value) {
    if (value.is_number_integer()) return "an integer";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a text";
    if (value.is_boolean()) return "a boolean";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return "null";
}

// The limit is tested on the double, before the cast: 1e39 is a finite double but exceeds FLT_MAX
// (about 3.4e38), so it gives nullopt. A tiny value such as 1e-60 passes and becomes 0.
std::optional<float> json_float(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return std::nullopt;
    return static_cast<float>(d);
}

namespace {

// `fail` must not return, because the code after each call relies on the check, down to
// dereferencing `number`. The callers below pass lambdas that throw LoadError.
std::vector<float> plain_numbers(const nlohmann::json& value, std::size_t min_count,
                                 std::size_t max_count, const char* what,
                                 const std::function<void(const std::string&)>& fail) {
    if (!value.is_array() || value.size() < min_count || value.size() > max_count) {
        fail(std::string("expected ") + what + ", got " + json_type_name(value) +
             (value.is_array() ? " of " + std::to_string(value.size()) + " entries" : ""));
    }
    std::vector<float> out;
    for (const auto& item : value) {
        if (!item.is_number())
            fail(std::string("expected ") + what + ", got an entry that is not a number");
        const std::optional<float> number = json_float(item);
        if (!number) fail("number " + item.dump() + " is beyond the range of a 32-bit float");
        out.push_back(*number);
    }
    return out;
}

// Expects 3 or 4 entries, which the callers enforce through plain_numbers(). Four are scaled to
// unit length: [0, 0, 0, 2] becomes [0, 0, 0, 1], and four zeros give the identity.
Quat rotation_from(const std::vector<float>& n) {
    if (n.size() == 3) return Quat::from_euler({n[0], n[1], n[2]});
    return normalized(Quat{n[0], n[1], n[2], n[3]});
}

}  // namespace

Vec3 json_vec3(const nlohmann::json& value, const std::string& where) {
    auto n = plain_numbers(value, 3, 3, "3 numbers [x, y, z]",
                           [&](const std::string& p) { throw LoadError(where + ": " + p); });
    return {n[0], n[1], n[2]};
}

Quat json_rotation(const nlohmann::json& value, const std::string& where) {
    auto n = plain_numbers(value, 3, 4, "a rotation: [x, y, z, w] or euler degrees [x, y, z]",
                           [&](const std::string& p) { throw LoadError(where + ": " + p); });
    return rotation_from(n);
}

JsonFieldReader::JsonFieldReader(const nlohmann::json& settings, const JsonReadContext& context)
    : context_(context) {
    frames_.push_back({&settings, {}, 0, {}});
}

void JsonFieldReader::read(Component& component) {
    component_ = std::string(component.type_name());
    begin_record();
    // "type" is no field of the component, so it is marked as seen here; otherwise end_record()
    // would refuse it as unknown.
    frames_.back().seen.push_back("type");
    component.fields(*this);
    end_record();
}

std::string JsonFieldReader::field_path() const {
    std::string path;
    // Starts at 1 to skip the unnamed root. Frames for "waves", element 2 and "count" give
    // "waves[2].count".
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        const Frame& frame = frames_[i];
        if (frame.name.empty()) {
            path += "[" + std::to_string(frame.index) + "]";
        } else {
            if (!path.empty()) path += '.';
            path += frame.name;
        }
    }
    return path;
}

void JsonFieldReader::fail(std::string_view problem) {
    const std::string object = context_.object                 ? context_.object->path()
                               : context_.describe_object_path ? context_.describe_object_path()
                                                               : context_.object_path;
    std::string message = context_.file + ": object '" + object + "'";
    if (!component_.empty()) message += ", component " + component_;
    const std::string path = field_path();
    if (!path.empty()) message += ", field '" + path + "'";
    message += ": ";
    message += problem;
    throw LoadError(message);
}

bool JsonFieldReader::enter(std::string_view name) {
    Frame& record = frames_.back();
    // Must come before the push below, which may move the frames in memory and leave `record`
    // dangling.
    record.seen.push_back(name);
    const auto& n = *record.node;
    auto it = n.find(name);
    // No frame was pushed, so leave() may follow only a true result, as in field().
    if (it == n.end()) return false;
    frames_.push_back({&*it, name, 0, {}});
    return true;
}

bool JsonFieldReader::enter(std::size_t index) {
    const auto& n = node();
    if (!n.is_array() || index >= n.size()) return false;
    frames_.push_back({&n[index], {}, index, {}});
    return true;
}

void JsonFieldReader::leave() {
    frames_.pop_back();
}

void JsonFieldReader::begin_record() {
    if (!node().is_object()) fail("expected an object of fields, got " + json_type_name(node()));
}

// Must run after the record's fields() call, when `seen` is complete. If the file says "sped" for
// a field "speed", enter() notes "speed" and finds nothing, and the key "sped" is then refused
// here instead of being silently ignored.
void JsonFieldReader::end_record() {
    const Frame& record = frames_.back();
    for (const auto& item : record.node->items()) {
        if (std::find(record.seen.begin(), record.seen.end(), item.key()) == record.seen.end()) {
            fail("unknown field '" + item.key() + "'");
        }
    }
}

// The current size is ignored: the vector takes the length of the JSON array, so an empty array
// clears it. The limit is checked here because visit_value() resizes to the result straight away;
// 10000 entries pass, 10001 do not.
std::size_t JsonFieldReader::array_size(std::size_t) {
    if (!node().is_array()) fail("expected an array, got " + json_type_name(node()));
    if (node().size() > limits::kMaxArrayLength) {
        fail("has " + std::to_string(node().size()) + " entries; at most " +
             std::to_string(limits::kMaxArrayLength) + " are allowed");
    }
    return node().size();
}

void JsonFieldReader::value(bool& v) {
    if (!node().is_boolean()) fail("expected true or false, got " + json_type_name(node()));
    v = node().get<bool>();
}

void JsonFieldReader::value(std::int32_t& v) {
    const auto& n = node();
    // A number written as 3.0 is stored by the library as floating point and is refused here.
    if (!n.is_number_integer()) fail("expected an integer, got " + json_type_name(n));
    // Unsigned values are capped at INT64_MAX before the cast. Without that, 18446744073709551615
    // would turn into -1 and pass the 32-bit range check below.
    const auto wide =
        n.is_number_unsigned()
            ? static_cast<std::int64_t>(std::min<std::uint64_t>(n.get<std::uint64_t>(), INT64_MAX))
            : n.get<std::int64_t>();
    if (wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max()) {
        fail("integer " + n.dump() + " does not fit in 32 bits");
    }
    v = static_cast<std::int32_t>(wide);
}

void JsonFieldReader::value(float& v) {
    // Integers count as numbers here. Testing the kind first means an empty result from
    // json_float() can only be a range error.
    if (!node().is_number()) fail("expected a number, got " + json_type_name(node()));
    const std::optional<float> number = json_float(node());
    if (!number) fail("number " + node().dump() + " is beyond the range of a 32-bit float");
    v = *number;
}

void JsonFieldReader::value(std::string& v) {
    if (!node().is_string()) fail("expected a text, got " + json_type_name(node()));
    v = node().get<std::string>();
}

std::vector<float> JsonFieldReader::numbers(std::size_t min_count, std::size_t max_count,
                                            const char* what) {
    return plain_numbers(node(), min_count, max_count, what,
                         [this](const std::string& p) { fail(p); });
}

void JsonFieldReader::value(Vec2& v) {
    auto n = numbers(2, 2, "2 numbers [x, y]");
    v = {n[0], n[1]};
}

void JsonFieldReader::value(Vec3& v) {
    auto n = numbers(3, 3, "3 numbers [x, y, z]");
    v = {n[0], n[1], n[2]};
}

void JsonFieldReader::value(Quat& v) {
    v = rotation_from(numbers(3, 4, "a rotation: [x, y, z, w] or euler degrees [x, y, z]"));
}

void JsonFieldReader::value(Color& v) {
    const auto& n = node();
    if (n.is_string()) {
        const std::string text = n.get<std::string>();
        unsigned value = 0;
        // Every digit is checked before std::stoul sees it, since that function would accept a
        // sign or leading space and throws its own exceptions, not LoadError, on text it cannot
        // convert.
        const bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                         std::all_of(text.begin() + 1, text.end(), [](char c) {
                             return std::isxdigit(static_cast<unsigned char>(c));
                         });
        if (!hex)
            fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)], got \"" + text +
                 "\"");
        auto channel = [&](std::size_t at) {
            value = static_cast<unsigned>(std::stoul(text.substr(at, 2), nullptr, 16));
            return static_cast<float>(value) / 255.0f;
        };
        // Each channel is two hex digits divided by 255: "#ff8000" gives 255, 128 and 0, so about
        // (1, 0.502, 0), with alpha 1 because the text has only 7 characters.
        v = {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
        return;
    }
    auto c = numbers(3, 4, "a colour [r, g, b] or [r, g, b, a] (0 to 1)");
    v = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
}

void JsonFieldReader::enum_value(std::int32_t& raw, std::span<const std::string_view> members) {
    const auto& n = node();
    if (n.is_string()) {
        const std::string name = n.get<std::string>();
        // A name stands for its position in the table, so reordering the members changes what
        // names in files mean: with "Off", "On" the text "On" gives 1. Case must match.
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i] == name) {
                raw = static_cast<std::int32_t>(i);
                return;
            }
        }
        std::string known;
        for (auto m : members) known += (known.empty() ? "" : ", ") + std::string(m);
        fail("\"" + name + "\" is not one of " + known);
    }
    // Stored values outside the table are kept as they are.
    if (!n.is_number_integer())
        fail("expected a member name or an integer, got " + json_type_name(n));
    // Goes through the integer reader, so the 32-bit range check applies here too.
    value(raw);
}

Object* JsonFieldReader::object_reference() {
    const auto& n = node();
    if (n.is_null()) return nullptr;
    if (!n.is_string()) fail("expected an object path, got " + json_type_name(n));
    const std::string path = n.get<std::string>();
    if (path.empty()) return nullptr;
    std::string problem;
    Object* target = context_.resolve_object(path, problem);
    // The problem text decides failure, not a null target, which a resolver may return while only
    // checking.
    if (!problem.empty()) fail(problem);
    return target;
}

void JsonFieldReader::template_reference(TemplateRef& ref) {
    const auto& n = node();
    if (n.is_null()) {
        ref = {};
        return;
    }
    if (!n.is_string()) fail("expected a resource path, got " + json_type_name(n));
    const std::string path = n.get<std::string>();
    if (path.empty()) {
        ref = {};
        return;
    }
    // Checked before the resolver runs, so a refused path is reported with its field and no load
    // is attempted.
    if (auto problem = resource_path_problem(path); !problem.empty()) fail(problem);
    ref = context_.resolve_template(path);
}

void JsonFieldReader::sprite_name(std::string& name) {
    value(name);
    // An empty name is accepted without a lookup, like the empty paths above.
    if (name.empty() || !context_.check_sprite) return;
    if (auto problem = context_.check_sprite(name); !problem.empty()) fail(problem);
}

}  // namespace gb
