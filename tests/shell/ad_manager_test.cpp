// The ad manager: made on first use, kept across scene changes from its
// start on, a second manager that removes itself without taking over, the
// cached component lookups, and listeners dropped with the ad object.

#include "shell_fixture.hpp"

namespace gb {
namespace {

using test::ShellTest;

TEST_F(ShellTest, InstanceMakesTheAdObjectOnceWithItsThreeComponents) {
    EXPECT_FALSE(AdManager::m_Instance);
    AdManager& manager = AdManager::Instance(world);
    Object& object = manager.object();
    EXPECT_EQ(object.name(), "[GameManager]");
    ASSERT_EQ(object.components().size(), 3u);
    EXPECT_EQ(object.components()[0]->type_name(), "AdManager");
    EXPECT_EQ(object.components()[1]->type_name(), "ADS");
    EXPECT_EQ(object.components()[2]->type_name(), "AdsExample");
    EXPECT_EQ(AdManager::m_Instance.get(), &manager);
    EXPECT_EQ(&manager.ADS(), object.get_component<ADS>());
    EXPECT_EQ(&manager.AdsExample(), object.get_component<AdsExample>());
    EXPECT_EQ(&AdManager::Instance(world), &manager);
    EXPECT_FALSE(world.service<AdService>().initialised());  // only when it starts
    step();
    EXPECT_TRUE(world.service<AdService>().initialised());
    EXPECT_EQ(&AdManager::Instance(world), &manager);
    EXPECT_EQ(managers(), 1);
}

TEST_F(ShellTest, TheAdObjectSurvivesSceneChangesFromItsStartOn) {
    write_scene("World1", {});
    write_scene("Level", {});
    set_ads("finish,2s");
    AdsExample& ads = started_ads();
    AdManager* manager = AdManager::m_Instance.get();
    press_award();
    ASSERT_TRUE(world.load_scene_now("World1"));
    ASSERT_TRUE(world.load_scene_now("Level"));
    EXPECT_EQ(&AdManager::Instance(world), manager);
    EXPECT_EQ(&AdManager::Instance(world).AdsExample(), &ads);
    fixture.run_for(3);  // the ad shown before the changes still pays
    EXPECT_EQ(ScoreManager::score, 200);
    EXPECT_EQ(world.service<AdService>().listener_count(), 1u);
}

TEST_F(ShellTest, AnAdObjectNotYetStartedIsLeftBehindByASceneChange) {
    write_scene("World1", {});
    Ref<AdManager> first = AdManager::Instance(world).ref_as<AdManager>();
    ASSERT_TRUE(world.load_scene_now("World1"));
    EXPECT_FALSE(first);
    AdManager& second = AdManager::Instance(world);
    EXPECT_NE(&second, first.get());
    EXPECT_EQ(managers(), 1);
}

TEST_F(ShellTest, AManagerPlacedInASceneIsUsedWithoutMakingAnother) {
    write_scene("Menu", {test::manager_entry()});
    ASSERT_TRUE(world.load_scene_now("Menu"));
    Object* placed = world.find("[GameManager]");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(&AdManager::Instance(world).object(), placed);
    step();
    EXPECT_EQ(managers(), 1);
    EXPECT_TRUE(world.service<AdService>().initialised());
}

TEST_F(ShellTest, ASecondManagerRemovesItselfAndLeavesTheLiveOneCurrent) {
    write_scene("World1", {test::manager_entry()});
    set_ads("finish,1s");
    started_ads();
    AdManager* live = AdManager::m_Instance.get();
    ASSERT_TRUE(world.load_scene_now("World1"));  // brings a manager of its own
    EXPECT_EQ(managers(), 2);
    EXPECT_EQ(AdManager::m_Instance.get(), live);  // the newcomer does not take over
    step();                                        // it counts two and removes itself
    EXPECT_EQ(managers(), 1);
    EXPECT_EQ(&AdManager::Instance(world), live);
    EXPECT_EQ(world.service<AdService>().listener_count(), 1u);

    // The ads go on working: no new, uninitialised ad object is made.
    press_award();
    fixture.run_for(2);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(ScoreManager::score, 200);
    EXPECT_EQ(managers(), 1);
}

TEST_F(ShellTest, RemovingTheAdObjectDropsItsListener) {
    set_ads("finish,2s");
    AdsExample& ads = started_ads();
    AdService& service = world.service<AdService>();
    EXPECT_EQ(service.listener_count(), 1u);
    ads.scorePlus = true;
    ads.ShowRewardedVideo();
    world.remove(AdManager::Instance(world).object());
    step();
    EXPECT_EQ(service.listener_count(), 0u);
    EXPECT_FALSE(AdManager::m_Instance);
    fixture.run_for(3);  // the ad ends with nobody left to hear it
    EXPECT_EQ(events.count_ads("finished rewardedVideo: Finished"), 1);
    EXPECT_EQ(ScoreManager::score, 150);
    // The next use makes a new ad object, which starts listening when it starts.
    AdManager::Instance(world);
    step();
    EXPECT_EQ(service.listener_count(), 1u);
}

TEST_F(ShellTest, MissingComponentsEndTheStepAndReplacedOnesAreFoundAgain) {
    Object& bare = world.create_object("Bare");
    auto& manager = bare.add_component<AdManager>();
    EXPECT_THROW(manager.AdsExample(), StepError);
    EXPECT_THROW(manager.ADS(), StepError);
    auto& first = bare.add_component<AdsExample>();
    EXPECT_EQ(&manager.AdsExample(), &first);
    world.remove(first);
    step();
    auto& second = bare.add_component<AdsExample>();
    EXPECT_EQ(&manager.AdsExample(), &second);
}

TEST_F(ShellTest, ResetAndOtherWorldsDoNotShareTheManager) {
    AdManager& here = AdManager::Instance(world);
    test::ContentFixture other_fixture{test::shell_registry()};
    World& other = other_fixture.world();
    AdManager& there = AdManager::Instance(other);
    EXPECT_NE(&there, &here);
    EXPECT_EQ(&there.world(), &other);
    reset_shell_state();
    EXPECT_FALSE(AdManager::m_Instance);
    AdManager& again = AdManager::Instance(world);
    EXPECT_NE(&again, &here);  // a new run starts without the old manager
    EXPECT_EQ(managers(), 2);
}

}  // namespace
}  // namespace gb
