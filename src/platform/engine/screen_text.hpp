#pragma once
// A line of text on the screen. Hiding it is switching the component off;
// every change is told to the world's listeners, so a headless run can show
// what the player would read.

#include <string>

#include "platform/engine/component.hpp"

namespace gb {

class ScreenText : public Component {
    GB_COMPONENT(ScreenText)
public:
    void fields(FieldVisitor& v) override;

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    bool shown() const { return active_and_enabled(); }
    void show() { set_enabled(true); }
    void hide() { set_enabled(false); }

    void on_enable() override;
    void on_disable() override;

private:
    void tell(const char* what);
    std::string text_;
};

}  // namespace gb
