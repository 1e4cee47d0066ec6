#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "stabilizer/JniImage.h"

namespace vopa {

/// What a Java image handle stands for: a record for the C interface, and the owner of its pixels.
/// That is a byte[] or an int[] whose elements it holds, or, for a stable image that was not read
/// yet, the library. Knowing which, it never depends on Java to hand the right array back.
///
/// When the virtual machine has no memory for a call, the call logs that, gives null, changes
/// nothing and leaves no Java exception pending.
class JavaImage {
 public:
  /// With the width, height and format of `shape`. Null for a null array.
  static std::unique_ptr<JavaImage> over(JNIEnv* env, jbyteArray array, const JniImage& shape);
  static std::unique_ptr<JavaImage> over(JNIEnv* env, jintArray array, const JniImage& shape);

  explicit JavaImage(const JniImage& record) : mRecord(record) {}
  explicit JavaImage(JniImagePtr stable) : mRecord(*stable), mStable(std::move(stable)) {}
  JavaImage(const JavaImage&) = delete;
  JavaImage& operator=(const JavaImage&) = delete;

  /// Lets go of the pixels, without writing them back. It must precede the destructor, which has no
  /// JNIEnv to do so.
  void releasePixels(JNIEnv* env);

  const JniImage& record() const { return mRecord; }

  void setDescription(JNIEnv* env, jstring text);
  jstring description(JNIEnv* env) const;

  /// The pixels in a new array; null when there are too few for the format. A stable image frees
  /// its own and moves into that array.
  jbyteArray getData(JNIEnv* env);

  /// Takes `pixels`, which have the record's width and height and may lie in its buffer, under the
  /// format `code`. Returns the array that holds them: its own byte[] if that is long enough,
  /// otherwise a new one.
  jbyteArray assign(JNIEnv* env, const uint8_t* pixels, uint32_t code);

 private:
  enum class Element { kByte, kInt };

  /// Makes `array` the owner of the pixels, in place of the one so far.
  bool moveInto(JNIEnv* env, jarray array, Element element);

  JniImage mRecord;
  std::string mDescription;

  JniImagePtr mStable;
  /// A global reference; null while the library owns the pixels.
  jarray mArray = nullptr;
  Element mElement = Element::kByte;
  /// Whether the elements are a copy, so that writing to them does not reach the array.
  bool mIsCopy = false;
};

}  // namespace vopa
