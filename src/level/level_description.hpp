#pragma once
// The level description: one record per cell of the playing field and one per
// border segment. It is stored as a template ("ArealAndLevelmanager/<level>")
// whose root is tagged "LevelManager" and carries the LevelManager component.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/fields.hpp"

namespace gb {

inline constexpr std::string_view kLevelManagerTag = "LevelManager";
inline constexpr int kCellCount = 12;
inline constexpr int kBorderCount = 15;
inline constexpr int kWallSlotCount = 2;

// Enumerations are stored as 32-bit integers. A value outside the member table
// is kept as stored; its text form is then its decimal digits.
enum class EnemyName : std::int32_t { E0, E1, E1A1, E1m2, E2, E3, E4, E5, E6, E7, E8 };
enum class BossEnemyName : std::int32_t { E0, E1, E1A1, E1m2, E2, E3, E4, E5, E6, E7, E8 };

std::span<const std::string_view> enum_members(EnemyName);
std::span<const std::string_view> enum_members(BossEnemyName);

// The member name of a value, or its decimal digits when it is outside the table.
template <FieldEnum E>
std::string to_text(E value) {
    const auto raw = static_cast<std::int32_t>(value);
    const auto members = enum_members(value);
    if (raw >= 0 && static_cast<std::size_t>(raw) < members.size())
        return std::string(members[raw]);
    return std::to_string(raw);
}

struct SerializableWalls {
    enum class WallTyp : std::int32_t { None, Wall, Door };

    WallTyp myWallTyp = WallTyp::None;
    bool Exit = false;

    void fields(FieldVisitor& v);
};

struct SerializablEnemies {
    EnemyName enemyName = EnemyName::E0;

    void fields(FieldVisitor& v);
};

struct SerializableNode {
    enum class WallMaterial : std::int32_t { None, Board, Wood, Stone, City };

    WallMaterial myWallMaterial = WallMaterial::None;
    std::vector<SerializableWalls> serializedWalls;
    bool RandomObjects = false;
    bool UseObstacle = false;
    bool UseFence = false;
    bool UseEnemySpawner = false;
    std::int32_t WavesLengthIndex = 0;
    std::int32_t maxEnemiesArray = 0;
    std::vector<SerializablEnemies> serializedSpawner;
    bool BossUse = false;
    BossEnemyName bossEnemyName = BossEnemyName::E0;
    std::int32_t BossWaveNumber = 0;  // between 1 and WavesLengthIndex when BossUse is set

    void fields(FieldVisitor& v);
};

struct SerializableBorder {
    enum class WallMaterial : std::int32_t { None, Board, Wood, Stone, City };
    enum class WallTyp : std::int32_t { None, Wall, Door };

    WallMaterial myWallMaterial = WallMaterial::None;
    WallTyp myWallTyp = WallTyp::None;
    bool Exit = false;

    void fields(FieldVisitor& v);
};

std::span<const std::string_view> enum_members(SerializableWalls::WallTyp);
std::span<const std::string_view> enum_members(SerializableNode::WallMaterial);
std::span<const std::string_view> enum_members(SerializableBorder::WallMaterial);
std::span<const std::string_view> enum_members(SerializableBorder::WallTyp);

class LevelManager : public Component {
    GB_COMPONENT(LevelManager)
public:
    std::vector<SerializableNode> serializedNodes{kCellCount};
    std::vector<SerializableBorder> serializedBorder{kBorderCount};

    void fields(FieldVisitor& v) override;
    // Derives every cell's maxEnemiesArray from its enemy kinds.
    void start() override;
};

// The level description component of the first object tagged "LevelManager";
// ends the step when there is none.
LevelManager& find_level_manager(World& world);

}  // namespace gb
