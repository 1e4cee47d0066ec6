#pragma once

namespace vopa {

class Image;

/// Fills `destination`, in the format that it already has, from `source`. Equal formats are copied.
/// Logs the reason and returns false, with nothing written, when an image is null or has no pixels,
/// when the sizes differ, when no converter serves the pair or when the converter refuses the size.
/// The fourth bytes of a Lab32 destination are left as they were; all other bytes are written.
[[nodiscard]] bool convert(const Image* source, Image* destination);

}  // namespace vopa
