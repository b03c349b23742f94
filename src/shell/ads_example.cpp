/*
 * Links the game to the ad service: it signs up as a listener at start, asks for ads on demand,
 * and receives their results in ad_finished. The flag scorePlus carries a debt between the request
 * and the payment, and pay_owed_reward clears it. Callbacks added at run time serve one request,
 * while calls set up in content stay.
 */
#include "shell/ads_example.hpp"

#include "economy/score_manager.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

AdsExample::AdsExample() {
    register_operation("ShowRewardedVideo", [this] { ShowRewardedVideo(); });
    register_operation("ShowInterstitialAd", [this] { ShowInterstitialAd(); });
}

void AdsExample::fields(FieldVisitor& v) {
    field(v, "gameId", gameId);
    field(v, "mySurfacingId", mySurfacingId);
    field(v, "myVideoId", myVideoId);
    field(v, "testMode", testMode);
    field(v, "scorePlus", scorePlus);
    field(v, "finished", finished);
    field(v, "failed", failed);
}

void AdsExample::start() {
    AdService& ads = world().service<AdService>();
    // Listening comes before initialising, so that a callback raised during initialisation already
    // has a receiver.
    ads.add_listener(*this);
    ads.initialise(gameId, testMode);
}

void AdsExample::on_destroy() {
    // The service must not keep a reference to a destroyed listener. It is looked up with
    // find_service because it may no longer exist at this point.
    if (AdService* ads = world().find_service<AdService>()) ads->remove_listener(*this);
}

void AdsExample::ShowRewardedVideo() {
    AdService& ads = world().service<AdService>();
    if (ads.is_ready(mySurfacingId)) {
        // The reward, if one is owed, is settled when the ad's result comes.
        ads.show(mySurfacingId);
        return;
    }
    // Has to run before scorePlus is cleared, since it pays the debt once an interstitial is
    // shown: a score of 20 becomes 70. With no ad ready, nothing is paid and the debt is dropped
    // below.
    ShowInterstitialAd();
    finished.remove_all_listeners();
    failed.remove_all_listeners();
    scorePlus = false;
}

void AdsExample::ShowInterstitialAd() {
    AdService& ads = world().service<AdService>();
    if (!ads.is_ready()) {
        world().emit_event("log", kNotReadyMessage);
        return;
    }
    ads.show(myVideoId);
    pay_owed_reward();
}

void AdsExample::pay_owed_reward() {
    if (!scorePlus) return;
    ScoreManager::score += kReward;
    // Clearing the flag with the payment keeps one debt from being paid twice.
    scorePlus = false;
}

void AdsExample::ad_ready(const std::string& /*placement*/) {}
void AdsExample::ad_error(const std::string& /*message*/) {}
void AdsExample::ad_started(const std::string& /*placement*/) {}

void AdsExample::ad_finished(const std::string& /*placement*/, AdResult result) {
    switch (result) {
        case AdResult::Failed:
        case AdResult::Skipped:
            failed.invoke();  // a reward owed stays owed for the next ad
            break;
        case AdResult::Finished:
            // The callbacks run before the payment, so they still see the old score and scorePlus
            // set.
            finished.invoke();
            pay_owed_reward();
            break;
        default:
            break;
    }
    finished.remove_all_listeners();
    failed.remove_all_listeners();
}

}  // namespace gb
