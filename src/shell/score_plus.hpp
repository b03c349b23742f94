#pragma once
// The score's two small companions on screen controls.

#include "platform/engine/component.hpp"

namespace gb {

// Asks for a rewarded video that pays the score reward (operation "ScorePlus").
class PlusScore : public Component {
    GB_COMPONENT(PlusScore)
public:
    PlusScore();
    // Marks the reward as owed on the ad controller, then asks it for a
    // rewarded video; the reward is paid by the ad controller.
    void ScorePlus();
};

// Handles the message "ScorePlusFunktion" with an integer; has no effect.
class ScorePlus : public Component {
    GB_COMPONENT(ScorePlus)
public:
    ScorePlus();
    void ScorePlusFunktion(int score);
};

}  // namespace gb
