#pragma once
// A line of text on the screen. Hiding it is switching the component off;
// every change is told to the world's listeners, so a headless run can show
// what the player would read.
//
// On an object with a rectangle under a canvas (platform/ui) the text is a
// control of that screen: it is drawn inside the rectangle, `fontSize` in
// canvas units, placed by `alignment`, in `color`. Without a rectangle it is
// still a text the timeline shows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

enum class TextAlignment : std::int32_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
std::span<const std::string_view> enum_members(TextAlignment);
// Where in a box the alignment puts the text: 0, 0.5 or 1 across and down.
Vec2 alignment_anchor(TextAlignment alignment);

class ScreenText : public Component {
    GB_COMPONENT(ScreenText)
public:
    float fontSize = 36;
    TextAlignment alignment = TextAlignment::Center;
    Color color{1, 1, 1, 1};

    void fields(FieldVisitor& v) override;

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    bool shown() const { return active_and_enabled(); }
    void show() { set_enabled(true); }
    void hide() { set_enabled(false); }

    void on_enable() override;
    void on_disable() override;

private:
    bool tells_showing() const;
    void tell(const char* what);
    std::string text_;
};

}  // namespace gb
