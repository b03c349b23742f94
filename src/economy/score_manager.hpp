#pragma once
// The score, which is also the shop's money: one class-wide counter that
// every earning and spending path changes directly. The holder shows it on
// its screen text and moves it between memory and saved progress: it loads
// the saved value when it wakes up and saves (and flushes) when destroyed.
//
// A change made while no holder existed (earned in a scene without one) is
// kept: a waking holder takes the saved value plus whatever the counter
// gained or lost since it was last loaded or saved in this run.

#include <cstdint>
#include <optional>

#include "platform/engine/component.hpp"
#include "platform/engine/screen_text.hpp"

namespace gb {

class ScoreManager : public Component {
    GB_COMPONENT(ScoreManager)
public:
    static inline std::int32_t score = 0;

    void awake() override;
    void update() override;
    void on_destroy() override;

    // Forgets what was last loaded or saved (a new run).
    static void reset();

private:
    static inline std::optional<std::int32_t> synced_;
    Ref<ScreenText> text;
};

}  // namespace gb
