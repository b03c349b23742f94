/*
 * Fills a store with an int, a string and a float, calls Delete by name on a component and expects
 * an empty store without a flush.
 */
#include <gtest/gtest.h>

#include "economy/delete_all_prefs.hpp"
#include "economy/economy.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

TEST(DeleteAllPrefs, DeletesEveryKeyAndNothingElse) {
    ComponentRegistry registry;
    register_economy_components(registry);
    test::TempDir dir;
    ContentLibrary content(dir.path(), registry);
    test::CountingStore store;
    store.set_int("Score", 900);
    store.set_string("LevelName", "Level1.3");
    store.set_float("HeroHealth", 140.0f);
    World world(content, store);
    auto& wipe = world.create_object("Wipe").add_component<DeleteAllPrefs>();
    wipe.call("Delete");  // as a screen control would
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(store.has_key("Score"));
    // A missing key reads as 0, so the 900 is gone.
    EXPECT_EQ(store.get_int("Score"), 0);
    EXPECT_EQ(store.flushes, 0);
}

}  // namespace
}  // namespace gb
