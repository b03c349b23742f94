#pragma once
// The class-wide way to the ads: the "[GameManager]" object with AdManager,
// ADS and AdsExample, made on first use and kept across scene changes.
//
//   AdManager::Instance(world).AdsExample().ShowRewardedVideo();

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace gb {

class ADS;
class AdsExample;

class AdManager : public Component {
    GB_COMPONENT(AdManager)
public:
    static constexpr std::string_view kObjectName = "[GameManager]";

    // The current manager; empty until the first manager wakes up.
    static inline Ref<AdManager> m_Instance;

    Ref<gb::ADS> m_ADS;
    Ref<gb::AdsExample> m_AdsExample;

    // The current manager of `world`; when there is none, a new
    // "[GameManager]" object is made with an AdManager (which becomes the
    // current one), an ADS and an AdsExample. Its ads are initialised only
    // when that object starts, after this frame.
    static AdManager& Instance(World& world);

    // The components on the manager's object, found on first use; a missing
    // one ends the step with an error.
    gb::ADS& ADS();
    gb::AdsExample& AdsExample();

    // Becomes the current manager, unless a live one already is.
    void awake() override;
    // Kept across scene changes when it is the only active manager; else
    // its object is removed.
    void start() override;

    static void reset() { m_Instance.reset(); }
};

}  // namespace gb
