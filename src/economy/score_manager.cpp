#include "economy/score_manager.hpp"

#include "economy/progress_keys.hpp"
#include "platform/engine/world.hpp"

namespace gb {

void ScoreManager::reset() {
    score = 0;
    synced_.reset();
}

void ScoreManager::awake() {
    if (auto* own = object().get_component<ScreenText>()) text = own->ref_as<ScreenText>();
    Store& store = world().store();
    const std::int32_t stored =
        store.has_key(keys::Score) ? store.get_int(keys::Score) : keys::kDefaultScore;
    // What changed since the last load or save (earned in a scene without a
    // holder) comes on top of the stored value instead of being lost.
    score = stored + (score - synced_.value_or(0));
    synced_ = score;
}

void ScoreManager::update() {
    if (ScreenText* t = text.get()) t->set_text(std::to_string(score));
}

void ScoreManager::on_destroy() {
    Store& store = world().store();
    store.set_int(keys::Score, score);
    store.flush();
    synced_ = score;
}

}  // namespace gb
