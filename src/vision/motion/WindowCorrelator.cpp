#include "vision/motion/WindowCorrelator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace vopa {
namespace {

/// A frequency no stronger than this has no phase to speak of.
constexpr float kLeastMagnitude = 1e-5f;

/// Brings complex values, real part first, to unit magnitude. Out of line, because GCC does not
/// vectorise the loop where it can see a store to the first value just before it.
[[gnu::noinline]] void whiten(float* values, size_t floatCount) {
  for (size_t i = 0; i < floatCount; i += 2) {
    const float magnitude = std::sqrt(values[i] * values[i] + values[i + 1] * values[i + 1]);
    const float scale = 1 / (magnitude > kLeastMagnitude ? magnitude : 1);
    values[i] *= scale;
    values[i + 1] *= scale;
  }
}

/// `a` times the complex conjugate of `b`. The fusing is spelt out because GCC's vectoriser would
/// otherwise do it on some processors only, whatever -ffp-contract says.
void multiplyByConjugate(const float* a, const float* b, float* __restrict product,
                         size_t floatCount) {
  for (size_t i = 0; i < floatCount; i += 2) {
    product[i] = std::fma(a[i], b[i], a[i + 1] * b[i + 1]);
    product[i + 1] = std::fma(a[i + 1], b[i], -a[i] * b[i + 1]);
  }
}

}  // namespace

std::optional<Size> WindowCorrelator::largestSizeWithin(Size limit) {
  const Fourier fourier;
  const int width = fourier.getOptimalWidth(limit.width);
  const int height = fourier.getOptimalHeight(limit.height);
  if (width > limit.width || height > limit.height) return std::nullopt;
  if (int64_t{width} * height <= PeakFinder::kPeakArea) return std::nullopt;
  return Size(width, height);
}

bool WindowCorrelator::Spectrum::reset(size_t sampleCount) {
  const auto count = static_cast<int64_t>(sampleCount);
  pixels.assign(sampleCount, 0);
  values.zero(count);
  return values.reserve(count);
}

bool WindowCorrelator::setSize(Size size) {
  mSize = size;
  mSampleCount = size_t{size.width} * size.height;
  mPeakFinder.setSize(size);
  return mFirst.reset(mSampleCount) && mSecond.reset(mSampleCount) &&
         mCrossPower.reserve(static_cast<int64_t>(mSampleCount)) &&
         mFourier.setSize(size.height, size.width);
}

CorrelationPeak WindowCorrelator::correlate(GrayWindow a, GrayWindow b) {
  if (describes(mSecond, a)) {
    std::swap(mFirst, mSecond);
  } else if (!describes(mFirst, a)) {
    compute(mFirst, a);
  }
  compute(mSecond, b);

  multiplyByConjugate(mSecond.values.data(), mFirst.values.data(), mCrossPower.data(),
                      mSampleCount);
  transformInPlace(mCrossPower, Fourier::kInverse);
  return mPeakFinder.find(mCrossPower.data());
}

bool WindowCorrelator::describes(const Spectrum& spectrum, GrayWindow window) const {
  const GrayWindow kept{spectrum.pixels.data(), mSize.width};
  for (int y = 0; y < mSize.height; ++y) {
    if (std::memcmp(kept.row(y), window.row(y), mSize.width) != 0) return false;
  }
  return true;
}

void WindowCorrelator::compute(Spectrum& spectrum, GrayWindow window) {
  uint8_t* kept = spectrum.pixels.data();
  for (int y = 0; y < mSize.height; ++y) kept = std::copy_n(window.row(y), mSize.width, kept);

  // One pixel's grey is taken out before the transform and put back into the constant term. That
  // is the same spectrum, but a uniform window leaves no rounding noise to be mistaken for phases.
  const int offset = spectrum.pixels.front();
  std::transform(spectrum.pixels.begin(), spectrum.pixels.end(), spectrum.values.data(),
                 [offset](uint8_t pixel) { return static_cast<float>(pixel - offset); });
  transformInPlace(spectrum.values, Fourier::kForward);
  spectrum.values[0] += static_cast<float>(offset * mSampleCount);
  whiten(spectrum.values.data(), mSampleCount);
}

void WindowCorrelator::transformInPlace(AlignedArray<float>& values, int direction) {
  // It fails only without a size or on a short array, and setSize() rules both out.
  std::ignore = mFourier.transformInPlace({values.data(), mSampleCount}, direction);
}

}  // namespace vopa
