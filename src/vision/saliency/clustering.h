#pragma once

#include <cstdint>

#include "vision/saliency/Superpixel.h"

// Two ways to cut an image into roughly square superpixels. Seeds start on a grid of about
// `params.count` cells, at least one each way and at most one to a pixel, numbered down each
// column in turn. Each iteration gives every pixel to a seed and moves the seeds to the middle of
// their pixels. A seed has the colour of the pixel under it, and the first of equal seeds wins.
//
// Both return the number of seeds. Those left without pixels deliberately leave gaps among the
// labels, so that a label always names its grid cell. Without iterations the labels are only
// reshaped. An empty image gives 0 and leaves them alone; -1 means that reshapeLabels() failed.

namespace vopa {

/// A pixel takes the seed with the least squared distance plus colourDistance().
[[nodiscard]] int32_t gridClustering(const SuperpixelParams& params, const PackedImage& image,
                                     Labels& labels);

/// The seeds start up to two pixels off the grid, the same in every call. A pixel takes the seed
/// that reaches it with the least change of colour along the way, unless another is cheaper by
/// colourDistance() plus `params.k` times the city-block distance.
[[nodiscard]] int32_t geodesicClustering(const SuperpixelParams& params, const PackedImage& image,
                                         Labels& labels);

}  // namespace vopa
