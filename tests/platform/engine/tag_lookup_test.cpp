// Lookups by tag against a plain walk over every object: random worlds with
// objects made, retagged (to tags of one length and to prefixes of each
// other, so the kept hashes are put to work), deactivated, given new
// parents and removed, and every tag asked for after each round, by name
// and through handles taken before the tags were used and half-way.
#include <gtest/gtest.h>

#include <random>

#include "platform/engine/engine_components.hpp"
#include "test_support.hpp"

namespace gb {
namespace {

ComponentRegistry plain_registry() {
    ComponentRegistry registry;
    register_engine_components(registry);
    return registry;
}

// What find_all_with_tag must give: active, not removed, in creation order.
std::vector<Object*> plain_find_all(World& world, std::string_view tag) {
    std::vector<Object*> out;
    for (Object* o : world.objects()) {
        if (o->active_in_hierarchy() && !o->removed() && o->compare_tag(tag)) out.push_back(o);
    }
    return out;
}

TEST(TagLookup, FindsWhatAWalkOverEveryObjectFindsInRandomWorlds) {
    const std::vector<std::string> tags{"Untagged", "Enemy", "Enemy2", "Enem", "enemy", "Player",
                                        "Spawner", "",      "E",      "A-very-long-tag-name-here",
                                        "Weapon",  "Wxapon"};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        test::ContentFixture fixture{plain_registry()};
        World& world = fixture.world();
        std::mt19937 rng(seed);
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        std::vector<Object*> objects;
        // Handles taken before any object has a tag, and again half-way.
        std::vector<std::pair<std::string, TagList>> handles;
        for (const std::string& tag : tags) handles.emplace_back(tag, world.tag_list(tag));
        handles.emplace_back("NotATag", world.tag_list("NotATag"));
        std::vector<Object*> buffer{nullptr};  // the search clears what it is given
        for (int round = 0; round < 120; ++round) {
            if (round == 60) {
                for (const std::string& tag : tags) handles.emplace_back(tag, world.tag_list(tag));
            }
            for (int n = 0; n < 8; ++n) {
                switch (objects.empty() ? 0 : pick(5)) {
                    case 0: {
                        Object* parent = objects.empty() || pick(2) ? nullptr : objects[pick(objects.size())];
                        Object& o = world.create_object("o", parent);
                        o.set_tag(tags[pick(tags.size())]);
                        objects.push_back(&o);
                        break;
                    }
                    case 1: objects[pick(objects.size())]->set_tag(tags[pick(tags.size())]); break;
                    case 2: {
                        Object* o = objects[pick(objects.size())];
                        o->set_active(!o->active_self());
                        break;
                    }
                    case 3: {
                        Object* o = objects[pick(objects.size())];
                        Object* parent = objects[pick(objects.size())];
                        bool loop = false;
                        for (Object* p = parent; p; p = p->parent()) loop = loop || p == o;
                        if (!loop) o->set_parent(parent);
                        break;
                    }
                    default: world.remove(*objects[pick(objects.size())]); break;
                }
            }
            for (const std::string& tag : tags) {
                const std::vector<Object*> expected = plain_find_all(world, tag);
                ASSERT_EQ(world.find_all_with_tag(tag), expected) << "seed " << seed << ", tag " << tag;
                ASSERT_EQ(world.find_with_tag(tag), expected.empty() ? nullptr : expected.front())
                    << "seed " << seed << ", tag " << tag;
            }
            for (const auto& [tag, handle] : handles) {
                const std::vector<Object*> expected = plain_find_all(world, tag);
                world.find_all_with_tag(handle, buffer);
                ASSERT_EQ(buffer, expected) << "seed " << seed << ", handle on " << tag;
                ASSERT_EQ(world.find_with_tag(handle), expected.empty() ? nullptr : expected.front())
                    << "seed " << seed << ", handle on " << tag;
            }
            ASSERT_TRUE(world.find_all_with_tag("NotATag").empty());
            world.step(0.01f);  // removals take effect
            test::forget_gone(objects, world);
        }
    }
}

}  // namespace
}  // namespace gb
