#pragma once
// The builder of the playing field's outer ring of 15 segments. Each segment
// gets its wall or door piece and, only together with that piece, an exit.

#include <string>
#include <vector>

#include "level/level_description.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class BorderSpawner : public Component {
    GB_COMPONENT(BorderSpawner)
public:
    Ref<LevelManager> manager;
    std::vector<Ref<Object>> Borderposition{kBorderCount};
    std::vector<TemplateRef> WallTyp{kBorderCount};
    std::vector<std::string> WallMaterial{kBorderCount};
    std::vector<std::string> Walls{kBorderCount};
    TemplateRef ExitPrefab;

    // Only the segment points come from content.
    void fields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace gb
