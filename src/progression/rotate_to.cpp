/*
 * Picks a target by tag once, then turns the object toward it in every late update, after the
 * regular updates have moved things. A missing tag ends the start step with an error, whereas a
 * target lost later is tolerated.
 */
#include "progression/rotate_to.hpp"

#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {
constexpr std::string_view kTargetTag = "ArrowTarget";
}  // namespace

void RotateTo::fields(FieldVisitor& v) {
    field(v, "target", target);
}

void RotateTo::start() {
    Object* found = world().find_with_tag(kTargetTag);
    if (!found) throw StepError("no object tagged \"ArrowTarget\"");
    target = found->ref();
}

void RotateTo::late_update() {
    Object* aim = target.get();
    if (!aim || aim->removed()) return;
    const Vec3 direction = aim->position() - object().position();
    // Standing on the target gives no direction: keep the last one.
    if (length(direction) < 1e-6f) return;
    // The fixed up vector (0, 1, 0) settles the roll around the aiming direction, which the
    // direction alone leaves open.
    object().set_rotation(Quat::look_rotation(direction, {0, 1, 0}));
}

}  // namespace gb
