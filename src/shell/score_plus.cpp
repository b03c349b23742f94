/*
 * Binds an operation that requests a rewarded video, and a message whose integer is unpacked and
 * then ignored.
 */
#include "shell/score_plus.hpp"

#include "platform/engine/world.hpp"
#include "shell/ad_manager.hpp"
#include "shell/ads_example.hpp"

namespace gb {

PlusScore::PlusScore() {
    register_operation("ScorePlus", [this] { ScorePlus(); });
}

void PlusScore::ScorePlus() {
    gb::AdsExample& ads = AdManager::Instance(world()).AdsExample();
    // Set before the request, so the flag already stands while ShowRewardedVideo runs.
    ads.scorePlus = true;
    ads.ShowRewardedVideo();
}

ScorePlus::ScorePlus() {
    register_message("ScorePlusFunktion", [this](const MessageArg& arg) {
        // Another payload type makes get_if return null, which becomes 0.
        const auto* score = std::get_if<std::int32_t>(&arg);
        ScorePlusFunktion(score ? *score : 0);
    });
}

void ScorePlus::ScorePlusFunktion(int /*score*/) {}

}  // namespace gb
