#pragma once
// Sets component fields from the JSON of a content file, checking every value
// against the field list of its component type.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/fields.hpp"

namespace gb {

struct JsonReadContext {
    std::string file;                // for reports
    std::string object_path;         // for reports, when `object` is not set
    // For reports, when set and `object` is not: composes the object path
    // only when a report needs it (deep trees would copy it at every level).
    std::function<std::string()> describe_object_path;
    const Object* object = nullptr;  // the object whose fields are read
    // Resolves a reference path; returns nullptr and sets `problem` when the
    // path names no object (a checking resolver may return nullptr without a problem).
    std::function<Object*(std::string_view path, std::string& problem)> resolve_object;
    // Loads a referenced template; may throw LoadError.
    std::function<TemplateRef(std::string_view path)> resolve_template;
    // "" when a sprite of that name exists, else why not; unset: not checked.
    std::function<std::string(std::string_view name)> check_sprite;
};

class JsonFieldReader final : public FieldVisitor {
public:
    JsonFieldReader(const nlohmann::json& settings, const JsonReadContext& context);

    // Sets the fields of `component` from the settings (an object whose "type"
    // names the component type). Throws LoadError naming file, object and field.
    void read(Component& component);

    bool enter(std::string_view name) override;
    bool enter(std::size_t index) override;
    void leave() override;
    void begin_record() override;
    void end_record() override;
    std::size_t array_size(std::size_t current) override;
    void value(bool& v) override;
    void value(std::int32_t& v) override;
    void value(float& v) override;
    void value(std::string& v) override;
    void value(Vec2& v) override;
    void value(Vec3& v) override;
    void value(Quat& v) override;
    void value(Color& v) override;
    void enum_value(std::int32_t& raw, std::span<const std::string_view> members) override;
    Object* object_reference() override;
    void template_reference(TemplateRef& ref) override;
    void sprite_name(std::string& name) override;
    [[noreturn]] void fail(std::string_view problem) override;

private:
    struct Frame {
        const nlohmann::json* node;
        std::string_view name;               // member name; empty for an array element or the root
        std::size_t index = 0;               // array element index
        std::vector<std::string_view> seen;  // members visited, when the node is a record
    };
    const nlohmann::json& node() const { return *frames_.back().node; }
    std::string field_path() const;
    std::vector<float> numbers(std::size_t min_count, std::size_t max_count, const char* what);

    const JsonReadContext& context_;
    std::string component_;
    std::vector<Frame> frames_;
};

// Reads a vector of 2 or 3 numbers etc. from plain JSON (object entries' own
// position, rotation and scale); throws LoadError with `where` in the message.
Vec3 json_vec3(const nlohmann::json& value, const std::string& where);
Quat json_rotation(const nlohmann::json& value, const std::string& where);
std::string json_type_name(const nlohmann::json& value);
// A JSON number as a 32-bit float; nullopt when it is not a number or lies
// beyond the float range (converting such a double would be undefined).
std::optional<float> json_float(const nlohmann::json& value);

}  // namespace gb
