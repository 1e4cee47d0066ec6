#pragma once

#include <cstring>
#include <memory>

#include "support/Random.h"
#include "vision/localization/KDTreeLocalizingMap.h"

/// Frames whose keypoints match exactly when they have the same label, so that a test decides what
/// matches what. A keypoint's label is its `score`.

namespace vopa::test {

inline constexpr const char* kTreeTypes[] = {"PlainKDForest", "PointerlessKDForest",
                                             "PackedKDForest", "ClusteringForest", "Linear"};

/// Sixteen random bytes for each label, or as many floats. It cannot describe a negative label.
class LabelDescriptor : public Descriptor {
 public:
  explicit LabelDescriptor(ElementType elements = ElementType::kByte,
                           uint32_t kind = kEuclideanKind)
      : mElements(elements), mKind(kind) {}

  bool isComposite() const override { return false; }
  uint32_t byteSize() const override { return kLength * sizeof(float); }
  uint32_t length() const override { return kLength; }
  uint32_t kind() const override { return mKind; }
  ElementType elementType() const override { return mElements; }
  uint32_t earlyAcceptDistance() const override { return 1; }
  uint32_t maxMatchDistance() const override { return 100; }
  bool passesRatioTest(uint32_t, uint32_t) const override { return true; }
  void description(std::string&) const override {}

  DistanceFunction distanceFunction() const override {
    return [](DescriptorRef a, DescriptorRef b) {
      uint32_t sum = 0;
      for (uint32_t i = 0; i < kLength; ++i) sum += ((*a)[i] - (*b)[i]) * ((*a)[i] - (*b)[i]);
      return sum;
    };
  }

  void compute(DescriptorBuffer* buffer, Keypoint& keypoint) const override {
    ++keypoint.layer;  // Counts the calls.
    if (keypoint.score < 0) keypoint.kind = Keypoint::kUndescribed;
    const std::vector<uint8_t> bytes = Random(keypoint.score).bytes(kLength);
    const std::vector<float> floats(bytes.begin(), bytes.end());
    if (mElements == ElementType::kFloat) {
      std::memcpy(buffer->bytes, floats.data(), byteSize());
    } else {
      std::memcpy(buffer->bytes, bytes.data(), kLength);
    }
  }

 private:
  static constexpr uint32_t kLength = 16;

  ElementType mElements;
  uint32_t mKind;
};

class IdleDetector : public FeatureDetector {
 public:
  int32_t detect(Frame*, uint32_t) override { return 0; }
  std::string description() const override { return {}; }
};

inline RefPtr<KDTreeLocalizingMap> labelMap(const char* treeType = "Linear", uint32_t filters = 0,
                                            int32_t minMatches = 0) {
  auto map = makeRef<KDTreeLocalizingMap>(treeType, filters, minMatches, 10, 100);
  map->setDescriptor(std::make_unique<LabelDescriptor>());
  map->setDetector(std::make_unique<IdleDetector>());
  return map;
}

/// Adds the labels from `first` on, each at a place of its own moved by `shift`.
inline void addLabels(Frame& frame, int first, int count, Point shift = {}) {
  for (int label = first; label < first + count; ++label) {
    Random random(label);
    Keypoint keypoint({random.integer(100, 540) + shift.x, random.integer(100, 380) + shift.y}, 0);
    keypoint.score = static_cast<int16_t>(label);
    keypoint.kind = static_cast<int8_t>(label & 1);
    frame.keypoints.push_back(keypoint);
  }
}

/// Of 640 x 480 pixels, so 64 pixels are 0.1 at depth 1.
inline FramePtr labelled(int first, int count, Point shift = {}) {
  FramePtr frame = makeRef<Frame>();
  frame->setImage(blankImage(640, 480, media::FORMAT_GRAY8));
  addLabels(*frame, first, count, shift);
  return frame;
}

/// The live matches of each stored frame.
inline std::vector<int> liveByFrame(const LocalizingMap& map) {
  std::vector<int> counts(map.frameCount());
  for (const KeypointMatch& match : map.matches()) counts.at(match.storedId) += isLive(match);
  return counts;
}

}  // namespace vopa::test
