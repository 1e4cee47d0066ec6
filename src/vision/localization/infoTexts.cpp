/*
 * Reads and rewrites info texts by parsing them into key and value pairs, working on the pairs and
 * serialising the result as a generic URI. The helpers above the public functions do the parsing
 * and pair handling, and no state is kept between calls.
 */
#include "vision/localization/infoTexts.h"

#include <algorithm>

#include "base/content/ContentInfo.h"
#include "base/core/Time.h"

namespace vopa {
namespace {

ContentInfo parsed(const char* info) {
  ContentInfo content;
  content.parse(info);
  return content;
}

bool hasKey(const ContentInfo& content, std::string_view key) {
  return std::any_of(content.pairs.begin(), content.pairs.end(),
                     [key](const ContentInfo::Pair& pair) { return pair.key == key; });
}

void setValue(ContentInfo& content, std::string_view key, std::string_view value) {
  // A new pair starts with an empty value and is filled by the loop below, which also overwrites
  // duplicates of the key.
  if (!hasKey(content, key)) content.pairs.push_back({std::string(key), {}});
  for (ContentInfo::Pair& pair : content.pairs) {
    if (pair.key == key) pair.value = value;
  }
}

}  // namespace

std::string captureInfo() {
  Stopwatch now;
  return std::string("Capture ") + now.dateTime() + " " + std::to_string(now.startMs());
}

std::optional<std::string> objectDescription(const char* info) {
  const ContentInfo content = parsed(info);
  if (content.valueOf("name").empty()) return std::nullopt;

  ContentInfo description;
  description.pairs.push_back({"scheme", "objectInfo"});
  // A missing type or object is still written, with an empty value, so texts that agree in these
  // three give equal strings whatever else they hold.
  for (const char* key : {"name", "type", "object"}) {
    description.pairs.push_back({key, content.valueOf(key)});
  }
  return description.serialise(ContentType::kGenericUri);
}

std::string objectKeyOf(const std::string& info) {
  return objectDescription(info.c_str()).value_or(info);
}

std::string infoValue(const std::string& info, std::string_view key) {
  return parsed(info.c_str()).valueOf(key);
}

std::optional<std::string> withInfoValue(const std::string& info, std::string_view key,
                                         std::string_view value) {
  ContentInfo content = parsed(info.c_str());
  // Asks for the pair itself, since valueOf() cannot tell a missing key from an empty value.
  if (!hasKey(content, "scheme")) return std::nullopt;
  setValue(content, key, value);

  // The scheme is written unencoded, so one such as "tel" would make it a text of another kind.
  std::string edited = content.serialise(ContentType::kGenericUri);
  const ContentInfo readBack = parsed(edited.c_str());
  if (!hasKey(readBack, "scheme") || readBack.valueOf(key) != value) return std::nullopt;
  return edited;
}

}  // namespace vopa
