/*
 * Keeps a list of collision surfaces without owning them and answers a height query with the
 * highest hit, so a surface must be removed before it is destroyed.
 */
#include "platform/mesh/ground.hpp"

#include <algorithm>

#include "platform/mesh/collision_mesh.hpp"

namespace gb {

void Ground::add(CollisionMesh& surface) {
    if (std::find(surfaces_.begin(), surfaces_.end(), &surface) == surfaces_.end())
        surfaces_.push_back(&surface);
}

void Ground::remove(CollisionMesh& surface) {
    std::erase(surfaces_, &surface);
}

std::optional<float> Ground::height_at(float x, float z) const {
    // One surface is the common case: a jump straight to its query.
    if (surfaces_.size() == 1) return surfaces_.front()->height_at(x, z);
    return highest_of_all(x, z);
}

std::optional<float> Ground::highest_of_all(float x, float z) const {
    std::optional<float> best;
    for (const CollisionMesh* surface : surfaces_) {
        // h is tested for presence, not for its value, so a height of 0 counts as a hit.
        if (auto h = surface->height_at(x, z); h && (!best || *h > *best)) best = h;
    }
    return best;
}

}  // namespace gb
