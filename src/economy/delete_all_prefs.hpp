#pragma once
// A screen control's handler that wipes the saved progress store. It deletes
// every key and nothing else: no flush, and no value held in memory is reset.

#include "platform/engine/component.hpp"

namespace gb {

class DeleteAllPrefs : public Component {
    GB_COMPONENT(DeleteAllPrefs)
public:
    DeleteAllPrefs();
    void Delete();
};

}  // namespace gb
