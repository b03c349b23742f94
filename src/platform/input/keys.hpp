#pragma once
// Keys by code (27 is the back key) and the cursor's visibility. A front end
// writes them; what is written between frames is taken in at the start of the
// next frame, so a key is "down" for exactly one frame.

#include <set>

namespace gb {

class World;

class Keys {
public:
    static constexpr int kBack = 27;

    explicit Keys(World& world);

    void set_key(int code, bool held);
    bool key(int code) const { return held_.count(code) > 0; }
    bool key_down(int code) const { return held_.count(code) > 0 && before_.count(code) == 0; }

    bool cursor_visible = true;

    void begin_frame();

private:
    std::set<int> written_, pressed_between_, held_, before_;
};

}  // namespace gb
