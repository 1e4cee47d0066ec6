#include "vision/image/convert/IntensityCorrectionLUTs.h"

#include <cmath>

#include "base/core/Logger.h"
#include "vision/image/convert/Cielab.h"

namespace vopa {
namespace {

constexpr int kIntervals = 4094;

template <class Curve>
Vector<float> tabulate(Curve curve) {
  Vector<float> table(kIntervals + 2);
  if (table.empty()) return table;
  // The rounding of this sum decides on which side of a whole number some entries fall.
  float x = 0;
  for (int i = 0; i <= kIntervals; ++i) {
    table[i] = curve(x);
    x += 1.0f / kIntervals;
  }
  table[kIntervals + 1] = table[kIntervals];
  return table;
}

Vector<float> tabulateSrgb(float maxValue) {
  return tabulate([maxValue](float x) {
    return x > kSrgbToeEnd ? maxValue * srgbToLinear(x) : maxValue / kSrgbToeSlope * x;
  });
}

}  // namespace

const Vector<float>& get_sRGB_LUT_inverse(int maxValue) {
  if (maxValue == 255) {
    static const Vector<float> sRGB_8bit_LUT = tabulateSrgb(255);
    if (sRGB_8bit_LUT.empty()) VOPA_LOG_ERROR("Initialization sRGB_8bit_LUT inverse failed.\n");
    return sRGB_8bit_LUT;
  }
  if (maxValue == 65535) {
    static const Vector<float> sRGB_16bit_LUT = tabulateSrgb(65535);
    if (sRGB_16bit_LUT.empty()) VOPA_LOG_ERROR("Initialization sRGB_16bit_LUT inverse failed.\n");
    return sRGB_16bit_LUT;
  }
  static const Vector<float> kNoTable;
  return kNoTable;
}

const Vector<float>& get_Lab_f_LUT() {
  static const Vector<float> kTable = tabulate([](float t) {
    return t > kCielabToeEnd ? cielabF(t) : std::fma(kCielabToeSlope, t, kCielabToeOffset);
  });
  return kTable;
}

}  // namespace vopa
