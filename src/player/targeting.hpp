#pragma once
// Components that turn objects on their own, every frame:
//   CameraRotate  turns its object (a camera pivot) toward the nearest
//                 enemy at a limited angular speed
//   myLockOn      publishes the nearest enemy, without acting on it
//   AutoRotator   spins its object about its own z axis
// Enemies are the active objects tagged "Enemy", anywhere in the scene; each
// search looks at all of them every frame.

#include <vector>

#include "platform/engine/component.hpp"
#include "platform/character/turning.hpp"
#include "platform/engine/ref.hpp"

namespace gb {

class CameraRotate : public Component {
    GB_COMPONENT(CameraRotate)
public:
    Ref<Object> target;  // set by the author; nothing reads it
    float speed = 0;     // radians per second
    Ref<Object> closest;
    std::vector<Ref<Object>> gos;

    void fields(FieldVisitor& v) override;
    void update() override;

    void FindClosestEnemy();
    void RotateToEnemy();

private:
    EnemySearchMemo search_;
};

class myLockOn : public Component {
    GB_COMPONENT(myLockOn)
public:
    Ref<Object> closest;
    std::vector<Ref<Object>> gos;

    void update() override;
    void FindClosestEnemy();

private:
    EnemySearchMemo search_;
};

class AutoRotator : public Component {
    GB_COMPONENT(AutoRotator)
public:
    float RotationSpeed = 0;  // degrees per second

    void fields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace gb
