// The autopilot's judgement, apart from walking and fighting: when it drinks a
// potion, and that standing in an arena while the battle makes it wait longer
// than its give-up time is waiting, not being stuck.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/autopilot.hpp"
#include "app/level_run.hpp"
#include "app/session.hpp"
#include "platform/character/enemy_character.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/input/input.hpp"
#include "player/health_items.hpp"
#include "test_support.hpp"

namespace gb::app {
namespace {

// Game times of the events of a run.
class Events : public WorldListener {
public:
    explicit Events(World& world) : world_(world) {}
    std::vector<std::pair<double, std::string>> seen;  // time, "kind: text"
    std::vector<double> enemies_placed;
    void on_event(std::string_view kind, std::string_view text) override {
        seen.emplace_back(world_.time(), std::string(kind) + ": " + std::string(text));
    }
    void on_placed(Object& root) override {
        if (root.template_path().rfind("AI/", 0) == 0) enemies_placed.push_back(world_.time());
    }
    std::optional<double> first(const std::string& text) const {
        for (const auto& [time, line] : seen)
            if (line.find(text) != std::string::npos) return time;
        return std::nullopt;
    }

private:
    World& world_;
};

class AutopilotRun {
public:
    explicit AutopilotRun(const std::filesystem::path& content)
        : session_(content, std::make_unique<MemoryStore>(), 1), events_(session_.world()) {
        world().add_listener(&events_);
    }
    ~AutopilotRun() { world().remove_listener(&events_); }

    World& world() { return session_.world(); }
    Autopilot& pilot() { return *pilot_; }
    Events& events() { return events_; }

    bool open(const char* level) {
        if (!open_level(session_, level)) return false;
        pilot_ = std::make_unique<Autopilot>(world());
        world().add_input_system([this](World&) { pilot_->step(); });
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world().step(1.0f / 60.0f);
    }
    // Until the goal, the autopilot giving up, or `seconds` of frames.
    void play(double seconds) {
        const long limit = static_cast<long>(seconds * 60);
        for (long f = 0; f < limit && !events_.first("goal: ") && !pilot_->stuck(); ++f)
            world().step(1.0f / 60.0f);
    }
    HeroCharacter* hero() {
        Object* o = world().find_with_tag("Player");
        return o ? o->get_component<HeroCharacter>() : nullptr;
    }

private:
    Session session_;
    Events events_;
    std::unique_ptr<Autopilot> pilot_;
};

TEST(AutopilotJudgement, DrinksAPotionOnlyWhenHealthFallsBelowAThird) {
    AutopilotRun run(GRIDBLADE_CONTENT_DIR);
    ASSERT_TRUE(run.open("Level1.1"));
    run.frames(30);
    HeroCharacter* hero = run.hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(HealthUse::healthScore, 2);  // a fresh install's potions
    const float max = hero->maxHealth;

    for (const float share : {0.9f, 0.5f, 0.36f}) {
        hero->health = max * share;
        run.frames(3);
        EXPECT_EQ(HealthUse::healthScore, 2) << "drank at " << share << " of its health";
        EXPECT_FLOAT_EQ(hero->health, max * share);
    }
    hero->health = max * 0.34f;
    run.frames(1);
    EXPECT_EQ(HealthUse::healthScore, 1);
    EXPECT_FLOAT_EQ(hero->health, max);  // one potion heals 100
    run.frames(30);
    EXPECT_EQ(HealthUse::healthScore, 1);  // healed: no second potion

    hero->health = max * 0.1f;
    run.frames(1);
    EXPECT_EQ(HealthUse::healthScore, 0);
    EXPECT_FLOAT_EQ(hero->health, max);
    EXPECT_EQ(run.events().first("potion: drunk, 0 left").has_value(), true);
    EXPECT_FALSE(run.pilot().stuck());
}

TEST(AutopilotJudgement, WithNoPotionLeftItDoesNotKeepPressingTheButton) {
    AutopilotRun run(GRIDBLADE_CONTENT_DIR);
    ASSERT_TRUE(run.open("Level1.1"));
    run.frames(30);
    HeroCharacter* hero = run.hero();
    ASSERT_NE(hero, nullptr);
    HealthUse::healthScore = 0;
    hero->health = hero->maxHealth * 0.2f;
    run.frames(120);
    std::size_t notices = 0;
    for (const auto& [time, line] : run.events().seen)
        if (line == "notice: Health is Full") ++notices;
    EXPECT_EQ(notices, 0u);
    EXPECT_FLOAT_EQ(hero->health, hero->maxHealth * 0.2f);

    HealthUse::healthScore = 1;  // a potion picked up: now it drinks
    run.frames(1);
    EXPECT_EQ(HealthUse::healthScore, 0);
    EXPECT_FLOAT_EQ(hero->health, hero->maxHealth);
}

TEST(AutopilotJudgement, HoldsTheShieldForAWhileAfterAHitWhenStaminaAllows) {
    AutopilotRun run(GRIDBLADE_CONTENT_DIR);
    ASSERT_TRUE(run.open("Level1.1"));
    run.frames(30);
    HeroCharacter* hero = run.hero();
    ASSERT_NE(hero, nullptr);
    // A harmless, unkillable enemy standing in reach.
    Object& hero_object = hero->object();
    Object& enemy = run.world().place(
        "AI/E0", Pose{hero_object.position() + hero_object.forward() * 1.5f, {}});
    auto* character = enemy.get_component<EnemyCharacter>();
    ASSERT_NE(character, nullptr);
    character->health = 1e9f;
    character->attackDamage = 0;
    character->sightRange = 0;
    Input& input = run.world().service<Input>();
    run.frames(5);
    EXPECT_FALSE(input.button("LB"));  // not hit: no shield

    hero->take_damage(5, &enemy);
    run.frames(1);
    EXPECT_TRUE(input.button("LB"));
    run.frames(36);  // 0.6 s after the hit
    EXPECT_TRUE(input.button("LB"));
    run.frames(18);  // 0.9 s: the hit is over
    EXPECT_FALSE(input.button("LB"));

    // Too tired to block twice over: it keeps the stamina.
    hero->staminaRegen = 0;
    hero->stamina = hero->blockCost * 2;
    hero->take_damage(5, &enemy);
    run.frames(1);
    EXPECT_FALSE(input.button("LB"));
}

TEST(AutopilotJudgement, WaitingInTheArenaLongerThanItsGiveUpTimeIsNotBeingStuck) {
    test::TempDir copy;
    std::filesystem::copy(std::filesystem::path(GRIDBLADE_CONTENT_DIR), copy.path(),
                          std::filesystem::copy_options::recursive);
    // Every arena holds its first wave back for well over the give-up time.
    const float hold = 45;
    for (const auto& entry : std::filesystem::directory_iterator(copy.path() / "resources/Spawner")) {
        nlohmann::json spawner = nlohmann::json::parse(std::ifstream(entry.path()));
        for (auto& component : spawner["components"])
            if (component["type"] == "Spawner") component["startWait"] = hold;
        std::ofstream(entry.path()) << spawner.dump(2);
    }
    AutopilotRun run(copy.path());
    ASSERT_TRUE(run.open("Level1.1"));
    ASSERT_LT(run.pilot().stuck_seconds, hold);
    run.play(600);

    EXPECT_FALSE(run.pilot().stuck()) << *run.pilot().stuck();
    const auto entered = run.events().first("(Clone) entered");
    ASSERT_TRUE(entered.has_value());
    ASSERT_FALSE(run.events().enemies_placed.empty());
    // The wait really was that long, and the battle was fought after it.
    EXPECT_GE(run.events().enemies_placed.front() - *entered, hold - 0.1);
    EXPECT_TRUE(run.events().first("(Clone) won").has_value());
    EXPECT_TRUE(run.events().first("goal: ").has_value());
}

}  // namespace
}  // namespace gb::app
