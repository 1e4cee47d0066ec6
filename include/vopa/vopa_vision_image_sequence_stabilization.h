/// The C interface of the image-sequence stabiliser.
///
/// A sequence goes through a handle twice. First every frame is added, which measures the camera's
/// motion; then the same frames are handed over again, in the same order, and each is answered with
/// its stable image. The library keeps no pointer to the caller's pixels, so one buffer may serve
/// every frame.
///
/// A call that fails logs the reason, returns null, false or nothing, and leaves the handle usable.
/// A handle takes no lock: use it from one thread at a time.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#define VOPA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/// Pixel formats, named by their order of bytes in memory. Rows are packed without padding.
/// All of them yield stable images and rectangles, except where noted.
enum {
  VOPA_FORMAT_RGBA32 = 0,
  VOPA_FORMAT_BGRA32 = 1,
  VOPA_FORMAT_RGB24 = 2,
  VOPA_FORMAT_RGB565 = 4,
  VOPA_FORMAT_GRAY32 = 5,  ///< Not accepted as a frame.
  VOPA_FORMAT_GRAY8 = 6,
  VOPA_FORMAT_YUV2 = 7,  ///< Not accepted as a frame.
  VOPA_FORMAT_YVU9 = 8,
  VOPA_FORMAT_YUV420P = 9,
  VOPA_FORMAT_YUV420SP = 10,       ///< Luma, then (Cr, Cb) pairs: what a phone's camera delivers.
  VOPA_FORMAT_YUV420P_WIDE = 11,   ///< The chroma of an odd side is rounded up, not down.
  VOPA_FORMAT_YUV420SP_WIDE = 12,  ///< Likewise.
  VOPA_FORMAT_YV16 = 13,           ///< Stable rectangles only.
  VOPA_FORMAT_ARGB32 = 14,
  VOPA_FORMAT_ABGR32 = 15
};

/// How the motion between two frames is measured, and how stable images are sampled. The phase grid
/// needs neighbouring frames to overlap by 192 pixels each way.
enum {
  VOPA_TRANSFORMATION_PHASE_CORRELATION = 0,  ///< Shifts only; nearest sampling. The default.
  VOPA_TRANSFORMATION_FEATURES_BILINEAR = 1,  ///< Matched keypoints.
  VOPA_TRANSFORMATION_FEATURES_NEAREST = 2,   ///< Matched keypoints.
  VOPA_TRANSFORMATION_GRID_PHASE = 3,         ///< Shift and roll; bilinear sampling.
  VOPA_TRANSFORMATION_GRID_MUTUAL_INFO = 4    ///< Shift and roll; bilinear sampling.
};

/// How the crop follows the measured motion.
enum {
  VOPA_SMOOTHING_NONE = 0,            ///< Each crop sits at its frame's own step.
  VOPA_SMOOTHING_TO_CENTER = 1,       ///< Towards the middle of what all frames show.
  VOPA_SMOOTHING_TO_FIRST_FRAME = 2,  ///< Towards the first frame.
  VOPA_SMOOTHING_GROUP_NEAREST = 3,   ///< As from a tripod; whole frames when the camera pans.
  VOPA_SMOOTHING_MARKOV_CHAIN = 4,    ///< The least motion from each frame to the next.
  VOPA_SMOOTHING_DEFAULT = 5          ///< The same as VOPA_SMOOTHING_GROUP_NEAREST.
};

/// A frame or a stable image.
typedef struct JniImage {
  int32_t width;      ///< From 1 to 32767.
  int32_t height;     ///< From 1 to 32767.
  uint8_t* data;      ///< Needs no alignment. A frame's pixels are only read.
  uint32_t size;      ///< Bytes at `data`: exactly what the format needs at this width and height.
  uint32_t format;    ///< A VOPA_FORMAT_ code.
  char* description;  ///< The owner's own text, or null. The stabiliser never reads it.
} JniImage;

typedef struct StabilizerHandle StabilizerHandle;

/// A stabiliser with the default settings and 640 x 480 stable images; null without memory.
VOPA_API StabilizerHandle* vopa_vision_image_sequence_stabilization_create(void);

/// Destroys the handle and returns 0; -1 for null. Its stable images stay valid.
VOPA_API int32_t vopa_vision_image_sequence_stabilization_release(StabilizerHandle* handle);

/// Forgets the sequence and keeps the settings.
VOPA_API void vopa_vision_image_sequence_stabilization_clear(StabilizerHandle* handle);

/// Appends a frame to the sequence. A malformed record is ignored. A frame whose size differs from
/// the first one's spoils the sequence: nothing more goes in or comes out until it is cleared.
VOPA_API void vopa_vision_image_sequence_stabilization_addImage(StabilizerHandle* handle,
                                                                const JniImage* frame);

/// The next stable image, cut from `frame`, which must be the frame that was added at this place of
/// the sequence. It has the frame's format and the size set with _setStableImageSize, and the
/// caller frees it with _releaseImage. Null for a frame that was refused, and after the last one.
VOPA_API JniImage* vopa_vision_image_sequence_stabilization_getStableImage(StabilizerHandle* handle,
                                                                           const JniImage* frame);

/// Frees a record that _getStableImage returned, and its pixels. Null is ignored.
VOPA_API void vopa_vision_image_sequence_stabilization_releaseImage(JniImage* image);

/// The crop of the next accepted frame as left, top, right and bottom in the frame's pixels, its
/// roll left out. It lies inside the frame, and all crops of a sequence have one size. Every call
/// moves on by a frame, regardless of the stable images that were read. On false, `rect` is
/// untouched.
VOPA_API bool vopa_vision_image_sequence_stabilization_getStableRect(StabilizerHandle* handle,
                                                                     int32_t rect[4]);

/// Sides from 1 to 32767; anything else is refused.
VOPA_API void vopa_vision_image_sequence_stabilization_setStableImageSize(StabilizerHandle* handle,
                                                                          int32_t width,
                                                                          int32_t height);

/// A VOPA_TRANSFORMATION_ code for the frames added from now on. Any other value counts as
/// VOPA_TRANSFORMATION_GRID_MUTUAL_INFO.
VOPA_API void vopa_vision_image_sequence_stabilization_setTransformationCalculationType(
    StabilizerHandle* handle, uint32_t type);

/// A VOPA_SMOOTHING_ code, to be set before the first result. Any other value yields no results.
VOPA_API void vopa_vision_image_sequence_stabilization_setSmoothingType(StabilizerHandle* handle,
                                                                        uint32_t type);

/// On, the group-nearest smoother gives its crops the aspect of the stable images, and every crop
/// is stretched over the whole image. Off (the default), a crop keeps its own aspect and the stable
/// image shows its middle.
VOPA_API void vopa_vision_image_sequence_stabilization_useFixedAspect(StabilizerHandle* handle,
                                                                      uint8_t on);

/// On, the motion is measured on what stands out in each frame, so that the crop follows it.
VOPA_API void vopa_vision_image_sequence_stabilization_useSalientRegion(StabilizerHandle* handle,
                                                                        uint8_t on);

#ifdef __cplusplus
}
#endif
