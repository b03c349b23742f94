#pragma once
// The ad controller: registers with the ad service and initialises it when
// its object starts, shows a rewarded video (falling back to an
// interstitial when none is ready) and settles the 50-score reward that
// `scorePlus` holds owed.
//
// Callers reach it as AdManager::Instance(world).AdsExample(); the score
// award button sets scorePlus first, then asks for ShowRewardedVideo().

#include <string>

#include "platform/ads/ad_service.hpp"
#include "platform/engine/component.hpp"
#include "shell/ad_event.hpp"

namespace gb {

class AdsExample : public Component, public AdListener {
    GB_COMPONENT(AdsExample)
public:
    static constexpr std::int32_t kReward = 50;
    static constexpr std::string_view kNotReadyMessage =
        "Interstitial ad not ready at the moment! Please try again later!";

    AdsExample();

    bool testMode = true;
    bool scorePlus = false;  // a reward is owed when the next ad completes
    AdEvent finished;        // raised when an ad finishes
    AdEvent failed;          // raised when an ad fails or is skipped

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_destroy() override;

    void ShowRewardedVideo();
    void ShowInterstitialAd();

    // The game's identifier at the ad service: a setting.
    const std::string& game_id() const { return gameId; }
    void set_game_id(std::string id) { gameId = std::move(id); }
    const std::string& rewarded_placement() const { return mySurfacingId; }
    const std::string& interstitial_placement() const { return myVideoId; }

    // The service's callbacks.
    void ad_ready(const std::string& placement) override;
    void ad_error(const std::string& message) override;
    void ad_started(const std::string& placement) override;
    void ad_finished(const std::string& placement, AdResult result) override;

private:
    void pay_owed_reward();

    std::string gameId = "1234567";
    std::string mySurfacingId = "rewardedVideo";
    std::string myVideoId = "video";
};

}  // namespace gb
