// Placing only the rectangles that moved must give what laying out every
// canvas again gives: random trees of controls, changed at random (moves,
// resizes, new anchors and pivots, activity, components switched off, new
// parents, new and removed objects, canvas settings changed behind the
// layer's back), compared after each round with a layout from scratch.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "ui_fixture.hpp"

namespace gb::test {
namespace {

// Everything a layout decides, as text: every rectangle's last placement,
// the draw list and which control a pointer reaches at a few points.
std::string layout_picture(UiFixture& f, const std::vector<Vec2>& probes) {
    std::ostringstream out;
    out.precision(9);
    f.ui().layout();
    for (Object* o : f.world().objects()) {
        for (const auto& c : o->components()) {
            const auto* r = dynamic_cast<const RectTransform*>(c.get());
            if (!r) continue;
            const Rect a = r->canvas_rect(), b = r->screen_rect();
            out << o->name() << ' ' << a.x << ' ' << a.y << ' ' << a.width << ' ' << a.height << " / "
                << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height << '\n';
        }
    }
    for (const UiDrawItem& item : f.ui().draw_list()) {
        out << "draw " << static_cast<int>(item.kind) << ' ' << item.object->name() << ' '
            << item.rect.x << ' ' << item.rect.y << ' ' << item.rect.width << ' ' << item.rect.height
            << ' ' << item.font_size << '\n';
    }
    for (const Vec2& p : probes) {
        const PointerReceiver* r = f.ui().receiver_at(p);
        out << "hit " << (r ? r->object().name() : "-") << '\n';
    }
    return out.str();
}

Vec2 random_vec(std::mt19937& rng, float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    return {d(rng), d(rng)};
}

class RandomScreen {
public:
    explicit RandomScreen(std::uint32_t seed) : rng_(seed) {
        second_ = &f_.world().create_object("Second canvas");
        auto& c = second_->add_component<Canvas>();
        c.sortOrder = 1;
        c.matchWidthOrHeight = 0.2f;
        c.referenceResolution = {1280, 720};
        for (int i = 0; i < 60; ++i) add_object();
    }

    UiFixture& fixture() { return f_; }

    void add_object() {
        std::uniform_int_distribution<std::size_t> pick(0, objects_.size() + 1);
        const std::size_t at = pick(rng_);
        Object* parent = at == objects_.size()       ? f_.canvas_object
                         : at == objects_.size() + 1 ? second_
                                                     : objects_[at];
        Object& o = f_.world().create_object("O" + std::to_string(serial_++), parent);
        if (chance(0.85)) {
            auto& r = o.add_component<RectTransform>();
            r.set_anchors(random_vec(rng_, 0, 0.5f), random_vec(rng_, 0.5f, 1));
            r.set_pivot(random_vec(rng_, 0, 1));
            r.set_anchored_position(random_vec(rng_, -200, 200));
            r.set_size_delta(random_vec(rng_, -50, 300));
        }
        if (chance(0.5)) o.add_component<Image>().blocksPointer = chance(0.5);
        if (chance(0.4)) o.add_component<Button>();
        if (chance(0.2)) o.add_component<ScreenText>().set_text("t");
        if (chance(0.03)) o.add_component<Canvas>();  // a canvas of its own inside another
        objects_.push_back(&o);
    }

    // One round of changes; `moves_only` keeps to what the layer may place
    // without laying everything out again. Each round ends with a rectangle
    // moved (perhaps one not on screen): a change that asks for a new layout,
    // where the other changes alone may not.
    void change(bool moves_only) {
        std::uniform_int_distribution<int> count(1, 6);
        for (int n = count(rng_); n > 0; --n) {
            Object& o = *objects_[std::uniform_int_distribution<std::size_t>(0, objects_.size() - 1)(rng_)];
            auto* r = o.get_component<RectTransform>();
            std::uniform_int_distribution<int> what(0, moves_only ? 3 : 11);
            switch (what(rng_)) {
                case 0: if (r) r->set_anchored_position(random_vec(rng_, -200, 200)); break;
                case 1: if (r) r->set_size_delta(random_vec(rng_, -50, 300)); break;
                case 2: if (r) r->set_anchors(random_vec(rng_, 0, 0.5f), random_vec(rng_, 0.5f, 1)); break;
                case 3: if (r) r->set_pivot(random_vec(rng_, 0, 1)); break;
                case 4: o.set_active(!o.active_self()); break;
                case 5: if (r) r->set_enabled(!r->enabled()); break;
                case 6: {
                    Object* parent = objects_[std::uniform_int_distribution<std::size_t>(0, objects_.size() - 1)(rng_)];
                    bool loop = false;  // no parent below itself
                    for (Object* p = parent; p; p = p->parent()) loop = loop || p == &o;
                    if (!loop) o.set_parent(parent);
                    break;
                }
                case 7: add_object(); break;
                case 8:
                    if (objects_.size() > 10) remove(o);
                    break;
                case 9: f_.ui().set_screen_size(random_vec(rng_, 400, 2500)); break;
                case 10: second_->get_component<Canvas>()->sortOrder = chance(0.5) ? -1 : 1; break;
                case 11:
                    second_->get_component<Canvas>()->referenceResolution = random_vec(rng_, 600, 2000);
                    break;
            }
        }
        for (Object* o : objects_) {
            if (auto* r = o->get_component<RectTransform>(); r && chance(0.2)) {
                r->set_anchored_position(random_vec(rng_, -200, 200));
                return;
            }
        }
    }

    std::vector<Vec2> probes() {
        std::vector<Vec2> out;
        for (int i = 0; i < 12; ++i) out.push_back(random_vec(rng_, 0, 2000));
        return out;
    }

private:
    // Removes `o` and everything below it, which the world frees at the end of the frame.
    void remove(Object& o) {
        std::erase_if(objects_, [&](Object* x) {
            for (Object* p = x; p; p = p->parent())
                if (p == &o) return true;
            return false;
        });
        f_.world().remove(o);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    UiFixture f_;
    std::mt19937 rng_;
    Object* second_ = nullptr;
    std::vector<Object*> objects_;
    int serial_ = 0;
};

TEST(IncrementalLayout, PlacingOnlyMovedRectanglesMatchesAFullLayoutOnRandomScreens) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        RandomScreen screen(seed);
        UiFixture& f = screen.fixture();
        std::size_t partial_rounds = 0;
        for (int round = 0; round < 150; ++round) {
            const bool moves_only = round % 3 != 0;
            screen.change(moves_only);
            if (!moves_only) f.frame();  // removals take effect at the end of a frame
            const std::size_t full_before = f.ui().full_layouts();
            const std::vector<Vec2> probes = screen.probes();
            const std::string placed = layout_picture(f, probes);
            if (f.ui().full_layouts() == full_before) ++partial_rounds;
            f.ui().mark_dirty();
            const std::string from_scratch = layout_picture(f, probes);
            ASSERT_EQ(placed, from_scratch) << "seed " << seed << ", round " << round;
        }
        // The moves-only rounds are placed without a full layout.
        EXPECT_GE(partial_rounds, 90u) << "seed " << seed;
    }
}

TEST(IncrementalLayout, AMoveOfAParentPlacesItsWholeSubtreeAndNothingElseIsLaidOutAgain) {
    UiFixture f;
    Object& panel = f.box("Panel", 100, 100, 400, 300);
    Object& group = f.world().create_object("Group", &panel);
    Object& inner = f.box("Inner", 10, 20, 50, 50, &group);
    Object& deeper = f.box("Deeper", 5, 5, 10, 10, &inner);
    Object& other = f.box("Other", 0, 0, 30, 30);
    f.ui().layout();
    const std::size_t full = f.ui().full_layouts();
    panel.get_component<RectTransform>()->set_anchored_position({200, 150});
    inner.get_component<RectTransform>()->set_size_delta({60, 60});
    f.ui().layout();
    EXPECT_EQ(f.ui().full_layouts(), full);
    EXPECT_EQ(inner.get_component<RectTransform>()->canvas_rect(), (Rect{210, 170, 60, 60}));
    EXPECT_EQ(deeper.get_component<RectTransform>()->canvas_rect(), (Rect{215, 175, 10, 10}));
    EXPECT_EQ(other.get_component<RectTransform>()->canvas_rect(), (Rect{0, 0, 30, 30}));
    // A new parent is a new tree: laid out from scratch.
    other.set_parent(&panel);
    other.get_component<RectTransform>()->set_anchored_position({1, 1});
    f.ui().layout();
    EXPECT_EQ(f.ui().full_layouts(), full + 1);
    EXPECT_EQ(other.get_component<RectTransform>()->canvas_rect(), (Rect{201, 151, 30, 30}));
}

}  // namespace
}  // namespace gb::test
