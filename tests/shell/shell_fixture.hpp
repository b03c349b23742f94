#pragma once
// A world with the shell's components, the ad service set up from a
// behaviour text, and a record of the "ads" and "log" events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/economy.hpp"
#include "economy/score_manager.hpp"
#include "platform/ads/ad_service.hpp"
#include "platform/engine/engine_components.hpp"
#include "shell/ad_manager.hpp"
#include "shell/ads.hpp"
#include "shell/ads_example.hpp"
#include "shell/score_plus.hpp"
#include "shell/shell.hpp"
#include "test_support.hpp"

namespace gb::test {

// Counts how often its operation "Hit" runs; a target for content calls.
class HitCounter : public Component {
    GB_COMPONENT(HitCounter)
public:
    int hits = 0;
    HitCounter() {
        register_operation("Hit", [this] { ++hits; });
    }
};

class EventRecord : public WorldListener {
public:
    std::vector<std::string> ads, log;
    void on_event(std::string_view kind, std::string_view text) override {
        if (kind == "ads") ads.emplace_back(text);
        if (kind == "log") log.emplace_back(text);
    }
    int count_ads(std::string_view text) const {
        return static_cast<int>(std::count(ads.begin(), ads.end(), text));
    }
};

using nlohmann::json;

// A "[GameManager]" entry of a scene, the AdsExample with `ads_example`'s fields.
inline json manager_entry(json ads_example = json::object()) {
    ads_example["type"] = "AdsExample";
    return json::object(
        {{"name", "[GameManager]"},
         {"components", json::array({json::object({{"type", "AdManager"}}),
                                     json::object({{"type", "ADS"}}), ads_example})}});
}

// An object "Sounds" whose operation "Hit" counts, for content calls.
inline json counter_entry() {
    return json::object({{"name", "Sounds"},
                         {"components", json::array({json::object({{"type", "HitCounter"}})})}});
}

// A content call list: [{ "target": "Sounds", "operation": <operation> }].
inline json call_to(const std::string& operation) {
    return json::array({json::object({{"target", "Sounds"}, {"operation", operation}})});
}

inline ComponentRegistry shell_registry() {
    ComponentRegistry registry;
    register_engine_components(registry);
    register_economy_components(registry);
    register_shell_components(registry);
    registry.add<HitCounter>();
    return registry;
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        reset_shell_state();
        reset_economy_state();
        ScoreManager::score = 150;
        world.add_listener(&events);
    }
    ~ShellTest() override {
        world.remove_listener(&events);
        reset_shell_state();
    }

    void set_ads(const std::string& behaviour) {
        world.service<AdService>().set_behaviour(parse_ad_behaviour(behaviour));
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.step(0.125f);
    }
    // The ad object, made on first use and started, so its ads are initialised.
    AdsExample& started_ads() {
        AdsExample& ads = AdManager::Instance(world).AdsExample();
        step();
        return ads;
    }
    // The score award button, pressed.
    void press_award() {
        Object* button = world.find("AwardButton");
        if (!button) {
            button = &world.create_object("AwardButton");
            button->add_component<PlusScore>();
        }
        button->get_component<PlusScore>()->call("ScorePlus");
    }
    void write_scene(const std::string& name, const std::vector<json>& objects) {
        fixture.write_scene(name, json::object({{"objects", json(objects)}}));
    }
    int managers() const {
        int n = 0;
        for (Object* o : world.objects())
            n += static_cast<int>(o->get_components<AdManager>().size());
        return n;
    }

    ContentFixture fixture{shell_registry()};
    World& world = fixture.world();
    EventRecord events;
};

}  // namespace gb::test
