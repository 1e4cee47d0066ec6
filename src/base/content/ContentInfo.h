#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vopa {

/// The kinds of content string, each with its form and, in angle brackets, the keys of its pairs.
enum class ContentType : int32_t {
  kError = -1,        ///< ERROR!
  kPhone = 0,         ///< tel:<phone>
  kShortMessage = 1,  ///< sms:<sms>?body=<body>, also read as smsto:<sms>:<body>
  kLink = 2,          ///< <link>, which starts with <protocol>://
  kPosition = 3,      ///< geo:<latitude>,<longtitude>,<altitude>
  kWireless = 4,      ///< WIFI:T:<security>;S:<ssid>;P:<password>;H:<hidden>;
  kEmail = 5,         ///< mailto:<address>
  kGenericUri = 6,    ///< <scheme>:<path>?key=value&key=value#<fragment>
};

/// A typed content string taken apart into keys and values. All texts are plain bytes.
struct ContentInfo {
  struct Pair {
    std::string key;
    std::string value;

    friend bool operator==(const Pair&, const Pair&) = default;
  };

  /// In the order of the text. Keys may repeat.
  std::vector<Pair> pairs;

  /// Replaces the pairs with those of `text`, whose form tells its kind. Beside the kinds of
  /// ContentType there is "key:value", a generic URI without any '='. A null text, or one without a
  /// colon, has no pairs; a malformed one has fewer. Only generic URIs are percent-decoded.
  void parse(const char* text);

  /// The value of the first pair with that key; empty when there is none.
  std::string valueOf(std::string_view key) const;

  /// The content string of that kind; empty for an unknown type. A missing key gives an empty
  /// field. Of repeated keys the first counts in links and generic URIs, otherwise the last. Phone
  /// numbers, e-mail addresses and a generic URI without a "scheme" (written as "key:value") take
  /// the first pair, whatever its key. Only generic URIs are percent-encoded.
  std::string serialise(ContentType type) const;

  /// Writes the space and ASCII punctuation, except for "{|}~", as '%' and two lower-case digits.
  static std::string percentEncode(std::string_view text);

  /// The reverse. A '%' without two lower-case hex digits deliberately ends the text: stored
  /// strings have always been read that way.
  static std::string percentDecode(std::string_view text);
};

}  // namespace vopa
