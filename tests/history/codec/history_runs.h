// Runs of history records of many shapes for the codec tests: value shapes
// (constant, ramps, noise, large and tiny magnitudes, steps, and shapes a
// single running sum cannot follow), time shapes and status shapes.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/wire.h"
#include "history/codec/history_block.h"

namespace vorn::codec::testing {

// The last three mix magnitudes a single running sum cannot follow (a value
// 1e-20 after 1e30 has no delta) or leave the delta exponents' range, so
// their blocks may go plain.
enum class Values {
  kConstant,
  kIntegerRamp,
  kDecimalRamp,
  kNoise,
  kSigned,
  kLarge,
  kTiny,
  kSine,
  kSteps,
  kMixedMagnitudes,
  kAnyFinite,
  kExtreme
};
enum class Times { kRegular, kIrregular, kJumps, kDescending };
enum class Statuses { kOne, kAlternating, kFew, kDistinct, kRandom };

struct Shape {
  Values values;
  Times times;
  Statuses statuses;
};

inline std::string Describe(const Shape& s, size_t n) {
  return "values " + std::to_string(static_cast<int>(s.values)) + " times " +
         std::to_string(static_cast<int>(s.times)) + " statuses " +
         std::to_string(static_cast<int>(s.statuses)) + " n " + std::to_string(n);
}

inline double Magnitude(std::mt19937_64& rng, double low_exponent, double high_exponent) {
  std::uniform_real_distribution<double> exponent(low_exponent, high_exponent);
  return std::pow(10.0, exponent(rng));
}

inline std::vector<HistoryRecord> MakeRun(const Shape& shape, size_t n, std::mt19937_64& rng) {
  std::vector<HistoryRecord> run(n);
  std::normal_distribution<double> normal(0.0, 1.0);
  const double base = std::round(normal(rng) * 1000.0) / 8.0;
  const double scale = Magnitude(rng, -3, 6);
  const double large = Magnitude(rng, 20, 35);
  const double tiny = Magnitude(rng, -25, -10);
  int32_t time = static_cast<int32_t>(rng());
  double level = base;
  for (size_t i = 0; i < n; ++i) {
    double v = 0.0;
    switch (shape.values) {
      case Values::kConstant:
        v = base;
        break;
      case Values::kIntegerRamp:
        v = base + static_cast<double>(i);
        break;
      case Values::kDecimalRamp:
        v = base + 0.1 * static_cast<double>(i);
        break;
      case Values::kNoise:
        v = scale * (10.0 + normal(rng));
        break;
      case Values::kSigned:
        v = scale * normal(rng);
        break;
      case Values::kLarge:
        v = large * (10.0 + normal(rng));
        break;
      case Values::kTiny:
        v = tiny * (10.0 + normal(rng));
        break;
      case Values::kSine:
        v = scale * std::sin(static_cast<double>(i) / 10.0);
        break;
      case Values::kSteps:
        // + 0.0: a level of -0 has no delta and would make the block plain.
        if (rng() % 50 == 0) level = std::round(normal(rng) * 100.0) + 0.0;
        v = level;
        break;
      case Values::kMixedMagnitudes:
        v = Magnitude(rng, -20, 30) * (rng() & 1 ? 1 : -1);
        break;
      case Values::kAnyFinite:
        do v = BitsDouble(rng());
        while (!std::isfinite(v));
        break;
      case Values::kExtreme:
        v = (rng() & 1 ? 1e-300 : 1e300) * (1.0 + normal(rng));
        break;
    }
    switch (shape.times) {
      case Times::kRegular:
        time += 60;
        break;
      case Times::kIrregular:
        time += static_cast<int32_t>(rng() % 1200) - 100;
        break;
      case Times::kJumps:
        time = static_cast<int32_t>(rng());
        break;
      case Times::kDescending:
        time -= 1 + static_cast<int32_t>(rng() % 3);
        break;
    }
    uint16_t status = 0;
    switch (shape.statuses) {
      case Statuses::kOne:
        status = 192;
        break;
      case Statuses::kAlternating:
        status = i % 2 ? 0 : 192;
        break;
      case Statuses::kFew:
        status = static_cast<uint16_t>(rng() % 4);
        break;
      case Statuses::kDistinct:
        status = static_cast<uint16_t>(i);
        break;
      case Statuses::kRandom:
        status = static_cast<uint16_t>(rng());
        break;
    }
    run[i] = {time, status, v};
  }
  return run;
}

}  // namespace vorn::codec::testing
