// Parses any text, composes every kind of content string from its pairs and parses those again.

#include <string>

#include "Fuzzer.h"
#include "base/content/ContentInfo.h"

using vopa::ContentInfo;
using vopa::ContentType;

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(data, data + size);
  VOPA_FUZZ_CHECK(ContentInfo::percentDecode(ContentInfo::percentEncode(text)) == text);
  VOPA_FUZZ_CHECK(ContentInfo::percentDecode(text).size() <= text.size());

  ContentInfo info;
  info.parse(text.c_str());
  ContentInfo reparsed;
  for (int type = -2; type <= 7; ++type) {
    reparsed.parse(info.serialise(static_cast<ContentType>(type)).c_str());
  }

  // The frame database relies on any name surviving the round trip.
  const ContentInfo object{{{"scheme", "objectInfo"}, {"path", ""}, {"name", text.c_str()}}};
  reparsed.parse(object.serialise(ContentType::kGenericUri).c_str());
  VOPA_FUZZ_CHECK(reparsed.pairs == object.pairs);
  return 0;
}
