#include "stabilizer/stableImage.h"

#include "base/core/Logger.h"
#include "stabilizer/quadrangles.h"
#include "vision/image/ImageWarp.h"
#include "vision/image/convert/ImageConverters.h"
#include "vision/pose/fourPointHomography.h"

namespace vopa {
namespace {

constexpr const char* kSource = "vopa_vision_image_sequence_stabilization.cpp";
constexpr const char* kFunction = "getStableImage";

constexpr float kShortestCropSide = 0.001f;
/// Every byte 0xFF, for what lies outside the frame.
constexpr int32_t kFill = -1;

/// How far a crop of these sides reaches beyond each edge of an output that it just covers, in
/// units of the output's longer side.
Vector2f overhang(Vector2f crop, Size outputSize) {
  const Vector2f output = toVector(outputSize);
  const float unit = outputSize.longerSide();
  const float excessWidth = crop.x * output.y - output.x * crop.y;
  if (crop.x / crop.y > output.x / output.y) return {excessWidth / (2 * crop.y * unit), 0};
  return {0, -excessWidth / (2 * crop.x * unit)};
}

/// The next format on the least lossy way to one that the warp takes.
media::PixelFormat towardsWarpable(media::PixelFormat format) {
  using namespace media;
  switch (format) {
    case FORMAT_YUV420SP:
    case FORMAT_YUV420P_WIDE:
      return FORMAT_YUV420P;
    case FORMAT_YUV420SP_WIDE:
    case FORMAT_YVU9:
      return FORMAT_YUV420SP;
    default:
      return FORMAT_RGBA32;
  }
}

/// The warp would paint a plane with the fill when it is a single sample, which has no scale, or
/// when the frame is too thin to have that plane.
bool canWarpEveryPlane(const Image& frame, const Image& output) {
  const media::ImageLayout from = planeLayout(frame.format(), frame.width(), frame.height());
  const media::ImageLayout to = planeLayout(output.format(), output.width(), output.height());
  for (size_t i = 0; i < to.size(); ++i) {
    if (!to[i].empty() && (from[i].empty() || to[i].width * to[i].height == 1)) return false;
  }
  return true;
}

bool warp(const Image& frame, Image& output, const Matrix3x3& frameToOutput, bool bilinear) {
  if (!canWarpEveryPlane(frame, output)) {
    VOPA_LOG_ERROR_AT(kSource, __LINE__, kFunction, "Image is too small to be warped\n");
    return false;
  }
  if (bilinear) {
    VOPA_LOG_INFO_AT(kSource, __LINE__, kFunction, "Used Bilinear warping\n");
    return imageWarp(frame, output, frameToOutput, kFill);
  }
  VOPA_LOG_INFO_AT(kSource, __LINE__, kFunction, "Used Nearest warping\n");
  return imageWarpNearest(frame, output, frameToOutput, kFill);
}

}  // namespace

std::optional<Matrix3x3> cropToOutput(const Quadrangle& crop, Size frameSize, Size outputSize,
                                      bool stretch) {
  Vector2f margin;
  if (!stretch) {
    const Vector2f sides = sidesOf(crop);
    if (sides.x < kShortestCropSide || sides.y < kShortestCropSide) {
      VOPA_LOG_INFO_AT(kSource, __LINE__, kFunction,
                       "Zero area stable rectangle, width: %f, height: %f\n", sides.x, sides.y);
      return std::nullopt;
    }
    margin = overhang(sides, outputSize);
  }

  // Deliberately in units of the longer side although the warp takes one pixel off it: that way the
  // far edge of a crop falls on the last pixel, not beyond it.
  const Quadrangle target =
      quadrangleBetween(-margin, toVector(outputSize) / outputSize.longerSide() + margin);
  const auto pair = [&](int corner) {
    return Correspondence{homogeneous(cornerOf(crop, corner) / frameSize.longerSide()),
                          homogeneous(cornerOf(target, corner))};
  };
  Matrix3x3 frameToOutput;
  if (!homographyFromFourPoints(pair(0), pair(1), pair(3), pair(2), frameToOutput)) {
    VOPA_LOG_ERROR_AT(kSource, __LINE__, kFunction, "Degenerate stable rectangle\n");
    return std::nullopt;
  }
  return frameToOutput;
}

bool renderStableImage(const Image& frame, Image& output, const Matrix3x3& frameToOutput,
                       bool bilinear) {
  if (isWarpable(frame.format())) return warp(frame, output, frameToOutput, bilinear);
  const media::PixelFormat format = towardsWarpable(frame.format());
  const ImagePtr source = frame.converted(format);
  const ImagePtr warped = blankImage(output.width(), output.height(), format);
  return source && renderStableImage(*source, *warped, frameToOutput, bilinear) &&
         convert(warped.get(), &output);
}

}  // namespace vopa
