#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A frame's info text is a content string (see ContentInfo) that says what the frame shows, such
/// as "objectInfo:front.png?name=cup&type=mug". Frames whose texts have one key show one object.

namespace vopa {

/// The text of a frame that came without one: "Capture 03.03.2021 04:05:06 1614744306000", the
/// local time and the milliseconds since the epoch. Frames of one millisecond get the same.
std::string captureInfo();

/// Only what identifies the object, in one fixed form: "objectInfo:?name=cup&type=mug&object=".
/// Nothing for null and for a text whose "name" is missing or empty.
std::optional<std::string> objectDescription(const char* info);

/// The objectDescription() where there is one, else the whole text.
std::string objectKeyOf(const std::string& info);

/// The value of the first pair with that key; empty when there is none.
std::string infoValue(const std::string& info, std::string_view key);

/// `info` with `value` in every pair with that key, or in a new last pair. Nothing for a text that
/// is no generic URI or would stop being one, since writing it back would lose its content.
std::optional<std::string> withInfoValue(const std::string& info, std::string_view key,
                                         std::string_view value);

}  // namespace vopa
