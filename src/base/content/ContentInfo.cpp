/*
 * Turns content strings into key-value pairs and back. Parsing picks a form by prefix or
 * separator, then passes one view by reference through small functions that cut pieces off its
 * front; bytes are copied when a pair is built, so no pair refers to the caller's text. Composing
 * looks pairs up by key, from the front or the back depending on the form, and joins them. The
 * position and wireless tables serve both directions, so a changed key or order affects reading
 * and writing alike.
 */
#include "base/content/ContentInfo.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vopa {
namespace {

using std::string_view;
using Pair = ContentInfo::Pair;
using Pairs = std::vector<Pair>;

constexpr size_t kNowhere = string_view::npos;

// The percent sign has to stay in this set, or percentDecode would take a literal one for an
// escape.
constexpr string_view contentReservedChars = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`";
constexpr string_view kHexDigits = "0123456789abcdef";

/// Readers look the second one up under this spelling.
constexpr std::array<string_view, 3> kPositionKeys = {"latitude", "longtitude", "altitude"};

struct WirelessField {
  char letter;
  string_view key;
  bool writtenWhenEmpty;
};

// The order here is the order of writing; parseWireless accepts the fields in any order.
constexpr std::array<WirelessField, 4> kWirelessFields = {{
    {'T', "security", true},
    {'S', "ssid", true},
    {'P', "password", false},
    {'H', "hidden", false},
}};

// Parsing

bool contains(string_view text, string_view part) { return text.find(part) != kNowhere; }

bool takePrefix(string_view& text, string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

/// Removes and returns the first `length` bytes of `text`, or all of a shorter one.
string_view takeFirst(string_view& text, size_t length) {
  const string_view head = text.substr(0, length);
  // Uses the clamped size of the head, since remove_prefix must not go past the end of the view.
  text.remove_prefix(head.size());
  return head;
}

/// Removes and returns what precedes `separator`, which is removed too; without one, everything.
string_view takeField(string_view& text, string_view separator) {
  // Without a separator, find returns npos, so takeFirst takes everything and the removal below
  // finds nothing to remove.
  const string_view field = takeFirst(text, text.find(separator));
  takePrefix(text, separator);
  return field;
}

Pair pairOf(string_view key, string_view value) { return {std::string(key), std::string(value)}; }

Pair decodedPair(string_view key, string_view value) {
  return {ContentInfo::percentDecode(key), ContentInfo::percentDecode(value)};
}

Pairs parseShortMessage(string_view text) {
  // "?body=" wins over a colon, so "12?body=a:b" gives the number "12" and the body "a:b". With
  // neither, the body is empty.
  const string_view number = takeField(text, contains(text, "?body=") ? "?body=" : ":");
  return {pairOf("sms", number), pairOf("body", text)};
}

Pairs parsePosition(string_view text) {
  Pairs pairs;
  // Yields three pairs whatever the input: "1,2" leaves the altitude empty, and anything after a
  // third comma is dropped.
  for (const string_view key : kPositionKeys) pairs.push_back(pairOf(key, takeField(text, ",")));
  return pairs;
}

Pairs parseWireless(string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    string_view field = takeField(text, ";");
    // The letter, and whatever stands for its colon.
    const string_view label = takeFirst(field, 2);
    // Unknown letters and empty fields match nothing and are skipped; a repeated letter adds
    // another pair.
    for (const WirelessField& known : kWirelessFields) {
      if (label.starts_with(known.letter)) pairs.push_back(pairOf(known.key, field));
    }
  }
  return pairs;
}

/// The query items and the fragment. An item without '=' runs into the key of the next.
void parseQuery(string_view query, Pairs& pairs) {
  // The very first byte is deliberately never a delimiter: stored strings were read that way.
  for (size_t end = query.find_first_of("=#", 1); end != kNowhere;
       end = query.find_first_of("=#")) {
    // In "a=1&b#f" the first round stores a=1. The second stops at '#' with the key "b", which is
    // dropped, and stores the fragment "f".
    const string_view key = takeFirst(query, end);
    if (takePrefix(query, "#")) {
      pairs.push_back(decodedPair("fragment", query));
      return;
    }
    takePrefix(query, "=");
    // The value may itself contain '='. A '#' that ends it stays in the query, so the next round
    // finds it at position 0.
    pairs.push_back(decodedPair(key, takeFirst(query, query.find_first_of("&#"))));
    takePrefix(query, "&");
  }
}

Pairs parseGenericUri(string_view scheme, string_view rest) {
  Pairs pairs = {pairOf("scheme", scheme)};
  // Without a '?' there is no path pair, and the whole rest is read as query items.
  if (contains(rest, "?")) pairs.push_back(decodedPair("path", takeField(rest, "?")));
  parseQuery(rest, pairs);
  return pairs;
}

Pairs parseContent(string_view text) {
  if (takePrefix(text, "tel:")) return {pairOf("phone", text)};
  if (takePrefix(text, "sms:") || takePrefix(text, "smsto:")) return parseShortMessage(text);
  if (takePrefix(text, "geo:")) return parsePosition(text);
  if (takePrefix(text, "mailto:")) return {pairOf("address", text)};
  if (takePrefix(text, "WIFI:")) return parseWireless(text);
  if (const size_t end = text.find("://"); end != kNowhere) {
    return {pairOf("protocol", text.substr(0, end)), pairOf("link", text)};
  }
  if (!contains(text, ":")) return {};
  const string_view key = takeField(text, ":");
  // The key is already cut off, so only an '=' after the first colon makes a generic URI.
  return contains(text, "=") ? parseGenericUri(key, text) : Pairs{pairOf(key, text)};
}

// Composing

template <class Iterator>
const Pair* findKey(Iterator first, Iterator last, string_view key) {
  const auto found = std::find_if(first, last, [&](const Pair& pair) { return pair.key == key; });
  return found == last ? nullptr : &*found;
}

const Pair* firstWithKey(const Pairs& pairs, string_view key) {
  return findKey(pairs.begin(), pairs.end(), key);
}

std::string lastValue(const Pairs& pairs, string_view key) {
  // Reverse iterators make the first match the last pair with that key.
  const Pair* pair = findKey(pairs.rbegin(), pairs.rend(), key);
  return pair ? pair->value : "";
}

std::string leadingValue(const Pairs& pairs) { return pairs.empty() ? "" : pairs.front().value; }

std::string composePosition(const Pairs& pairs) {
  std::string text = "geo:";
  for (const string_view key : kPositionKeys) text.append(lastValue(pairs, key)).push_back(',');
  text.pop_back();
  return text;
}

std::string composeWireless(const Pairs& pairs) {
  std::string text = "WIFI:";
  for (const WirelessField& field : kWirelessFields) {
    const std::string value = lastValue(pairs, field.key);
    if (field.writtenWhenEmpty || !value.empty()) text.append({field.letter, ':'}).append(value);
    // Written even for a field left out: security "WPA" and ssid "home" alone give
    // "WIFI:T:WPA;S:home;;;". The parser skips the empty fields.
    text.push_back(';');
  }
  return text;
}

std::string composeGenericUri(const Pairs& pairs) {
  const Pair* scheme = firstWithKey(pairs, "scheme");
  if (!scheme) return pairs.empty() ? "" : pairs.front().key + ":" + pairs.front().value;
  const Pair* path = firstWithKey(pairs, "path");
  const Pair* fragment = firstWithKey(pairs, "fragment");

  std::string text = scheme->value + ":";
  if (path) text += ContentInfo::percentEncode(path->value);
  char separator = '?';
  for (const Pair& pair : pairs) {
    // Compares addresses, not keys, so a second "path" or "fragment" pair is still written as a
    // query item.
    if (&pair == scheme || &pair == path || &pair == fragment) continue;
    text += std::exchange(separator, '&');
    text += ContentInfo::percentEncode(pair.key) + "=" + ContentInfo::percentEncode(pair.value);
  }
  if (fragment) text += "#" + ContentInfo::percentEncode(fragment->value);
  return text;
}

}  // namespace

// The new pairs are complete before the old ones are replaced, so the text may point into this
// object's own pairs.
void ContentInfo::parse(const char* text) { pairs = parseContent(text ? text : ""); }

std::string ContentInfo::valueOf(string_view key) const {
  const Pair* pair = firstWithKey(pairs, key);
  return pair ? pair->value : "";
}

std::string ContentInfo::serialise(ContentType type) const {
  switch (type) {
    case ContentType::kError:
      return "ERROR!";
    case ContentType::kPhone:
      return "tel:" + leadingValue(pairs);
    case ContentType::kShortMessage:
      return "sms:" + lastValue(pairs, "sms") + "?body=" + lastValue(pairs, "body");
    case ContentType::kLink:
      return valueOf("link");
    case ContentType::kPosition:
      return composePosition(pairs);
    case ContentType::kWireless:
      return composeWireless(pairs);
    case ContentType::kEmail:
      return "mailto:" + leadingValue(pairs);
    case ContentType::kGenericUri:
      return composeGenericUri(pairs);
  }
  return "";
}

std::string ContentInfo::percentEncode(string_view text) {
  std::string encoded;
  for (const char byte : text) {
    if (contentReservedChars.find(byte) == kNowhere) {
      encoded.push_back(byte);
    } else {
      // Reserved characters are all ASCII, so the byte is never negative here and both indices
      // stay below 16: '/' is 47, giving 2 and 15, hence "%2f". Bytes outside ASCII pass through
      // unchanged.
      encoded.append({'%', kHexDigits[byte / 16], kHexDigits[byte % 16]});
    }
  }
  return encoded;
}

std::string ContentInfo::percentDecode(string_view text) {
  std::string decoded(takeField(text, "%"));
  // Each round starts just behind a '%'. For "a%2fb", "a" is already stored, "2f" gives 2 * 16 +
  // 15 = 47, which is '/', and then "b" is appended.
  while (text.size() >= 2) {
    const string_view digits = takeFirst(text, 2);
    const size_t high = kHexDigits.find(digits[0]);
    const size_t low = kHexDigits.find(digits[1]);
    if (high == kNowhere || low == kNowhere) break;
    decoded.push_back(static_cast<char>(high * 16 + low));
    decoded.append(takeField(text, "%"));
  }
  return decoded;
}

}  // namespace vopa
