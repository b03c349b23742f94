#pragma once
// The video ad service, as the game sees it: initialised once with the game's
// identifier, it reports which placements have an ad ready, shows one on
// request and tells its listeners when an ad became ready, failed to load,
// started and ended. This stand-in plays no video: how it answers is a
// setting (AdBehaviour), and a shown ad ends after its length of game time,
// so it stands still while the clock's time scale is 0.
//
// One per world: world.service<AdService>(). Every call and every callback is
// written to the world's events under "ads" (the game identifier never is).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/routine.hpp"

namespace gb {

class World;
class Object;

// How a shown ad ended, with the values the service reports.
enum class AdResult : std::int32_t { Failed = 0, Skipped = 1, Finished = 2 };
// "Failed", "Skipped", "Finished", or the number for any other value.
std::string ad_result_name(AdResult result);

// Which placements have an ad ready once the service is initialised.
enum class AdReadiness {
    All,              // every known placement
    None,             // nothing
    InterstitialOnly  // only the default placement (the interstitial)
};

struct AdBehaviour {
    AdReadiness readiness = AdReadiness::All;
    AdResult result = AdResult::Finished;  // how every shown ad ends
    float length = 5.0f;                   // seconds of game time an ad plays
};

// Reads a behaviour from a command-line text: comma-separated words, each
// setting one part, the rest keeping their defaults.
//   ready | not-ready | rewarded-not-ready    which placements are ready
//   finish | skip | fail                      how shown ads end
//   <seconds>[s]                              how long an ad plays, e.g. 2.5s
// "finish" alone means: everything ready, every ad finishes. Throws
// std::invalid_argument naming the bad word and the accepted ones.
AdBehaviour parse_ad_behaviour(std::string_view text);
// The text parse_ad_behaviour reads back into the same behaviour.
std::string format_ad_behaviour(const AdBehaviour& behaviour);

class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void ad_ready(const std::string& placement) = 0;
    virtual void ad_error(const std::string& message) = 0;
    virtual void ad_started(const std::string& placement) = 0;
    virtual void ad_finished(const std::string& placement, AdResult result) = 0;
};

class AdService {
public:
    explicit AdService(World& world);
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // The behaviour may change at any time; placements that become ready
    // after initialisation are announced to the listeners.
    void set_behaviour(const AdBehaviour& behaviour);
    const AdBehaviour& behaviour() const { return behaviour_; }

    // The placements the game has at the service; the default one is the
    // interstitial. Defaults: "video", and "rewardedVideo" besides.
    void set_placements(std::string default_placement, std::vector<std::string> others);
    const std::string& default_placement() const { return default_placement_; }

    // Starts the service; placements are ready from then on (as the
    // behaviour says) and are announced at once. An empty identifier is an
    // error callback and leaves the service uninitialised; a second call is
    // ignored.
    void initialise(const std::string& game_id, bool test_mode);
    bool initialised() const { return initialised_; }
    bool test_mode() const { return test_mode_; }
    const std::string& game_id() const { return game_id_; }

    // A listener stays registered until removed; it must be removed before
    // it is destroyed. Adding one twice registers it once.
    void add_listener(AdListener& listener);
    void remove_listener(AdListener& listener);
    std::size_t listener_count() const { return listeners_.size(); }

    // Nothing is ready before initialisation, and unknown placements never are.
    bool is_ready(std::string_view placement);
    bool is_ready();  // the default placement

    // Shows the placement: the started callback comes at once, the finished
    // one after the ad's length. A placement that is not ready is an error
    // callback and shows nothing.
    void show(const std::string& placement);
    // Ads shown whose end has not been reported yet.
    std::size_t playing() const;

private:
    friend class AdPlayback;

    bool ready_now(std::string_view placement) const;
    std::vector<std::string> known_placements() const;
    void announce_ready(const std::vector<std::string>& placements);
    void error(const std::string& message);
    void finish(const std::string& placement, AdResult result);
    // Calls `f` on every listener still registered, each call on its own.
    template <class F>
    void each_listener(std::string_view step, F&& f);
    Object& playback_object();

    World& world_;
    AdBehaviour behaviour_;
    std::string default_placement_ = "video";
    std::vector<std::string> other_placements_{"rewardedVideo"};
    bool initialised_ = false;
    bool test_mode_ = false;
    std::string game_id_;
    std::vector<AdListener*> listeners_;
    Ref<Object> playback_;
};

// Plays shown ads on the world clock: lives on a small object of its own
// ("[AdService]", kept across scene changes), made when the first ad is shown.
class AdPlayback : public Component {
    GB_COMPONENT(AdPlayback)
public:
    void play(AdService& service, std::string placement, AdResult result, float length);
    std::size_t playing() const;

private:
    Routine Play(AdService* service, std::string placement, AdResult result, float length);
    std::vector<Routine> ads_;
};

}  // namespace gb
