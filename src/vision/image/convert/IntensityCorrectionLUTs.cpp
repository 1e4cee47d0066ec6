#include "vision/image/convert/IntensityCorrectionLUTs.h"

#include <cmath>
#include <mutex>

#include "base/core/Logger.h"
#include "base/core/Mutex.h"
#include "vision/image/convert/Cielab.h"

namespace vopa {
namespace {

constexpr int kIntervals = 4094;

const Vector<float>& noTable() {
  static const Vector<float> kEmpty;
  return kEmpty;
}

Vector<float> tabulate(float (*curve)(float)) {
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

/// The one table of `kCurve`. It is handed out only when it is complete, and never changes then.
template <float (*kCurve)(float)>
const Vector<float>& tableOf() {
  static Mutex mutex;
  static Vector<float> table;
  const std::lock_guard lock(mutex);
  if (table.empty()) table = tabulate(kCurve);
  return table.empty() ? noTable() : table;
}

template <int kMaxValue>
float scaledSrgbToLinear(float x) {
  return x > kSrgbToeEnd ? kMaxValue * srgbToLinear(x) : kMaxValue / kSrgbToeSlope * x;
}

float fusedCielabF(float t) {
  return t > kCielabToeEnd ? cielabF(t) : std::fma(kCielabToeSlope, t, kCielabToeOffset);
}

}  // namespace

const Vector<float>& get_sRGB_LUT_inverse(int maxValue) {
  if (maxValue == 255) {
    const Vector<float>& sRGB_8bit_LUT = tableOf<scaledSrgbToLinear<255>>();
    if (sRGB_8bit_LUT.empty()) VOPA_LOG_ERROR("Initialization sRGB_8bit_LUT inverse failed.\n");
    return sRGB_8bit_LUT;
  }
  if (maxValue == 65535) {
    const Vector<float>& sRGB_16bit_LUT = tableOf<scaledSrgbToLinear<65535>>();
    if (sRGB_16bit_LUT.empty()) VOPA_LOG_ERROR("Initialization sRGB_16bit_LUT inverse failed.\n");
    return sRGB_16bit_LUT;
  }
  return noTable();
}

const Vector<float>& get_Lab_f_LUT() { return tableOf<fusedCielabF>(); }

}  // namespace vopa
