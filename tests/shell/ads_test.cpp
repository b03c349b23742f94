// The ad controller: the rewarded video with its 50-score reward, the
// interstitial fall-back, the handling of an ad's result and its two events.

#include "shell_fixture.hpp"

namespace gb {
namespace {

using test::ShellTest;

// Drives AdsExample against an ad service whose outcome each test scripts with set_ads, then
// checks the score, the scorePlus flag and the recorded events. A rewarded request shows the
// rewarded video if it is ready and otherwise falls back to the interstitial. The flag marks a
// reward as owed: paying adds 50 to the starting 150 and clears it, while a skipped or failed ad
// leaves it for a later one. The service runs only once the ad object has started, so most tests
// begin with started_ads or a step.
constexpr std::string_view kNotReady =
    "Interstitial ad not ready at the moment! Please try again later!";

TEST_F(ShellTest, TheFirstRequestAfterLaunchFindsNothingReady) {
    set_ads("ready,1s");
    // The script says ready, but the service is not initialised until the ad object's first step,
    // so both the rewarded video and the fall-back are refused within this call.
    press_award();  // makes the ad object; its ads start only with it
    ASSERT_NE(world.find("[GameManager]"), nullptr);
    AdsExample& ads = AdManager::Instance(world).AdsExample();
    EXPECT_EQ(events.log, (std::vector<std::string>{std::string(kNotReady)}));
    EXPECT_FALSE(ads.scorePlus);
    EXPECT_EQ(events.count_ads("show video"), 0);
    EXPECT_EQ(events.count_ads("show rewardedVideo"), 0);
    step(20);
    EXPECT_TRUE(world.service<AdService>().initialised());
    EXPECT_EQ(ScoreManager::score, 150);
    EXPECT_EQ(events.log.size(), 1u);  // the log line only, nothing on screen
    EXPECT_TRUE(world.error_reports().empty());
}

TEST_F(ShellTest, AFinishedRewardedVideoAfterTheAwardButtonPays50Once) {
    set_ads("finish,2s");
    AdsExample& ads = started_ads();
    press_award();
    EXPECT_EQ(events.count_ads("show rewardedVideo"), 1);
    EXPECT_TRUE(ads.scorePlus);
    EXPECT_EQ(ScoreManager::score, 150);  // paid when the ad ends
    // The ad lasts 2 s, so 1.75 s falls short of its end and the next 0.5 s, 2.25 s in all, goes
    // past it.
    fixture.run_for(1.75f);
    EXPECT_EQ(ScoreManager::score, 150);
    fixture.run_for(0.5f);
    EXPECT_EQ(ScoreManager::score, 200);
    EXPECT_FALSE(ads.scorePlus);
    ads.ad_finished("rewardedVideo", AdResult::Finished);  // a stray second result
    fixture.run_for(5);
    EXPECT_EQ(ScoreManager::score, 200);
}

// Both videos run to their end, but the two presses share one flag. The first result pays and
// clears it, the second finds it false: 150 + 50 = 200, not 250.
TEST_F(ShellTest, TwoPressesDuringOneAdStillPayOnce) {
    set_ads("finish,2s");
    started_ads();
    press_award();
    step();
    press_award();
    fixture.run_for(4);
    EXPECT_EQ(events.count_ads("finished rewardedVideo: Finished"), 2);
    EXPECT_EQ(ScoreManager::score, 200);
}

// An earlier award video can leave its reward owed, and the level select video then pays it. After
// a skip the score goes 150, 150, 200; after a finished one 150, 200, 200.
struct LevelSelectCase {
    const char* name;
    const char* earlier;  // behaviour of an earlier award video, "" for none
    int earlier_paid;     // what that video paid
    int paid;             // what the level select video pays
};

class LevelSelectRequest : public ShellTest,
                           public ::testing::WithParamInterface<LevelSelectCase> {};

TEST_P(LevelSelectRequest, PaysOnlyARewardLeftOwed) {
    const LevelSelectCase& c = GetParam();
    AdsExample& ads = started_ads();
    if (*c.earlier) {
        set_ads(c.earlier);
        press_award();
        // 2 s outlasts the 1 s ads, so the earlier result is in before set_ads changes the
        // behaviour for the second video.
        fixture.run_for(2);
    }
    EXPECT_EQ(ScoreManager::score, 150 + c.earlier_paid);
    set_ads("finish,1s");
    // The level select screen asks without setting the flag.
    AdManager::Instance(world).AdsExample().ShowRewardedVideo();
    fixture.run_for(2);
    // An earlier video adds a Finished event only if it paid, so earlier_paid also tells whether
    // one or two are expected.
    EXPECT_EQ(events.count_ads("finished rewardedVideo: Finished"), c.earlier_paid ? 2 : 1);
    EXPECT_EQ(ScoreManager::score, 150 + c.earlier_paid + c.paid);
    EXPECT_FALSE(ads.scorePlus);
}

INSTANTIATE_TEST_SUITE_P(
    Earlier, LevelSelectRequest,
    ::testing::Values(LevelSelectCase{"nothing_before", "", 0, 0},
                      LevelSelectCase{"after_a_finished_award_video", "finish,1s", 50, 0},
                      LevelSelectCase{"after_a_skipped_award_video", "skip,1s", 0, 50},
                      LevelSelectCase{"after_a_failed_award_video", "fail,1s", 0, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, WithOnlyTheInterstitialReadyTheRewardIsPaidAtOnce) {
    set_ads("rewarded-not-ready,3s");
    AdsExample& ads = started_ads();
    press_award();
    EXPECT_EQ(events.count_ads("show rewardedVideo"), 0);
    EXPECT_EQ(events.count_ads("show video"), 1);
    // Paid when the interstitial is shown, not when it ends 3 s later. Paying clears the flag,
    // which is why the later Finished result has nothing left to pay.
    EXPECT_EQ(ScoreManager::score, 200);
    EXPECT_FALSE(ads.scorePlus);
    EXPECT_TRUE(events.log.empty());
    fixture.run_for(4);
    EXPECT_EQ(events.count_ads("finished video: Finished"), 1);
    EXPECT_EQ(ScoreManager::score, 200);  // its later result adds nothing
}

TEST_F(ShellTest, TheFallBackClearsRunTimeListenersAndTheFlag) {
    set_ads("rewarded-not-ready,1s");
    AdsExample& ads = started_ads();
    int heard = 0;
    ads.finished.add_listener([&] { ++heard; });
    ads.failed.add_listener([&] { ++heard; });
    ads.ShowRewardedVideo();
    EXPECT_EQ(ads.finished.listener_count(), 0u);
    EXPECT_EQ(ads.failed.listener_count(), 0u);
    fixture.run_for(2);
    EXPECT_EQ(heard, 0);  // gone before the interstitial ended
}

TEST_F(ShellTest, WithNothingReadyARewardedRequestLogsAndClearsTheFlag) {
    set_ads("not-ready");
    AdsExample& ads = started_ads();
    ads.finished.add_listener([] {});
    press_award();
    EXPECT_EQ(events.log, (std::vector<std::string>{std::string(kNotReady)}));
    EXPECT_FALSE(ads.scorePlus);
    EXPECT_EQ(ads.finished.listener_count(), 0u);
    EXPECT_EQ(ScoreManager::score, 150);
    // An interstitial asked for directly leaves a flag alone.
    ads.scorePlus = true;
    // Clearing the flag when nothing is ready belongs to the rewarded request. Called directly, a
    // refused interstitial only logs, so an owed reward survives.
    ads.ShowInterstitialAd();
    EXPECT_EQ(events.log.size(), 2u);
    EXPECT_TRUE(ads.scorePlus);
    EXPECT_EQ(ScoreManager::score, 150);
}

TEST_F(ShellTest, ARespawnWithALeftoverFlagPaysWhenTheInterstitialIsShown) {
    set_ads("skip,1s");
    AdsExample& ads = started_ads();
    press_award();
    fixture.run_for(2);
    ASSERT_TRUE(ads.scorePlus);  // left by the skipped video
    set_ads("finish,1s");
    // Showing is enough to pay on this path too: 150 + 50 = 200 before the ad ends, and its result
    // 1 s later finds the flag cleared.
    show_interstitial_ad(world);  // the game controller, before the hero comes back
    EXPECT_EQ(events.count_ads("show video"), 1);
    EXPECT_EQ(ScoreManager::score, 200);
    EXPECT_FALSE(ads.scorePlus);
    fixture.run_for(2);
    EXPECT_EQ(ScoreManager::score, 200);
}

TEST_F(ShellTest, ARespawnWithoutAFlagPaysNothing) {
    set_ads("finish,1s");
    started_ads();
    show_interstitial_ad(world);
    fixture.run_for(2);
    EXPECT_EQ(events.count_ads("finished video: Finished"), 1);
    EXPECT_EQ(ScoreManager::score, 150);
}

// --- The result of an ad ------------------------------------------------------------

struct ResultCase {
    const char* name;
    const char* placement;
    AdResult result;
    int finished_raised, failed_raised, paid;
    bool owed_after;
};

class AdResultHandling : public ShellTest, public ::testing::WithParamInterface<ResultCase> {};

// Compares two kinds of listener on the same events: those added in code are dropped after a
// result, while the calls written in the scene stay. Both content calls go to one counter, so its
// hits are the sum of the two events.
TEST_P(AdResultHandling, RaisesTheEventPaysAndDropsRunTimeListeners) {
    const ResultCase& c = GetParam();
    write_scene("Menu", {test::manager_entry({{"finished", test::call_to("Hit")},
                                              {"failed", test::call_to("Hit")}}),
                         test::counter_entry()});
    ASSERT_TRUE(world.load_scene_now("Menu"));
    AdsExample& ads = AdManager::Instance(world).AdsExample();
    auto* content_target = world.find("Sounds")->get_component<test::HitCounter>();
    int finished_heard = 0, failed_heard = 0;
    ads.finished.add_listener([&] { ++finished_heard; });
    ads.failed.add_listener([&] { ++failed_heard; });
    ads.scorePlus = true;

    ads.ad_finished(c.placement, c.result);
    EXPECT_EQ(finished_heard, c.finished_raised);
    EXPECT_EQ(failed_heard, c.failed_raised);
    EXPECT_EQ(content_target->hits, c.finished_raised + c.failed_raised);
    EXPECT_EQ(ScoreManager::score, 150 + c.paid);
    EXPECT_EQ(ads.scorePlus, c.owed_after);
    EXPECT_EQ(ads.finished.listener_count(), 0u);
    EXPECT_EQ(ads.failed.listener_count(), 0u);

    // The content calls stay: the next result raises them again.
    ads.ad_finished(c.placement, c.result);
    EXPECT_EQ(finished_heard, c.finished_raised);
    EXPECT_EQ(content_target->hits, 2 * (c.finished_raised + c.failed_raised));
    EXPECT_TRUE(world.error_reports().empty());
}

// Skipped and Failed both raise the failed event and keep the reward owed, and the placement makes
// no difference to a Finished result. The value 7 matches no known result: no event, no payment,
// flag kept, yet the code listeners are still dropped.
INSTANTIATE_TEST_SUITE_P(
    Results, AdResultHandling,
    ::testing::Values(
        ResultCase{"finished_rewarded", "rewardedVideo", AdResult::Finished, 1, 0, 50, false},
        ResultCase{"finished_interstitial", "video", AdResult::Finished, 1, 0, 50, false},
        ResultCase{"skipped", "rewardedVideo", AdResult::Skipped, 0, 1, 0, true},
        ResultCase{"failed", "video", AdResult::Failed, 0, 1, 0, true},
        ResultCase{"unknown_value", "rewardedVideo", static_cast<AdResult>(7), 0, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The operation name is looked up when the event is raised, so the scene loads without a report
// and the bad name shows up only when the ad ends.
TEST_F(ShellTest, AContentCallToAMissingOperationEndsTheStepWithAReport) {
    write_scene("Menu", {test::manager_entry({{"finished", test::call_to("Nope")}}),
                         test::counter_entry()});
    ASSERT_TRUE(world.load_scene_now("Menu"));
    set_ads("finish,1s");
    // Starts the ad object; without it the service would refuse the request and no result would
    // arrive.
    step();
    AdsExample& ads = AdManager::Instance(world).AdsExample();
    ads.ShowRewardedVideo();
    fixture.run_for(2);
    ASSERT_EQ(world.error_reports().size(), 1u);
    const ErrorReport& r = world.error_reports()[0];
    EXPECT_EQ(r.component, "AdsExample");
    EXPECT_EQ(r.step, "ad finished");
    EXPECT_EQ(r.reason, "'Sounds' has no operation named 'Nope'");
}

// --- Settings and the companions ---------------------------------------------------

TEST_F(ShellTest, TheGameIdentifierAndTestModeComeFromContent) {
    write_scene("Start", {test::manager_entry({{"gameId", "7654321"}, {"testMode", false}})});
    ASSERT_TRUE(world.load_scene_now("Start"));
    step();
    const AdService& service = world.service<AdService>();
    EXPECT_TRUE(service.initialised());
    EXPECT_EQ(service.game_id(), "7654321");
    EXPECT_FALSE(service.test_mode());
    for (const auto& e : events.ads) EXPECT_EQ(e.find("7654321"), std::string::npos) << e;
}

// Checks the default identifier by its form, seven digits, so the value itself can change without
// breaking the test.
TEST_F(ShellTest, TheDefaultsAreASevenDigitIdentifierAndTestMode) {
    started_ads();
    const AdService& service = world.service<AdService>();
    const std::string& id = service.game_id();
    EXPECT_EQ(id.size(), 7u);
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_TRUE(service.test_mode());
    for (const auto& e : events.ads) EXPECT_EQ(e.find(id), std::string::npos) << e;
}

TEST_F(ShellTest, TheGameIdentifierCanBeSetFromCode) {
    AdsExample& ads = AdManager::Instance(world).AdsExample();
    // Has to come before the first step, since the identifier is handed to the service when the ad
    // object starts.
    ads.set_game_id("2223334");
    step();
    EXPECT_EQ(world.service<AdService>().game_id(), "2223334");
}

TEST_F(ShellTest, TheCompanionOperationsDoNothing) {
    Object& button = world.create_object("Counter");
    auto& companion = button.add_component<ScorePlus>();
    // True means that the name and argument were accepted, not that anything was added; the score
    // stays at 150 in spite of the 75.
    EXPECT_TRUE(companion.receive("ScorePlusFunktion", std::int32_t{75}));
    companion.ScorePlusFunktion(-3);
    AdManager& manager = AdManager::Instance(world);
    manager.ADS().call("ShowAd");
    // These steps start the ad object, so the zero shows counted below do not come from a service
    // that is not running.
    step(3);
    EXPECT_EQ(ScoreManager::score, 150);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(events.count_ads("show video") + events.count_ads("show rewardedVideo"), 0);
    EXPECT_TRUE(world.error_reports().empty());
}

}  // namespace
}  // namespace gb
