/*
 * Keeps the pixels of a Java array within reach of a plain pointer, mRecord.data, by holding a
 * global reference together with the array's JNI elements. moveInto() acquires both and
 * releasePixels() gives them back. getData() and assign() fill a new array first and then move
 * into it, so the old pixels remain valid as the source of the copy.
 */
#include "jni/JavaImage.h"

#include <cstring>

#include "base/core/Logger.h"
#include "base/math/saturate.h"

namespace vopa {
namespace {

/// Passes on the result of a JNI call that allocates. If it is null, the failure is logged and the
/// OutOfMemoryError dropped, because the native methods report by their results alone.
template <class Pointer>
Pointer allocated(JNIEnv* env, Pointer result) {
  if (!result) {
    // Most JNI calls are not allowed while an exception is pending.
    env->ExceptionClear();
    VOPA_LOG_ERROR("The virtual machine is out of memory\n");
  }
  return result;
}

void writeArray(JNIEnv* env, jbyteArray array, const uint8_t* bytes, uint32_t count) {
  env->SetByteArrayRegion(array, 0, static_cast<jsize>(count),
                          reinterpret_cast<const jbyte*>(bytes));
}

jbyteArray newArray(JNIEnv* env, const uint8_t* bytes, uint32_t count) {
  jbyteArray array = allocated(env, env->NewByteArray(static_cast<jsize>(count)));
  if (array) writeArray(env, array, bytes, count);
  return array;
}

}  // namespace

std::unique_ptr<JavaImage> JavaImage::over(JNIEnv* env, jbyteArray array, const JniImage& shape) {
  auto image = std::make_unique<JavaImage>(shape);
  // If moveInto() fails, the image holds no reference yet, so it can be destroyed without
  // releasePixels().
  return array && image->moveInto(env, array, Element::kByte) ? std::move(image) : nullptr;
}

std::unique_ptr<JavaImage> JavaImage::over(JNIEnv* env, jintArray array, const JniImage& shape) {
  auto image = std::make_unique<JavaImage>(shape);
  return array && image->moveInto(env, array, Element::kInt) ? std::move(image) : nullptr;
}

bool JavaImage::moveInto(JNIEnv* env, jarray array, Element element) {
  // A local reference would end with the native call, but the image outlives it.
  auto* reference = static_cast<jarray>(allocated(env, env->NewGlobalRef(array)));
  if (!reference) return false;

  jboolean isCopy = JNI_FALSE;
  void* elements = nullptr;
  int64_t size = env->GetArrayLength(array);
  if (element == Element::kByte) {
    elements = env->GetByteArrayElements(static_cast<jbyteArray>(array), &isCopy);
  } else {
    elements = env->GetIntArrayElements(static_cast<jintArray>(array), &isCopy);
    // Counted in 64 bits, because the bytes of a long int[] can exceed 32: 2^30 elements make 2^32
    // bytes, which mRecord.size then holds as 2^32 - 1.
    size *= int64_t{sizeof(jint)};
  }
  if (!allocated(env, elements)) {
    env->DeleteGlobalRef(reference);
    return false;
  }

  // The old pixels go only after both acquisitions have succeeded, so a failure above leaves the
  // image unchanged.
  releasePixels(env);
  mArray = reference;
  mElement = element;
  mIsCopy = isCopy != JNI_FALSE;
  mRecord.data = static_cast<uint8_t*>(elements);
  mRecord.size = saturateCast<uint32_t>(size);
  return true;
}

// JNI_ABORT frees a copy without writing it back, so assign() has to update the array itself. A
// second call does nothing more, since mArray is null by then.
void JavaImage::releasePixels(JNIEnv* env) {
  if (mArray) {
    if (mElement == Element::kByte) {
      env->ReleaseByteArrayElements(static_cast<jbyteArray>(mArray),
                                    reinterpret_cast<jbyte*>(mRecord.data), JNI_ABORT);
    } else {
      env->ReleaseIntArrayElements(static_cast<jintArray>(mArray),
                                   reinterpret_cast<jint*>(mRecord.data), JNI_ABORT);
    }
    env->DeleteGlobalRef(std::exchange(mArray, nullptr));
  }
  mStable.reset();
  mRecord.data = nullptr;
}

void JavaImage::setDescription(JNIEnv* env, jstring text) {
  if (!text) return;
  // The buffer is measured in bytes of modified UTF-8, but the region below in UTF-16 units: "é"
  // is 2 bytes and 1 unit.
  std::string bytes(env->GetStringUTFLength(text), '\0');
  env->GetStringUTFRegion(text, 0, env->GetStringLength(text), bytes.data());
  mDescription = std::move(bytes);
  // Taken after the move, because a short string may keep its characters inside the string object.
  mRecord.description = mDescription.data();
}

jstring JavaImage::description(JNIEnv* env) const {
  return mRecord.description ? allocated(env, env->NewStringUTF(mRecord.description)) : nullptr;
}

jbyteArray JavaImage::getData(JNIEnv* env) {
  const uint32_t count = javaImageBufferSize(mRecord.format, mRecord.width, mRecord.height);
  if (count == 0 || count > mRecord.size) {
    VOPA_LOG_ERROR("The image has too few bytes for its format\n");
    return nullptr;
  }
  jbyteArray array = newArray(env, mRecord.data, count);
  // An image over a Java array keeps its own array and gives out a copy; only a stable one changes
  // owner.
  if (!array || !mStable) return array;
  return moveInto(env, array, Element::kByte) ? array : nullptr;
}

jbyteArray JavaImage::assign(JNIEnv* env, const uint8_t* pixels, uint32_t code) {
  const uint32_t count = javaImageBufferSize(code, mRecord.width, mRecord.height);
  jbyteArray array = nullptr;
  if (mArray && mElement == Element::kByte && count <= mRecord.size) {
    // The record deliberately keeps its size, which is that of the array that Java still holds.
    array = static_cast<jbyteArray>(allocated(env, env->NewLocalRef(mArray)));
    if (!array) return nullptr;
    // `pixels` may overlap this buffer, which memcpy would not allow.
    std::memmove(mRecord.data, pixels, count);
    // When the elements are a copy, Java would not see the new pixels without this.
    if (mIsCopy) writeArray(env, array, mRecord.data, count);
  } else {
    array = newArray(env, pixels, count);
    if (!array || !moveInto(env, array, Element::kByte)) return nullptr;
  }
  // Changed only on success, so that the format keeps describing the pixels held.
  mRecord.format = code;
  return array;
}

}  // namespace vopa
