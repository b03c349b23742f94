/*
 * Connects the shell's components to the rest of the program: type registration, a reset of the
 * class-wide ad manager state, and an interstitial request that goes through the current manager
 * to its ad controller.
 */
#include "shell/shell.hpp"

#include "shell/ad_manager.hpp"
#include "shell/ads.hpp"
#include "shell/ads_example.hpp"
#include "shell/menus.hpp"
#include "shell/score_plus.hpp"

namespace gb {

void register_shell_components(ComponentRegistry& registry) {
    registry.add<AdManager>();
    registry.add<ADS>();
    registry.add<AdsExample>();
    registry.add<PlusScore>();
    registry.add<ScorePlus>();
    registry.add<GUI_Settings>();
    registry.add<SoundVolume>();
    registry.add<ScrollbarSavePosition>();
    registry.add<TargetFrameRate>();
    registry.add<Links>();
}

void reset_shell_state() {
    AdManager::reset();
}

void show_interstitial_ad(World& world) {
    AdManager::Instance(world).AdsExample().ShowInterstitialAd();
}

}  // namespace gb
