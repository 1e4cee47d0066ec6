// The native methods of the classes in java/, which document them. A handle is the address of a
// StabilizerHandle or of a JavaImage.

#include <jni.h>

#include <memory>

#include "base/core/Logger.h"
#include "jni/JavaImage.h"
#include "stabilizer/guarded.h"
#include "stabilizer/processingMode.h"

// Turns calls from Java into calls on the stabiliser's C interface and on JavaImage objects. An
// init method hands out a heap address as a number, later calls cast it back, and the matching
// release method ends its life, after which the number must not be used again. Zero stands for no
// object. Frames reach the C interface as the JniImage record of a JavaImage. The work that makes
// or converts images runs inside guarded(), since a C++ exception must not unwind into the virtual
// machine.
#define VOPA_NATIVE(result, name) \
  extern "C" JNIEXPORT result JNICALL Java_com_corvane_android_vopa_vision_##name

using namespace vopa;

namespace {

// NOLINTBEGIN(performance-no-int-to-ptr): Java can only hold an address as a number.
StabilizerHandle* stabilizerAt(jlong handle) { return reinterpret_cast<StabilizerHandle*>(handle); }
// The cast checks nothing: the number must come from handleOf() on a JavaImage that has not been
// released, for the address of a StabilizerHandle would be taken just as readily.
JavaImage* imageAt(jlong handle) { return reinterpret_cast<JavaImage*>(handle); }
// NOLINTEND(performance-no-int-to-ptr)

jlong handleOf(const void* object) { return reinterpret_cast<jlong>(object); }

// A zero handle gives null, which addImage and getStableImage pass on to the C interface; the
// Image methods that dereference the result test the handle first. The record belongs to the
// JavaImage, so the pointer must not outlive it.
const JniImage* recordAt(jlong image) { return image ? &imageAt(image)->record() : nullptr; }

template <class Array>
jlong initImage(const char* function, JNIEnv* env, Array data, jint width, jint height,
                jint format) {
  // The pixels are null and their size 0 here because the array comes separately. A negative
  // format wraps round, -1 to 4294967295, and so lies outside the table of known codes.
  const JniImage shape{width, height, nullptr, 0, static_cast<uint32_t>(format), nullptr};
  // release() passes the ownership to the number that Java holds; from then on only releaseImage()
  // deletes the object.
  return guarded(function, [&] { return handleOf(JavaImage::over(env, data, shape).release()); });
}

void releaseImage(JNIEnv* env, jlong image) {
  // The pixels are released by hand before the owner deletes the object, because that step needs
  // `env`, which a destructor cannot be given. A zero handle does nothing.
  const std::unique_ptr<JavaImage> owner(imageAt(image));
  if (owner) owner->releasePixels(env);
}

jbyteArray convertImage(const char* function, JNIEnv* env, JavaImage& image, uint32_t format) {
  const ImagePtr source = wrapJniImage(image.record());
  if (!source) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Can`t create image\n");
    return nullptr;
  }
  const ImagePtr converted = source->converted(javaFormatToPixelFormat(format));
  if (!converted) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Can`t create cloned image\n");
    return nullptr;
  }
  // `source` and `converted` both have to live until assign() returns: a converted image may share
  // its source's buffer, the case that keptImageOf() in the engine also checks for.
  return image.assign(env, converted->data(), format);
}

}  // namespace

VOPA_NATIVE(jlong, ImageSequenceStabilizer_init)(JNIEnv*, jclass) {
  return handleOf(vopa_vision_image_sequence_stabilization_create());
}

VOPA_NATIVE(jint, ImageSequenceStabilizer_release)(JNIEnv*, jclass, jlong handle) {
  // The C function reports success as 0, whereas Java gets 1 for success and -1 for anything else.
  return vopa_vision_image_sequence_stabilization_release(stabilizerAt(handle)) == 0 ? 1 : -1;
}

VOPA_NATIVE(void, ImageSequenceStabilizer_clear)(JNIEnv*, jclass, jlong handle) {
  if (handle) vopa_vision_image_sequence_stabilization_clear(stabilizerAt(handle));
}

VOPA_NATIVE(void, ImageSequenceStabilizer_addImage)(JNIEnv*, jclass, jlong handle, jlong image) {
  if (!handle) return;
  vopa_vision_image_sequence_stabilization_addImage(stabilizerAt(handle), recordAt(image));
}

VOPA_NATIVE(jlong, ImageSequenceStabilizer_getStableImage)
(JNIEnv*, jclass, jlong handle, jlong image) {
  if (!handle) return 0;
  // Owned at once, so that each way out of here frees the record and its pixels unless a JavaImage
  // has taken them over.
  JniImagePtr stable(vopa_vision_image_sequence_stabilization_getStableImage(stabilizerAt(handle),
                                                                             recordAt(image)));
  if (!stable) return 0;
  // Should the allocation throw, `stable` has not been moved from yet and still frees the record.
  return guarded(
      __func__, [&] { return handleOf(std::make_unique<JavaImage>(std::move(stable)).release()); });
}

VOPA_NATIVE(jint, ImageSequenceStabilizer_getStableRect)
(JNIEnv* env, jclass, jlong handle, jintArray rect) {
  constexpr jsize kEdgeCount = 4;
  if (!handle || !rect || env->GetArrayLength(rect) < kEdgeCount) return 0;
  // Filled locally first, so that a failure leaves the Java array as it was. An array longer than
  // four keeps its further elements.
  jint edges[kEdgeCount];
  if (!vopa_vision_image_sequence_stabilization_getStableRect(stabilizerAt(handle), edges)) {
    return 0;
  }
  env->SetIntArrayRegion(rect, 0, kEdgeCount, edges);
  return 1;
}

VOPA_NATIVE(void, ImageSequenceStabilizer_setStableImageSize)
(JNIEnv*, jclass, jlong handle, jint width, jint height) {
  if (!handle) return;
  vopa_vision_image_sequence_stabilization_setStableImageSize(stabilizerAt(handle), width, height);
}

VOPA_NATIVE(void, ImageSequenceStabilizer_setTransformationCalculationType)
(JNIEnv*, jclass, jlong handle, jint type) {
  if (!handle) return;
  vopa_vision_image_sequence_stabilization_setTransformationCalculationType(stabilizerAt(handle),
                                                                            type);
}

VOPA_NATIVE(void, ImageSequenceStabilizer_setSmoothingType)
(JNIEnv*, jclass, jlong handle, jint type) {
  if (handle) vopa_vision_image_sequence_stabilization_setSmoothingType(stabilizerAt(handle), type);
}

VOPA_NATIVE(void, ImageSequenceStabilizer_useFixedAspect)
(JNIEnv*, jclass, jlong handle, jboolean on) {
  if (!handle) return;
  // A jboolean is a whole byte, so any value but 0 counts as true.
  vopa_vision_image_sequence_stabilization_useFixedAspect(stabilizerAt(handle), on != JNI_FALSE);
}

VOPA_NATIVE(void, ImageSequenceStabilizer_useSalientRegion)
(JNIEnv*, jclass, jlong handle, jboolean on) {
  if (!handle) return;
  vopa_vision_image_sequence_stabilization_useSalientRegion(stabilizerAt(handle), on != JNI_FALSE);
}

VOPA_NATIVE(jlong, Image_init)
(JNIEnv* env, jclass, jbyteArray data, jint width, jint height, jint format) {
  return initImage(__func__, env, data, width, height, format);
}

VOPA_NATIVE(jlong, Image_initInt)
(JNIEnv* env, jclass, jintArray data, jint width, jint height, jint format) {
  return initImage(__func__, env, data, width, height, format);
}

// The array argument goes unused but has to stay, because the parameters must match the Java
// declaration; the JavaImage alone serves to release the pixels.
VOPA_NATIVE(void, Image_release)(JNIEnv* env, jclass, jlong image, jbyteArray) {
  releaseImage(env, image);
}

VOPA_NATIVE(void, Image_releaseInt)(JNIEnv* env, jclass, jlong image, jintArray) {
  releaseImage(env, image);
}

VOPA_NATIVE(jint, Image_bufferSize)(JNIEnv*, jclass, jint width, jint height, jint format) {
  return static_cast<jint>(javaImageBufferSize(format, width, height));
}

VOPA_NATIVE(jbyteArray, Image_convertToFormat)
(JNIEnv* env, jclass, jint format, jlong image, jbyteArray data) {
  // Hands back the caller's own array, not a copy, when there is nothing to convert. Null
  // therefore means a failed conversion, unless `data` was null itself.
  if (!image || recordAt(image)->format == static_cast<uint32_t>(format)) return data;
  // Taken outside the lambda, in which __func__ would be the name of the lambda's call operator.
  const char* function = __func__;
  return guarded(function, [&] { return convertImage(function, env, *imageAt(image), format); });
}

VOPA_NATIVE(jbyteArray, Image_getData)(JNIEnv* env, jclass, jlong image) {
  return image ? imageAt(image)->getData(env) : nullptr;
}

VOPA_NATIVE(jstring, Image_getDescription)(JNIEnv* env, jclass, jlong image) {
  return image ? imageAt(image)->description(env) : nullptr;
}

VOPA_NATIVE(void, Image_setDescription)(JNIEnv* env, jclass, jstring text, jlong image) {
  if (image) guarded(__func__, [&] { imageAt(image)->setDescription(env, text); });
}

VOPA_NATIVE(jint, Image_getWidth)(JNIEnv*, jclass, jlong image) {
  return image ? recordAt(image)->width : -1;
}

VOPA_NATIVE(jint, Image_getHeight)(JNIEnv*, jclass, jlong image) {
  return image ? recordAt(image)->height : -1;
}

// -1 stands for a missing image because 0 is a valid format code, that of RGBA32.
VOPA_NATIVE(jint, Image_getFormat)(JNIEnv*, jclass, jlong image) {
  return image ? static_cast<jint>(recordAt(image)->format) : -1;
}

VOPA_NATIVE(void, Utils_setProcessingMode)(JNIEnv*, jclass, jlong mode) {
  // Only the sign counts: 1 and 5 both choose one thread per CPU, 0 and -1 both pass 0.
  guarded(__func__, [&] { applyProcessingMode(mode > 0 ? ThreadPool::kOnePerCpu : 0); });
}
