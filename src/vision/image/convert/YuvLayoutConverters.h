#pragma once

// Between the luma/chroma formats, under the contract in ImageConverters.h. Luma is copied; chroma
// samples are moved, repeated or averaged.

namespace vopa {

class Image;

[[nodiscard]] bool convert_YUV420SP_to_YUV420P(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUV420P_to_YUV420SP(const Image* source, Image* destination);

// The chroma of an odd last row or column is dropped, or repeated from its neighbour. Both sides
// must be at least 2.
[[nodiscard]] bool convert_wideYUV420P_to_YUV420P(const Image* source, Image* destination);
[[nodiscard]] bool convert_wideYUV420SP_to_YUV420SP(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUV420P_to_wideYUV420P(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUV420SP_to_wideYUV420SP(const Image* source, Image* destination);

[[nodiscard]] bool convert_YUV420P_to_YCbCr(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUV420SP_to_YCbCr(const Image* source, Image* destination);
// These two refuse unequal sizes silently.
[[nodiscard]] bool convert_YCbCr_to_YUV420P(const Image* source, Image* destination);
[[nodiscard]] bool convert_YCbCr_to_YUV420SP(const Image* source, Image* destination);

/// Both sides must be at least 4.
[[nodiscard]] bool convert_YUV420SP_to_YVU9(const Image* source, Image* destination);
/// One side must be at least 4.
[[nodiscard]] bool convert_YVU9_to_YUV420SP(const Image* source, Image* destination);

/// Takes the chroma of the even rows.
[[nodiscard]] bool convert_YUY2_to_YUV420SP(const Image* source, Image* destination);
/// Averages the chroma of every two rows.
[[nodiscard]] bool convert_YV16_to_YUV420SP(const Image* source, Image* destination);

/// Serves every format that begins with a luma plane.
[[nodiscard]] bool convert_YVU9_to_GRAY8(const Image* source, Image* destination);
[[nodiscard]] bool convert_GRAY8_to_YVU9(const Image* source, Image* destination);

}  // namespace vopa
