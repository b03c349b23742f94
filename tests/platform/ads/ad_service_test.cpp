// The ad service stand-in: reading its behaviour from a command-line text,
// nothing ready before initialisation, readiness per behaviour, shown ads
// ending after their length of game time, listeners and the "ads" events.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ads/ad_service.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

// Records every callback as one line, with the game time it came at.
class Recorder : public AdListener {
public:
    std::vector<std::string> lines;
    std::vector<double> times;
    World* world = nullptr;
    // Runs after the finish has been recorded, so a test can remove listeners from inside the
    // callback and still find this recorder's own line.
    std::function<void()> on_finished;

    void ad_ready(const std::string& placement) override { note("ready " + placement); }
    void ad_error(const std::string& message) override { note("error " + message); }
    void ad_started(const std::string& placement) override { note("started " + placement); }
    void ad_finished(const std::string& placement, AdResult result) override {
        note("finished " + placement + " " + ad_result_name(result));
        if (on_finished) on_finished();
    }
    // Adds to both lists together, so times[i] belongs to lines[i]. Without a world the time is 0.
    void note(std::string line) {
        lines.push_back(std::move(line));
        times.push_back(world ? world->time() : 0);
    }
};

class EventLog : public WorldListener {
public:
    std::vector<std::string> ads;
    void on_event(std::string_view kind, std::string_view text) override {
        if (kind == "ads") ads.emplace_back(text);
    }
};

// Runs the service in a world with no registered components. The event log listens from the start,
// but the recorder is just given the world: each test adds it to the service itself, and the
// moment it does so decides which callbacks are in the expected lines.
class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.add_listener(&events);
        recorder.world = &world;
    }
    // The events member is destroyed before the fixture that holds the world, so it has to be
    // taken off the world's list first.
    void TearDown() override { world.remove_listener(&events); }

    test::ContentFixture fixture{ComponentRegistry{}};
    World& world = fixture.world();
    AdService& ads = world.service<AdService>();
    Recorder recorder;
    EventLog events;
};

// --- The behaviour setting ------------------------------------------------------

struct ParseCase {
    const char* text;
    AdReadiness readiness;
    AdResult result;
    float length;
};

class ParseAdBehaviour : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAdBehaviour, ReadsTheWords) {
    const ParseCase& c = GetParam();
    const AdBehaviour b = parse_ad_behaviour(c.text);
    EXPECT_EQ(b.readiness, c.readiness);
    EXPECT_EQ(b.result, c.result);
    EXPECT_FLOAT_EQ(b.length, c.length);
    // What it writes out reads back the same.
    const AdBehaviour again = parse_ad_behaviour(format_ad_behaviour(b));
    EXPECT_EQ(again.readiness, b.readiness);
    EXPECT_EQ(again.result, b.result);
    EXPECT_FLOAT_EQ(again.length, b.length);
}

// A part that is left out keeps its default: everything ready, Finished and 5 seconds. Order does
// not matter, spaces around a part are dropped and the s after a number is optional, so "12,fail"
// is a failed ad of 12 seconds. A length of 0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAdBehaviour,
    ::testing::Values(ParseCase{"finish", AdReadiness::All, AdResult::Finished, 5},
                      ParseCase{"ready", AdReadiness::All, AdResult::Finished, 5},
                      ParseCase{"not-ready", AdReadiness::None, AdResult::Finished, 5},
                      ParseCase{"rewarded-not-ready", AdReadiness::InterstitialOnly,
                                AdResult::Finished, 5},
                      ParseCase{"skip", AdReadiness::All, AdResult::Skipped, 5},
                      ParseCase{"fail", AdReadiness::All, AdResult::Failed, 5},
                      ParseCase{"rewarded-not-ready, skip ,2.5s", AdReadiness::InterstitialOnly,
                                AdResult::Skipped, 2.5f},
                      ParseCase{"12,fail", AdReadiness::All, AdResult::Failed, 12},
                      ParseCase{"0s", AdReadiness::All, AdResult::Finished, 0}));

// Each kind of setting may appear once, and a trailing comma counts as an empty part. A minus sign
// and inf are refused as unknown words, though a general number parser would take them. Each
// message must also list the accepted words, checked here by one of them.
TEST(ParseAdBehaviourErrors, NameTheBadPartAndTheAcceptedWords) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "empty"},
        {"  ", "empty"},
        {"finished", "'finished' is not a known word"},
        {"skip,fail", "the result twice"},
        {"ready,not-ready", "the readiness twice"},
        {"1s,2s", "the length twice"},
        {"skip,", "empty part"},
        {"-1s", "'-1s' is not a known word"},
        {"5ss", "'5ss' is not a known word"},
        {"inf", "'inf' is not a known word"},
        {"READY", "'READY' is not a known word"},
    };
    for (const auto& [text, why] : cases) {
        try {
            parse_ad_behaviour(text);
            ADD_FAILURE() << "'" << text << "' was accepted";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(why), std::string::npos) << message;
            EXPECT_NE(message.find("rewarded-not-ready"), std::string::npos) << message;
        }
    }
}

// --- Initialisation and readiness -----------------------------------------------

TEST_F(AdServiceTest, NothingIsReadyOrShownBeforeInitialisation) {
    // Running on for 10 seconds, twice the default length of an ad, shows that the refused call
    // was neither queued nor played later.
    ads.add_listener(recorder);
    EXPECT_FALSE(ads.is_ready("rewardedVideo"));
    EXPECT_FALSE(ads.is_ready("video"));
    EXPECT_FALSE(ads.is_ready());
    ads.show("video");
    fixture.run_for(10);
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"error show video: the service is not initialised"}));
    EXPECT_EQ(ads.playing(), 0u);
}

// The first call with an identifier counts: the second changes neither the identifier nor the test
// mode and announces nothing again. The events must not carry either identifier.
TEST_F(AdServiceTest, InitialisingAnnouncesTheReadyPlacementsOnce) {
    ads.add_listener(recorder);
    ads.add_listener(recorder);  // registered once
    ads.initialise("4455667", true);
    EXPECT_TRUE(ads.initialised());
    EXPECT_TRUE(ads.test_mode());
    EXPECT_EQ(ads.game_id(), "4455667");
    ads.initialise("9999999", false);  // ignored
    EXPECT_EQ(ads.game_id(), "4455667");
    EXPECT_TRUE(ads.test_mode());
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ready video", "ready rewardedVideo"}));
    for (const auto& e : events.ads) {
        EXPECT_EQ(e.find("4455667"), std::string::npos) << e;
        EXPECT_EQ(e.find("9999999"), std::string::npos) << e;
    }
}

// An empty identifier does not use up the one initialisation, so a later call can still bring the
// service up.
TEST_F(AdServiceTest, AnEmptyGameIdentifierLeavesTheServiceDown) {
    ads.add_listener(recorder);
    ads.initialise("", true);
    EXPECT_FALSE(ads.initialised());
    EXPECT_FALSE(ads.is_ready());
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"error initialise: no game identifier"}));
    ads.initialise("1234567", true);  // a later call with an identifier works
    EXPECT_TRUE(ads.is_ready());
}

struct ReadinessCase {
    const char* behaviour;
    bool rewarded, interstitial, by_default;
    std::vector<std::string> announced;
};

// AdServiceTest is already a GoogleTest Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Readiness : public AdServiceTest, public ::testing::WithParamInterface<ReadinessCase> {};

// The behaviour and the listener are both in place before initialise, since that call makes the
// announcements.
TEST_P(Readiness, FollowsTheBehaviour) {
    const ReadinessCase& c = GetParam();
    ads.set_behaviour(parse_ad_behaviour(c.behaviour));
    ads.add_listener(recorder);
    ads.initialise("1234567", true);
    EXPECT_EQ(ads.is_ready("rewardedVideo"), c.rewarded);
    EXPECT_EQ(ads.is_ready("video"), c.interstitial);
    EXPECT_EQ(ads.is_ready(), c.by_default);
    EXPECT_FALSE(ads.is_ready("banner"));  // not a placement of the game
    EXPECT_EQ(recorder.lines, c.announced);
}

// The default answer equals the one for video, the default placement, so holding back the rewarded
// ad leaves it true.
INSTANTIATE_TEST_SUITE_P(
    Behaviours, Readiness,
    ::testing::Values(
        ReadinessCase{"ready", true, true, true, {"ready video", "ready rewardedVideo"}},
        ReadinessCase{"not-ready", false, false, false, {}},
        ReadinessCase{"rewarded-not-ready", false, true, true, {"ready video"}}));

// Each change announces just the placements that were not ready before. The second setting adds
// video, the third rewardedVideo, and the last changes the result alone, so it adds no line.
TEST_F(AdServiceTest, PlacementsThatBecomeReadyLaterAreAnnounced) {
    ads.set_behaviour(parse_ad_behaviour("not-ready"));
    ads.add_listener(recorder);
    ads.initialise("1234567", true);
    ads.set_behaviour(parse_ad_behaviour("rewarded-not-ready"));
    ads.set_behaviour(parse_ad_behaviour("ready"));
    ads.set_behaviour(parse_ad_behaviour("ready,skip"));  // nothing new is ready
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ready video", "ready rewardedVideo"}));
}

// The first argument is the default placement and the second the rewarded ones. They replace the
// earlier names, so video is no longer known even though the behaviour allows interstitials.
TEST_F(AdServiceTest, TheDefaultPlacementIsASetting) {
    ads.set_placements("interstitial", {"reward"});
    ads.set_behaviour(parse_ad_behaviour("rewarded-not-ready"));
    ads.initialise("1234567", true);
    EXPECT_TRUE(ads.is_ready());
    EXPECT_TRUE(ads.is_ready("interstitial"));
    EXPECT_FALSE(ads.is_ready("reward"));
    EXPECT_FALSE(ads.is_ready("video"));
}

// --- Showing ---------------------------------------------------------------------

struct ShowCase {
    const char* behaviour;
    const char* placement;
    std::string result;
    double length;
};

class Show : public AdServiceTest, public ::testing::WithParamInterface<ShowCase> {};

// The waits are cut around the end. For a 3 second ad shown at 1, the test runs 2.75 seconds and
// still sees just the start, then 0.5 more and finds the finish, which should be noted near 4. The
// listener joins after initialise so that the ready lines are not in its list.
TEST_P(Show, StartsAtOnceAndEndsAfterItsLengthOfGameTime) {
    const ShowCase& c = GetParam();
    ads.set_behaviour(parse_ad_behaviour(c.behaviour));
    ads.initialise("1234567", true);
    ads.add_listener(recorder);
    fixture.run_for(1);
    ads.show(c.placement);
    const std::string placement = c.placement;
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"started " + placement}));
    EXPECT_EQ(ads.playing(), 1u);
    fixture.run_for(static_cast<float>(c.length) - 0.25f);
    EXPECT_EQ(recorder.lines.size(), 1u);
    fixture.run_for(0.5f);
    ASSERT_EQ(recorder.lines.size(), 2u);
    EXPECT_EQ(recorder.lines[1], "finished " + placement + " " + c.result);
    EXPECT_NEAR(recorder.times[1], 1 + c.length, 0.13);
    EXPECT_EQ(ads.playing(), 0u);
    fixture.run_for(10);
    EXPECT_EQ(recorder.lines.size(), 2u);  // reported once
}

INSTANTIATE_TEST_SUITE_P(Results, Show,
                         ::testing::Values(ShowCase{"finish,3s", "rewardedVideo", "Finished", 3},
                                           ShowCase{"skip,2s", "video", "Skipped", 2},
                                           ShowCase{"fail,4s", "rewardedVideo", "Failed", 4},
                                           ShowCase{"rewarded-not-ready,1s", "video", "Finished",
                                                    1}));

// An unknown placement gives the same error as one that is not ready. The wait is longer than the
// 1 second length, so a stray finish would show up.
TEST_F(AdServiceTest, APlacementThatIsNotReadyShowsNothing) {
    ads.set_behaviour(parse_ad_behaviour("rewarded-not-ready,1s"));
    ads.initialise("1234567", true);
    ads.add_listener(recorder);
    ads.show("rewardedVideo");
    ads.show("banner");
    fixture.run_for(3);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"error show rewardedVideo: no ad is ready",
                                                        "error show banner: no ad is ready"}));
}

// The ad has 1 of its 2 seconds left when the time scale goes to 0. The 100 steps of 0.125 would
// make 12.5 seconds at normal speed and must not end it; once the scale is back, 1.25 seconds do.
TEST_F(AdServiceTest, AnAdStandsStillWhileTheClockDoes) {
    ads.set_behaviour(parse_ad_behaviour("finish,2s"));
    ads.initialise("1234567", true);
    ads.add_listener(recorder);
    ads.show("video");
    fixture.run_for(1);
    world.clock().set_time_scale(0);
    for (int i = 0; i < 100; ++i) world.step(0.125f);
    EXPECT_EQ(recorder.lines.size(), 1u);
    world.clock().set_time_scale(1);
    fixture.run_for(1.25f);
    EXPECT_EQ(recorder.lines.size(), 2u);
}

// A playing ad is not tied to the scene it was shown in, so loading Menu does not end the first
// one. The second starts one step of 0.125 later and both last 2 seconds, so they finish in the
// order they were shown.
TEST_F(AdServiceTest, AnAdPlaysOnThroughASceneChange) {
    fixture.write_scene("Menu", {{"objects", nlohmann::json::array()}});
    ads.set_behaviour(parse_ad_behaviour("finish,2s"));
    ads.initialise("1234567", true);
    ads.add_listener(recorder);
    ads.show("rewardedVideo");
    world.step(0.125f);
    ASSERT_TRUE(world.load_scene_now("Menu"));
    ads.show("video");  // a second ad while the first still plays
    EXPECT_EQ(ads.playing(), 2u);
    fixture.run_for(3);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"started rewardedVideo", "started video",
                                                        "finished rewardedVideo Finished",
                                                        "finished video Finished"}));
    EXPECT_TRUE(world.error_reports().empty());
}

// --- Listeners -------------------------------------------------------------------

TEST_F(AdServiceTest, RemovedListenersHearNothingMore) {
    // The other recorder leaves while the ad is playing: it has heard the start, which show
    // delivers at once, but must miss the finish. The one that stays hears both.
    ads.set_behaviour(parse_ad_behaviour("finish,1s"));
    ads.initialise("1234567", true);
    Recorder other;
    ads.add_listener(recorder);
    ads.add_listener(other);
    EXPECT_EQ(ads.listener_count(), 2u);
    ads.show("video");
    ads.remove_listener(other);
    ads.remove_listener(other);  // a second removal changes nothing
    EXPECT_EQ(ads.listener_count(), 1u);
    fixture.run_for(2);
    EXPECT_EQ(other.lines, (std::vector<std::string>{"started video"}));
    EXPECT_EQ(recorder.lines.size(), 2u);
}

// The callback removes the listener being called and one that is still waiting its turn. The
// service has to cope with both while it goes through its listeners, and the second must not hear
// the finish.
TEST_F(AdServiceTest, AListenerRemovedDuringACallbackIsNotCalled) {
    ads.set_behaviour(parse_ad_behaviour("finish,1s"));
    ads.initialise("1234567", true);
    Recorder second;
    recorder.on_finished = [&] {
        ads.remove_listener(recorder);
        ads.remove_listener(second);
    };
    // The order matters: recorder must hear the finish before second does, or second would already
    // have been called when it is removed.
    ads.add_listener(recorder);
    ads.add_listener(second);
    ads.show("video");
    fixture.run_for(2);
    EXPECT_EQ(recorder.lines.back(), "finished video Finished");
    EXPECT_EQ(second.lines, (std::vector<std::string>{"started video"}));
    EXPECT_EQ(ads.listener_count(), 0u);
}

// A StepError thrown by a listener does not leave the step; it becomes an error report whose step
// names the callback. The throwing listener is added first, so the recorder's line proves that the
// round went on after the failure.
TEST_F(AdServiceTest, AFailingListenerIsReportedAndTheOthersStillHear) {
    class Throwing : public AdListener {
    public:
        void ad_ready(const std::string&) override {}
        void ad_error(const std::string&) override {}
        void ad_started(const std::string&) override {}
        void ad_finished(const std::string&, AdResult) override { throw StepError("no"); }
    } throwing;
    ads.set_behaviour(parse_ad_behaviour("finish,1s"));
    ads.initialise("1234567", true);
    ads.add_listener(throwing);
    ads.add_listener(recorder);
    ads.show("video");
    fixture.run_for(2);
    EXPECT_EQ(recorder.lines.back(), "finished video Finished");
    ASSERT_EQ(world.error_reports().size(), 1u);
    EXPECT_EQ(world.error_reports()[0].step, "ad finished");
    EXPECT_EQ(world.error_reports()[0].reason, "no");
}

// --- The timeline ------------------------------------------------------------------

TEST_F(AdServiceTest, EveryCallAndResultIsAnEvent) {
    // The event gives the full form, ready,skip,1s, although the readiness was left out here.
    ads.set_behaviour(parse_ad_behaviour("skip,1s"));
    ads.add_listener(recorder);
    ads.is_ready();
    ads.initialise("1234567", false);
    ads.is_ready("rewardedVideo");
    ads.show("rewardedVideo");
    fixture.run_for(2);
    ads.remove_listener(recorder);
    // The order follows the calls above, with the service's own announcements between them.
    // Queries are listed too, also before initialisation. Initialise appears without the
    // identifier, and the listener's removal comes after the finish because the ad ran out first.
    EXPECT_EQ(events.ads, (std::vector<std::string>{
                              "behaviour ready,skip,1s",
                              "listener added",
                              "is ready (default): no",
                              "initialise",
                              "ready video",
                              "ready rewardedVideo",
                              "is ready rewardedVideo: yes",
                              "show rewardedVideo",
                              "started rewardedVideo",
                              "finished rewardedVideo: Skipped",
                              "listener removed",
                          }));
}

}  // namespace
}  // namespace gb
