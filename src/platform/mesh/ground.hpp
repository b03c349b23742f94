#pragma once
// The walkable ground of a world: every collision mesh that is switched on.
// Characters stand on the highest surface under them.

#include <optional>
#include <vector>

namespace gb {

class World;
class CollisionMesh;

class Ground {
public:
    explicit Ground(World&) {}

    void add(CollisionMesh& surface);
    void remove(CollisionMesh& surface);

    // The highest surface height under (x, z); nothing where there is none.
    std::optional<float> height_at(float x, float z) const;

private:
    [[gnu::noinline]] std::optional<float> highest_of_all(float x, float z) const;

    std::vector<CollisionMesh*> surfaces_;
};

}  // namespace gb
