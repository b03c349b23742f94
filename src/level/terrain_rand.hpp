#pragma once
// Settings for scattering a template over the terrain. Nothing reads them yet.

#include <cstdint>

#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

class TerrainRand : public Component {
    GB_COMPONENT(TerrainRand)
public:
    TemplateRef scatterTemplate;  // the template to scatter
    std::int32_t count = 1000;
    float randomRotationX = 0;
    float randomRotationY = 0;
    float randomRotationZ = 0;

    void fields(FieldVisitor& v) override;
};

}  // namespace gb
