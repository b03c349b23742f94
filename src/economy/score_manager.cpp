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
    if (!synced_ || score == *synced_) {
        score = store.has_key(keys::Score) ? store.get_int(keys::Score) : keys::kDefaultScore;
    }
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
