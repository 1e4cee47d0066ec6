#pragma once

// The converters declared beside this file share one contract. Each fills an existing destination
// of the source's size and returns true, or logs why not and returns false with nothing written.
// None allocates, and none goes beyond the images' buffers, whatever formats they really have.
// The two buffers may be the same where both formats have packed pixels of one size; otherwise
// they must not overlap.

namespace vopa {

class Image;

/// Fills `destination`, in the format that it already has, from `source`. Equal formats are copied.
/// Logs the reason and returns false, with nothing written, when an image is null or lacks its
/// data, when the sizes differ, when no converter serves the pair or when that refuses the size.
/// The fourth bytes of a Lab32 destination are left as they were; all other bytes are written.
[[nodiscard]] bool convert(const Image* source, Image* destination);

}  // namespace vopa
