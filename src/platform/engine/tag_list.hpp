#pragma once
// A handle on one tag's entry in a world's index of tags (World::tag_list):
// the world keeps every tag's entry for its own lifetime, so a component
// that looks the same tag up at every step holds the handle and skips
// hashing the name. A handle belongs to the world that gave it.

#include <vector>

namespace gb {

class Object;
class World;

class TagList {
public:
    TagList() = default;
    // Whether this handle was given by a world (a default one was not).
    bool taken() const { return objects_ != nullptr; }

private:
    friend class World;
    explicit TagList(const std::vector<Object*>* objects) : objects_(objects) {}
    // Every live object with the tag, in creation order (active or not).
    const std::vector<Object*>* objects_ = nullptr;
};

}  // namespace gb
