/*
 * Checks ContentInfo with tables of texts and key-value pairs: parsing a text into pairs,
 * composing a text from pairs for a given type, and the percent coding that generic URIs use in
 * both directions. The parsing tests go through parsed(), which starts from an object that already
 * holds a pair, so they also show that old pairs are dropped. A further test runs through all
 * short mixtures of delimiters to reach edge cases that the tables leave out.
 */
#include "base/content/ContentInfo.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vopa {

// GoogleTest finds this by the namespace of the pair's type when it prints a failed comparison, so
// it cannot move into the unnamed namespace below.
void PrintTo(const ContentInfo::Pair& pair, std::ostream* out) {
  *out << '(' << pair.key << ", " << pair.value << ')';
}

namespace {

using Pairs = std::vector<ContentInfo::Pair>;

Pairs parsed(const char* text) {
  // The stale pair must be gone even after null or a text without a colon, for which the table
  // expects no pairs at all.
  ContentInfo info{{{"stale", "pair"}}};
  info.parse(text);
  return info.pairs;
}

TEST(ContentInfo, ParsesEachKind) {
  // Prefixes are case-sensitive: "TEL:1" is no phone number but a plain pair. Escapes are decoded
  // in the path, query and fragment of a generic URI, not in its scheme or in the other kinds. A
  // parameter's name runs to the next '=', so "x&a=b" gives the name "x&a", and a trailing "q"
  // without '=' is dropped. In WIFI texts a ';' ends a field even after a backslash, and fields of
  // unknown letters are skipped.
  const std::pair<const char*, Pairs> cases[] = {
      {nullptr, {}},
      {"", {}},
      {"abc", {}},
      {"tel:+1%20://", {{"phone", "+1%20://"}}},
      {"TEL:1", {{"TEL", "1"}}},
      {"xtel:1", {{"xtel", "1"}}},
      {"mailto:a.b?x=1", {{"address", "a.b?x=1"}}},
      {"sms:1:2?body=hi%20x?body=", {{"sms", "1:2"}, {"body", "hi%20x?body="}}},
      {"smsto:123:see you: soon", {{"sms", "123"}, {"body", "see you: soon"}}},
      {"smsto:123", {{"sms", "123"}, {"body", ""}}},
      {"sms:", {{"sms", ""}, {"body", ""}}},
      {"geo:1,2,3,4", {{"latitude", "1"}, {"longtitude", "2"}, {"altitude", "3"}}},
      {"geo:,2", {{"latitude", ""}, {"longtitude", "2"}, {"altitude", ""}}},
      {"WIFI:", {}},
      {"WIFI:T:WPA;;X:1;P:w;H:h", {{"security", "WPA"}, {"password", "w"}, {"hidden", "h"}}},
      {"WIFI:S=n;S:a\\;b;S;S", {{"ssid", "n"}, {"ssid", "a\\"}, {"ssid", ""}, {"ssid", ""}}},
      {"k:a=b://c://", {{"protocol", "k:a=b"}, {"link", "k:a=b://c://"}}},
      {"://x", {{"protocol", ""}, {"link", "://x"}}},
      {"k:", {{"k", ""}}},
      {"a=b:%2fa:", {{"a=b", "%2fa:"}}},
      {"o%20:%2fd%20e?n%61me=x%3d1&type=2#f%21",
       {{"scheme", "o%20"}, {"path", "/d e"}, {"name", "x=1"}, {"type", "2"}, {"fragment", "f!"}}},
      {"k:a=b=c", {{"scheme", "k"}, {"a", "b=c"}}},
      {"s:p?x&a=b&q", {{"scheme", "s"}, {"path", "p"}, {"x&a", "b"}}},
      {"s:a=b&=v&", {{"scheme", "s"}, {"a", "b"}, {"", "v"}}},
      {"s:a=#", {{"scheme", "s"}, {"a", ""}, {"fragment", ""}}},
      {"s:a=b&q#f=#", {{"scheme", "s"}, {"a", "b"}, {"fragment", "f=#"}}},
      {"s:p=?", {{"scheme", "s"}, {"path", "p="}}},
      {"s:a=?#f", {{"scheme", "s"}, {"path", "a="}}},
      {"k:=v", {{"scheme", "k"}}},
      {"a?b:c=d", {{"scheme", "a?b"}, {"c", "d"}}},
      {"a?b:p?c=d", {{"scheme", "a?b"}, {"path", "p"}, {"c", "d"}}},
  };
  for (const auto& [text, pairs] : cases) EXPECT_EQ(parsed(text), pairs) << (text ? text : "null");
}

TEST(ContentInfo, EveryShortTextOfDelimitersParses) {
  std::vector<std::string> texts = {""};
  // The list grows while it is walked, shortest texts first. The loop stops at the first text of 5
  // characters, when all shorter ones have been extended: 8 delimiters give 1 + 8 + 64 + 512 +
  // 4096 + 32768 = 37449 texts.
  for (size_t i = 0; texts[i].size() < 5; ++i) {
    // The view leaves out the literal's closing zero, which a loop over the array itself would
    // append as well.
    for (const char next : std::string_view(":?=&#%;S")) texts.push_back(texts[i] + next);
  }
  for (const std::string& text : texts) {
    // A colon alone decides whether there are any pairs.
    ASSERT_EQ(parsed(text.c_str()).empty(), text.find(':') == std::string::npos) << text;
    // 'S' is the one field letter among the delimiters, so no key but "ssid" can arise. Each value
    // must occur in the text as it stands, since WIFI values are not decoded; an empty value is
    // found anywhere.
    for (const auto& [key, value] : parsed(("WIFI:" + text).c_str())) {
      ASSERT_EQ(key, "ssid") << text;
      ASSERT_NE(text.find(value), std::string::npos) << text;
    }
  }
}

TEST(ContentInfo, ValueOfTakesTheFirstMatch) {
  // "ab" stands in front to show that a key must match as a whole: neither "a" nor "b" may find
  // it.
  const ContentInfo info{{{"ab", "0"}, {"a", "1"}, {"a", "2"}}};
  EXPECT_EQ(info.valueOf("a"), "1");
  EXPECT_EQ(info.valueOf("b"), "");
}

TEST(ContentInfo, ComposesEachKind) {
  using enum ContentType;
  // Which pair wins depends on the type. Phone and email take the value of the first pair,
  // whatever its key; a link takes its first "link"; messages, positions and wireless take the
  // last pair of a key. A generic URI that does not begin with "scheme" is just its first pair,
  // unencoded. Otherwise the scheme stays raw, the rest is encoded, and a second "scheme" becomes
  // a parameter.
  const struct {
    ContentType type;
    Pairs pairs;
    const char* text;
  } cases[] = {
      {kError, {{"a", "b"}}, "ERROR!"},
      {ContentType{7}, {{"a", "b"}}, ""},
      {kPhone, {{"x", "2 3"}, {"phone", "1"}}, "tel:2 3"},
      {kPhone, {}, "tel:"},
      {kEmail, {{"x", "a@b"}}, "mailto:a@b"},
      {kEmail, {}, "mailto:"},
      {kShortMessage, {{"sms", "1"}, {"sms", "2"}}, "sms:2?body="},
      {kShortMessage, {{"body", "a b"}}, "sms:?body=a b"},
      {kLink, {{"protocol", "p"}, {"link", "p://1"}, {"link", "p://2"}}, "p://1"},
      {kLink, {{"protocol", "p"}}, ""},
      {kPosition, {{"latitude", "0"}, {"latitude", "1"}}, "geo:1,,"},
      {kPosition, {{"altitude", "3"}, {"longtitude", "2"}}, "geo:,2,3"},
      {kWireless, {}, "WIFI:T:;S:;;;"},
      {kWireless,
       {{"hidden", "h"}, {"ssid", "x"}, {"ssid", "n"}, {"password", "w"}, {"security", "s"}},
       "WIFI:T:s;S:n;P:w;H:h;"},
      {kGenericUri, {}, ""},
      {kGenericUri, {{"a ", "b "}, {"c", "d"}}, "a :b "},
      {kGenericUri, {{"scheme", "s "}}, "s :"},
      {kGenericUri, {{"fragment", "f!"}, {"path", "p"}, {"scheme", "s"}}, "s:p#f%21"},
      {kGenericUri, {{"scheme", "s"}, {"scheme", "t"}}, "s:?scheme=t"},
      {kGenericUri,
       {{"scheme", "objectInfo"}, {"path", "/a b"}, {"name", "x=1"}, {"a_b", "2"}},
       "objectInfo:%2fa%20b?name=x%3d1&a%5fb=2"},
  };
  for (const auto& [type, pairs, text] : cases) EXPECT_EQ(ContentInfo{pairs}.serialise(type), text);
}

TEST(ContentInfo, EncodesTheReservedBytesAndDecodesThemAgain) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    // 29 byte values are encoded: punctuation in three ranges, which include '%' itself and '_'.
    // Control characters and bytes from 0x7B up stay as they are.
    const bool reserved = (byte >= 0x20 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40) ||
                          (byte >= 0x5B && byte <= 0x60);
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(ContentInfo::percentEncode(text) != text, reserved) << byte;
    all += text;
  }
  // The text begins with a zero byte, so both directions must go by the length and not stop at a
  // terminator.
  EXPECT_EQ(ContentInfo::percentDecode(ContentInfo::percentEncode(all)), all);
}

TEST(ContentInfo, DecodingEndsAtABadEscape) {
  // Everything from the bad escape on is lost, even a good one behind it, as in "%%41". Hex digits
  // must be lower case, as percentEncode() writes them, so "%2F" counts as bad.
  const std::pair<const char*, const char*> cases[] = {{"a%20b%c3", "a b\xC3"},
                                                       {"a%2Fb", "a"},
                                                       {"50%", "50"},
                                                       {"x%4", "x"},
                                                       {"%zz1", ""},
                                                       {"%%41", ""}};
  for (const auto& [text, decoded] : cases) EXPECT_EQ(ContentInfo::percentDecode(text), decoded);
}

}  // namespace
}  // namespace vopa
