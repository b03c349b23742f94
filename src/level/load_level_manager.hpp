#pragma once
// Opens a level: reads the chosen level's name from saved progress, places
// its description and then the playing field, whose builders do the rest.

#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/template_ref.hpp"

namespace gb {

inline constexpr std::string_view kLevelDescriptionFolder = "ArealAndLevelmanager/";
inline constexpr std::string_view kPlayingFieldPath = "ArealAndLevelmanager/Areal";

class LoadLevelManager : public Component {
    GB_COMPONENT(LoadLevelManager)
public:
    TemplateRef LevelManager;   // the description template that was loaded
    std::string LevelName;      // read from saved progress
    TemplateRef Areal;          // the playing field template
    Ref<Object> ArealPosition;  // where the playing field goes

    void fields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace gb
