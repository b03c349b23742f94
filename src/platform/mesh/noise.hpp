#pragma once
// Two-dimensional gradient noise on a unit lattice.

namespace gb {

// Improved gradient (Perlin) noise at (x, y), remapped from -1..1 to 0..1.
// Smooth, deterministic (a fixed permutation table), 0.5 at every lattice
// point, and never outside 0..1. Non-finite input gives 0.5.
float perlin_noise(float x, float y);

}  // namespace gb
