// The public header as a C compiler sees it: two views of one noise become the same stable image.

#include <stdlib.h>
#include <string.h>

#include "vopa/vopa_vision_image_sequence_stabilization.h"

// The noise has four rows more than a frame, so that both views fit into it.
enum { kWidth = 96, kHeight = 64, kSize = kWidth * kHeight, kRowsMoved = 4 };

int main(void) {
  static uint8_t noise[kSize + kRowsMoved * kWidth];
  for (size_t i = 0; i < sizeof noise; ++i) noise[i] = (uint8_t)(rand() >> 8);
  // The second frame begins four rows further down in the same noise. Both share their content
  // except for four rows at the edge, like a camera that has moved.
  const JniImage frames[2] = {
      {kWidth, kHeight, noise, kSize, VOPA_FORMAT_GRAY8, NULL},
      {kWidth, kHeight, noise + kRowsMoved * kWidth, kSize, VOPA_FORMAT_GRAY8, NULL}};

  StabilizerHandle* handle = vopa_vision_image_sequence_stabilization_create();
  vopa_vision_image_sequence_stabilization_setStableImageSize(handle, 12, 8);
  for (int i = 0; i < 2; ++i) vopa_vision_image_sequence_stabilization_addImage(handle, &frames[i]);
  JniImage* first = vopa_vision_image_sequence_stabilization_getStableImage(handle, &frames[0]);
  JniImage* second = vopa_vision_image_sequence_stabilization_getStableImage(handle, &frames[1]);
  // The handle goes first: the two images outlive it, are still compared below, and need a release
  // of their own.
  if (vopa_vision_image_sequence_stabilization_release(handle) != 0) return EXIT_FAILURE;

  const bool steady = first && second && first->size == 12 * 8 &&
                      memcmp(first->data, second->data, first->size) == 0;
  vopa_vision_image_sequence_stabilization_releaseImage(first);
  vopa_vision_image_sequence_stabilization_releaseImage(second);
  return steady ? EXIT_SUCCESS : EXIT_FAILURE;
}
