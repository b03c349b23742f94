#pragma once
// The empty companion of the ad controller on the "[GameManager]" object.

#include "platform/engine/component.hpp"

namespace gb {

class ADS : public Component {
    GB_COMPONENT(ADS)
public:
    ADS() {
        register_operation("ShowAd", [this] { ShowAd(); });
    }
    // Does nothing.
    void ShowAd() {}
};

}  // namespace gb
