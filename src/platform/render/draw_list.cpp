#include "platform/render/draw_list.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace gb::render {

glm::mat4 CameraView::view() const {
    // The world is left-handed (x right, y up, z ahead), as the game lays it out.
    return glm::lookAtLH(eye, target, up);
}

glm::mat4 CameraView::projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(fov_degrees), aspect, near_plane, far_plane);
}

void DrawList::clear() {
    meshes.clear();
    boxes.clear();
    glow_boxes.clear();
    shadows.clear();
    particles.clear();
}

std::size_t DrawList::item_count() const {
    return meshes.size() + boxes.size() + glow_boxes.size() + shadows.size() + particles.size();
}

}  // namespace gb::render
