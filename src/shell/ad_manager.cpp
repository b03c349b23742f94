#include "shell/ad_manager.hpp"

#include "platform/engine/world.hpp"
#include "shell/ads.hpp"
#include "shell/ads_example.hpp"

namespace gb {

namespace {

// The current manager, when it is live and belongs to `world`.
AdManager* live_instance(World& world) {
    AdManager* current = AdManager::m_Instance.get();
    return current && &current->world() == &world ? current : nullptr;
}

template <class T>
T& cached(Ref<T>& cache, const Object& object) {
    if (T* kept = cache.get()) return *kept;
    T* found = object.get_component<T>();
    if (!found) {
        throw StepError("'" + object.path() + "' has no " + std::string(T::kTypeName));
    }
    cache = found->template ref_as<T>();
    return *found;
}

}  // namespace

AdManager& AdManager::Instance(World& world) {
    if (AdManager* current = live_instance(world)) return *current;
    Object& object = world.create_object(std::string(kObjectName));
    object.add_component<AdManager>();
    object.add_component<gb::ADS>();
    object.add_component<gb::AdsExample>();
    AdManager* made = live_instance(world);
    if (!made) throw StepError("the new ad manager did not wake up");
    return *made;
}

gb::ADS& AdManager::ADS() {
    return cached(m_ADS, object());
}

gb::AdsExample& AdManager::AdsExample() {
    return cached(m_AdsExample, object());
}

void AdManager::awake() {
    // A manager that wakes up while another one is live (one placed in a
    // scene entered later) leaves it current; it removes itself at start.
    if (live_instance(world())) return;
    m_Instance = ref_as<AdManager>();
}

void AdManager::start() {
    int active = 0;
    for (Object* o : world().objects()) {
        for (AdManager* manager : o->get_components<AdManager>()) {
            if (manager->active_and_enabled()) ++active;
        }
    }
    if (active < 2) {
        world().keep_across_scenes(object());
    } else {
        world().remove(object());
    }
}

}  // namespace gb
