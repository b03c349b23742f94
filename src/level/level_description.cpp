/*
 * Defines how level records are read and how they are found in the world. LevelManager::fields
 * leads into the cell and border records, and a cell's fields into its wall slots and enemy kinds.
 * Enumeration values are turned into names through the tables here, and those names become parts
 * of template paths. Builders reach the placed description through find_level_manager.
 */
#include "level/level_description.hpp"

#include "platform/engine/world.hpp"

namespace gb {

namespace {
// The stored number is the index, so the order must match the enumerations: 3 is E1m2. EnemyName
// and BossEnemyName share this table and must stay in step.
constexpr std::string_view kEnemyNames[] = {"E0", "E1", "E1A1", "E1m2", "E2", "E3",
                                            "E4", "E5", "E6",   "E7",   "E8"};
// Shared by cells and border segments; renaming an entry changes the template paths built from it,
// such as Wall/City/Door.
constexpr std::string_view kWallMaterials[] = {"None", "Board", "Wood", "Stone", "City"};
constexpr std::string_view kWallTyps[] = {"None", "Wall", "Door"};
}  // namespace

std::span<const std::string_view> enum_members(EnemyName) {
    return kEnemyNames;
}
std::span<const std::string_view> enum_members(BossEnemyName) {
    return kEnemyNames;
}
std::span<const std::string_view> enum_members(SerializableWalls::WallTyp) {
    return kWallTyps;
}
std::span<const std::string_view> enum_members(SerializableNode::WallMaterial) {
    return kWallMaterials;
}
std::span<const std::string_view> enum_members(SerializableBorder::WallMaterial) {
    return kWallMaterials;
}
std::span<const std::string_view> enum_members(SerializableBorder::WallTyp) {
    return kWallTyps;
}

void SerializableWalls::fields(FieldVisitor& v) {
    field(v, "myWallTyp", myWallTyp);
    field(v, "Exit", Exit);
}

void SerializablEnemies::fields(FieldVisitor& v) {
    field(v, "enemyName", enemyName);
}

void SerializableNode::fields(FieldVisitor& v) {
    field(v, "myWallMaterial", myWallMaterial);
    field(v, "serializedWalls", serializedWalls);
    field(v, "RandomObjects", RandomObjects);
    field(v, "UseObstacle", UseObstacle);
    field(v, "UseFence", UseFence);
    field(v, "UseEnemySpawner", UseEnemySpawner);
    // Ceilings far above any level, so a broken file cannot make an arena
    // allocate or loop without bound.
    constexpr std::int32_t kMaxWaves = 100;
    constexpr std::int32_t kMaxEnemyKinds = 100;
    count_field(v, "WavesLengthIndex", WavesLengthIndex, kMaxWaves);
    count_field(v, "maxEnemiesArray", maxEnemiesArray, kMaxEnemyKinds);
    field(v, "serializedSpawner", serializedSpawner);
    field(v, "BossUse", BossUse);
    field(v, "bossEnemyName", bossEnemyName);
    field(v, "BossWaveNumber", BossWaveNumber);
}

void SerializableBorder::fields(FieldVisitor& v) {
    field(v, "myWallMaterial", myWallMaterial);
    field(v, "myWallTyp", myWallTyp);
    field(v, "Exit", Exit);
}

void LevelManager::fields(FieldVisitor& v) {
    field(v, "serializedNodes", serializedNodes);
    field(v, "serializedBorder", serializedBorder);
}

void LevelManager::start() {
    // Three enemy kinds give 3 and an empty list gives 0, replacing whatever number was stored.
    for (auto& node : serializedNodes) {
        node.maxEnemiesArray = static_cast<std::int32_t>(node.serializedSpawner.size());
    }
}

LevelManager& find_level_manager(World& world) {
    Object* holder = world.find_with_tag(kLevelManagerTag);
    if (!holder) throw StepError("no object tagged \"LevelManager\"");
    auto* manager = holder->get_component<LevelManager>();
    // Only the first tagged object is considered; no other is tried when it lacks the component.
    if (!manager) throw StepError("object '" + holder->path() + "' has no LevelManager component");
    return *manager;
}

}  // namespace gb
