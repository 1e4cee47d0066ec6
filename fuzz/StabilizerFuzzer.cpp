// Reads its input as calls to the C interface, in any order and with any arguments, and holds each
// answer against what the header promises.

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "Fuzzer.h"
#include "stabilizer/JniImage.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"
#include "support/Stabilizer.h"

namespace {

/// What the library finds in a block of pixels that it has not written yet.
uint8_t gUnwritten = 0;

}  // namespace

extern "C" int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  *block = memalign(alignment, size);
  if (!*block) return ENOMEM;
  std::memset(*block, gUnwritten, size);
  return 0;
}

namespace vopa::test {
namespace {

using Edges = std::array<int32_t, 4>;

constexpr int kCanvasSide = 288;
constexpr int kLargestArea = kCanvasSide * kCanvasSide;
constexpr uint32_t kFormatCount = 16;

/// The input as a series of choices. Past its end every choice is the first.
class Choices {
 public:
  explicit Choices(std::span<const uint8_t> bytes) : mBytes(bytes) {}

  bool empty() const { return mBytes.empty(); }

  uint8_t byte() {
    if (empty()) return 0;
    return std::exchange(mBytes, mBytes.subspan(1)).front();
  }

  template <class T, size_t N>
  T oneOf(const T (&values)[N]) {
    return values[byte() % N];
  }

  /// Mostly below `count`, and now and then far outside.
  uint32_t code(uint32_t count) {
    const uint32_t value = byte();
    return value < 250 ? value % count : value * 0x01010101u;
  }

  /// Mostly small. Some are enough for the grids, and some are very long, at the other's expense.
  Size size() {
    const int width = side(), height = side();
    return {width, std::min(height, kLargestArea / width)};
  }

 private:
  int side() {
    constexpr int kLarge[] = {159, 160, 161, 192, 193,  200,  208,  224,
                              256, 288, 641, 700, 1025, 2050, 9000, 32767};
    const int value = byte();
    return value < 240 ? value % 120 + 1 : kLarge[value - 240];
  }

  std::span<const uint8_t> mBytes;
};

/// How to make a frame. Any other content than the views is noise or flat, by its parity.
struct Shot {
  Size size;
  uint32_t format = VOPA_FORMAT_GRAY8;
  uint8_t content = 0;
  int8_t dx = 0;
  int8_t dy = 0;
};

constexpr View kViews[] = {{},
                           {.dx = 0.5f, .roll = 0.01f},
                           {.roll = -0.03f},
                           {.roll = 0.08f},
                           {.roll = -0.4f},
                           {.roll = 1.6f},
                           {.zoom = 1.06f}};

/// Windows of these repeat at the edges, so that frames of any size and shift can be cut from them.
const std::vector<uint8_t>& canvas(size_t view) {
  static const auto kCanvases = [] {
    const Scene scene(kCanvasSide, kCanvasSide, 1);
    std::vector<std::vector<uint8_t>> canvases;
    for (const View& each : kViews) canvases.push_back(scene.rgba(each));
    return canvases;
  }();
  return kCanvases[view];
}

std::vector<uint8_t> rgbaWindow(const Shot& shot, size_t view) {
  const auto origin = [](int side, int shift) {
    return ((kCanvasSide - side) / 2 - shift) % kCanvasSide + kCanvasSide;
  };
  const int width = shot.size.width, height = shot.size.height;
  std::vector<uint8_t> pixels(size_t{4} * width * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row =
        &canvas(view)[(origin(height, shot.dy) + y) % kCanvasSide * kCanvasSide * 4];
    for (int x = 0; x < width;) {
      const int column = (origin(width, shot.dx) + x) % kCanvasSide;
      const int run = std::min(width - x, kCanvasSide - column);
      std::memcpy(&pixels[(y * width + x) * 4], row + column * 4, run * 4);
      x += run;
    }
  }
  return pixels;
}

/// Its buffer has no byte to spare. A format that the scene cannot be converted to gets its gray.
Picture take(const Shot& shot) {
  const auto [width, height] = shot.size;
  const size_t count = javaImageBufferSize(shot.format, width, height);
  Picture picture{width, height, shot.format, std::vector<uint8_t>(count, shot.content)};
  if (shot.content >= 224) {
    if (shot.content % 2 == 0) picture.bytes = Random(shot.content + shot.dx).bytes(count);
    return picture;
  }
  std::vector<uint8_t> rgba = rgbaWindow(shot, shot.content % std::size(kViews));
  const ImagePtr scene = Image::wrap(rgba.data(), width, height, media::FORMAT_RGBA32);
  ImagePtr source = scene->converted(javaFormatToPixelFormat(shot.format));
  if (!source) source = scene->converted(media::FORMAT_GRAY8);
  const std::vector<uint8_t> bytes = bytesOf(*source);
  std::copy_n(bytes.begin(), std::min(count, bytes.size()), picture.bytes.begin());
  return picture;
}

/// So thin that single precision may take its corners for points on a line.
bool isSliver(Size size) { return size.longerSide() > 200 * std::min(size.width, size.height); }

/// Whether no converter and no warp has a reason to refuse such an image.
bool isOrdinary(uint32_t format, Size size) {
  return format < kFormatCount && format != 3 && format != VOPA_FORMAT_GRAY32 &&
         format != VOPA_FORMAT_YUV2 && format != VOPA_FORMAT_YV16 && size.width % 4 == 0 &&
         size.height % 4 == 0 && !isSliver(size);
}

/// Of the gray values that lie at least `margin` pixels inside the picture.
int brightest(const Picture& picture, int margin) {
  const ImagePtr gray = wrapJniImage(picture.record())->converted(media::FORMAT_GRAY8);
  int result = 0;
  for (int y = margin; gray && 2 * margin < picture.width && y < picture.height - margin; ++y) {
    const uint8_t* row = gray->data() + y * picture.width;
    result = std::max<int>(result, *std::max_element(row + margin, row + picture.width - margin));
  }
  return result;
}

/// Whether the white that stands for "outside the frame" shows in `stable`. It may at the very rim,
/// as far as the frame's last pixel is enlarged: a crop keeps a quarter of each side at least.
bool showsFill(const Picture& stable, const Picture& frame) {
  const int rim = 2 + std::max(4 * stable.width / frame.width, 4 * stable.height / frame.height);
  constexpr int kConversionError = 8;
  return brightest(stable, rim) > brightest(frame, 0) + kConversionError;
}

/// Drives one handle and keeps track of what it owes its caller.
class Client {
 public:
  explicit Client(std::span<const uint8_t> input) : mChoices(input) {}

  /// Returns the bytes of all results.
  std::vector<uint8_t> play() {
    mShot = {mChoices.size(), mChoices.code(kFormatCount)};
    setSize(mChoices.size());
    using Call = void (Client::*)();
    constexpr Call kCalls[] = {
        &Client::addFrame,        &Client::addBurst,   &Client::readImage,
        &Client::readRect,        &Client::readAll,    &Client::changeTransformation,
        &Client::changeSmoothing, &Client::changeSize, &Client::changeSwitches,
        &Client::changeCamera,    &Client::clear,      &Client::misuse};
    while (!mChoices.empty() && mBudget > 0) (this->*mChoices.oneOf(kCalls))();
    checkStillUsable();
    return std::move(mResults);
  }

 private:
  void addFrame() {
    mShot.content = mChoices.byte();
    mShot.dx = static_cast<int8_t>(mChoices.byte());
    mShot.dy = static_cast<int8_t>(mChoices.byte());
    add(mShot);
  }

  /// Frames that drift and shake.
  void addBurst() {
    const int count = mChoices.oneOf({2, 3, 5, 9, 20, 300});
    const int drift = mChoices.byte() % 8, shake = mChoices.byte() % 16;
    Random random(count + shake);
    for (int i = 0; i < count && mBudget > 0; ++i) {
      mShot.dx = static_cast<int8_t>(i * drift + random.integer(-shake, shake));
      mShot.dy = static_cast<int8_t>(random.integer(-shake, shake));
      add(mShot);
    }
  }

  void add(const Shot& shot) {
    const Picture frame = take(shot);
    const std::vector<uint8_t> original = frame.bytes;
    constexpr int kSalientWork = 2 * 160 * 160;
    const int work = frame.width * frame.height * (mUsesFeatures ? 8 : 1) + mSalient * kSalientWork;
    call(work, [&] { mStabilizer.add(frame); });
    VOPA_FUZZ_CHECK(frame.bytes == original);

    const bool accepted = !mLog.contains("addImage: ");
    VOPA_FUZZ_CHECK(accepted || mLog.errorCount() > 0);
    if (frame.bytes.empty()) {
      VOPA_FUZZ_CHECK(!accepted);
      return;
    }
    if (!mSequence.frameSize) mSequence.frameSize = shot.size;
    mSequence.spoilt |= shot.size != *mSequence.frameSize;
    VOPA_FUZZ_CHECK(mSequence.spoilt ? !accepted : accepted || !isOrdinary(shot.format, shot.size));
    mSequence.unanswered.emplace_back(shot, accepted);
    if (!accepted) return;
    ++mSequence.frameCount;
    mSequence.finalised = false;
    mSequence.cropSize.reset();
  }

  /// Whether the engine has crops to give. Once it has, they outlast the smoother.
  bool finalise() {
    if (mSequence.frameCount == 0 || mSequence.spoilt) return false;
    return mSequence.finalised |= mHasSmoother;
  }

  void readRect() {
    std::optional<Edges> rect;
    call(0, [&] { rect = mStabilizer.nextRect(); });
    const bool hasCrops = finalise();
    const bool isPastTheEnd = mSequence.nextRect++ >= mSequence.frameCount;
    VOPA_FUZZ_CHECK(rect.has_value() == (hasCrops && !isPastTheEnd));
    VOPA_FUZZ_CHECK(hasCrops || mLog.errorCount() > 0);
    if (!rect) return;

    const auto [left, top, right, bottom] = *rect;
    VOPA_FUZZ_CHECK(0 <= left && left < right && right <= mSequence.frameSize->width);
    VOPA_FUZZ_CHECK(0 <= top && top < bottom && bottom <= mSequence.frameSize->height);
    const Size size{right - left, bottom - top};
    VOPA_FUZZ_CHECK(std::exchange(mSequence.cropSize, size).value_or(size) == size);
    for (int32_t edge : *rect) mResults.push_back(static_cast<uint8_t>(edge));
  }

  /// With the frame that is due or, now and then, with whatever the camera delivers by now.
  void readImage() { readImageOf(mChoices.byte() < 240 ? dueShot() : mShot); }

  Shot dueShot() const {
    return mSequence.unanswered.empty() ? mShot : mSequence.unanswered.front().first;
  }

  void readImageOf(const Shot& shot) {
    const Picture frame = take(shot);
    std::optional<Picture> stable;
    call((frame.width * frame.height + mOutputSize.width * mOutputSize.height) / 2,
         [&] { stable = mStabilizer.nextImage(frame); });
    // Either would come of a crop that is not finite or has collapsed.
    VOPA_FUZZ_CHECK(shot.size != mSequence.frameSize || isSliver(shot.size) ||
                    isSliver(mOutputSize) ||
                    (!mLog.contains("Degenerate stable") && !mLog.contains("Zero area")));

    if (frame.bytes.empty()) {
      VOPA_FUZZ_CHECK(!stable && mLog.errorCount() > 0);
    } else if (!takeAnswer()) {
      VOPA_FUZZ_CHECK(!stable);
    } else if (const bool hasCrops = finalise(); !stable) {
      VOPA_FUZZ_CHECK(mLog.errorCount() > 0);
      VOPA_FUZZ_CHECK(!hasCrops || shot.size != mSequence.frameSize ||
                      !isOrdinary(shot.format, shot.size) || !isOrdinary(shot.format, mOutputSize));
    } else {
      VOPA_FUZZ_CHECK(hasCrops && stable->format == frame.format);
      VOPA_FUZZ_CHECK(Size(stable->width, stable->height) == mOutputSize);
      VOPA_FUZZ_CHECK(stable->bytes.size() ==
                      javaImageBufferSize(frame.format, stable->width, stable->height));
      VOPA_FUZZ_CHECK(shot.size != mSequence.frameSize || !showsFill(*stable, frame));
      mResults.insert(mResults.end(), stable->bytes.begin(), stable->bytes.end());
    }
  }

  /// False where null comes without a message: for a refused frame, and after the last one.
  bool takeAnswer() {
    if (mSequence.unanswered.empty()) return false;
    const bool accepted = mSequence.unanswered.front().second;
    mSequence.unanswered.pop_front();
    return accepted;
  }

  void readAll() {
    while (mSequence.nextRect < mSequence.frameCount) readRect();
    while (!mSequence.unanswered.empty() && mBudget > 0) readImageOf(dueShot());
  }

  void changeTransformation() {
    const uint32_t type = mChoices.code(5);
    call(0, [&] { mStabilizer.setTransformation(type); });
    mUsesFeatures = type == VOPA_TRANSFORMATION_FEATURES_BILINEAR ||
                    type == VOPA_TRANSFORMATION_FEATURES_NEAREST;
  }

  void changeSmoothing() {
    const uint32_t type = mChoices.code(6);
    call(0, [&] { mStabilizer.setSmoothing(type); });
    mHasSmoother = type <= VOPA_SMOOTHING_DEFAULT;
    VOPA_FUZZ_CHECK(mHasSmoother == (mLog.errorCount() == 0));
  }

  void changeSize() { setSize(mChoices.size()); }

  void setSize(Size size) {
    call(0, [&] { mStabilizer.setSize(size.width, size.height); });
    mOutputSize = size;
  }

  void changeSwitches() {
    const uint8_t switches = mChoices.byte();
    mSalient = (switches & 2) != 0;
    call(0, [&] {
      mStabilizer.useFixedAspect((switches & 1) != 0);
      mStabilizer.useSalientRegion(mSalient);
    });
  }

  void changeCamera() {
    if (mChoices.byte() % 2 != 0) mShot.size = mChoices.size();
    mShot.format = mChoices.code(kFormatCount);
  }

  void clear() {
    call(0, [&] { mStabilizer.clear(); });
    mSequence = {};
  }

  /// Calls that must each be refused, and leave no trace.
  void misuse() {
    const int32_t side = mChoices.oneOf<int32_t>({0, -1, 32768, 65540, INT32_MAX, INT32_MIN});
    uint8_t pixels[16] = {};
    const JniImage good{4, 4, pixels, 16, VOPA_FORMAT_GRAY8, nullptr};
    const JniImage bad = mChoices.oneOf<JniImage>(
        {{side, 4, pixels, 4 * static_cast<uint32_t>(side), mShot.format, nullptr},
         {side, side, pixels, 0, mShot.format, nullptr},
         {32767, 32767, pixels, 0, VOPA_FORMAT_RGBA32, nullptr},
         {4, 4, nullptr, 16, VOPA_FORMAT_GRAY8, nullptr},
         {4, 4, pixels, 15, mShot.format, nullptr}});
    StabilizerHandle* handle = mStabilizer.handle();
    const std::pair<StabilizerHandle*, const JniImage*> arguments[] = {
        {handle, &bad}, {handle, nullptr}, {nullptr, &good}};
    call(0, [&] {
      for (const auto& [target, frame] : arguments) {
        vopa_vision_image_sequence_stabilization_addImage(target, frame);
        VOPA_FUZZ_CHECK(!vopa_vision_image_sequence_stabilization_getStableImage(target, frame));
      }
      VOPA_FUZZ_CHECK(!vopa_vision_image_sequence_stabilization_getStableRect(handle, nullptr));
      mStabilizer.setSize(side, 4);
      mStabilizer.setSize(4, side);
    });
    VOPA_FUZZ_CHECK(mLog.errorCount() == 9);
  }

  void checkStillUsable() {
    const auto firstRect = [](Stabilizer& stabilizer) {
      static const std::array kFrames{take({.size = {32, 24}}), take({.size = {32, 24}, .dx = 2})};
      stabilizer.clear();
      stabilizer.setTransformation(VOPA_TRANSFORMATION_PHASE_CORRELATION);
      stabilizer.setSmoothing(VOPA_SMOOTHING_TO_FIRST_FRAME);
      stabilizer.useSalientRegion(false);
      for (const Picture& frame : kFrames) stabilizer.add(frame);
      return stabilizer.nextRect().value();
    };
    static const Edges kExpected = [&] {
      Stabilizer fresh;
      return firstRect(fresh);
    }();
    VOPA_FUZZ_CHECK(kExpected[2] - kExpected[0] < 32 && firstRect(mStabilizer) == kExpected);
  }

  /// Leaves in the log what `body` says, which must not be that it caught an exception.
  template <class Body>
  void call(int pixels, Body body) {
    constexpr int kOverhead = 500;
    mBudget -= kOverhead + pixels;
    mLog.clear();
    body();
    VOPA_FUZZ_CHECK(!mLog.contains("Failed: "));
  }

  struct Sequence {
    std::optional<Size> frameSize;
    std::optional<Size> cropSize;
    /// The frames whose stable image was not asked for yet, and whether each was accepted.
    std::deque<std::pair<Shot, bool>> unanswered;
    uint32_t frameCount = 0;
    uint32_t nextRect = 0;
    bool spoilt = false;
    bool finalised = false;
  };

  Choices mChoices;
  /// Pixels that may still be worked on, which keeps every input short.
  int mBudget = 5 * kLargestArea;
  LogCapture mLog;
  Stabilizer mStabilizer;
  Shot mShot;
  Size mOutputSize;
  bool mHasSmoother = true;
  bool mUsesFeatures = false;
  bool mSalient = false;
  Sequence mSequence;
  std::vector<uint8_t> mResults;
};

}  // namespace
}  // namespace vopa::test

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto playOver = [&](uint8_t unwritten) {
    gUnwritten = unwritten;
    std::srand(1);  // The robust estimators and the Markov smoother draw from rand().
    return vopa::test::Client({data, size}).play();
  };
  // A result that rests on uninitialised memory changes with what lay there before.
  const std::vector<uint8_t> results = playOver(0x00);
  VOPA_FUZZ_CHECK(results.empty() || playOver(0xFF) == results);
  return 0;
}
