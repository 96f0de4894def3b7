#pragma once

// Percent-encoding and -decoding with the URL Standard's encode sets.
//
// Every set here is a superset of the C0 control percent-encode set, so a
// byte at or above 0x80 (a piece of a non-ASCII code point's UTF-8 form) is
// always encoded; that is how UTF-8 percent-encoding a code point works when
// the input is already UTF-8.

#include <string>
#include <string_view>

namespace zelvo::url {

enum class EncodeSet : unsigned char {
  C0Control,     // C0 controls and bytes above 0x7E
  Fragment,      // C0 control set plus space " < > `
  Query,         // C0 control set plus space " # < >
  SpecialQuery,  // query set plus '
  Path,          // query set plus ? ^ ` { }
  Userinfo,      // path set plus / : ; = @ [ \ ] |
  Component,     // userinfo set plus $ % & + ,
};

// Whether the byte `c` must be percent-encoded in `set`.
bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c` to `out`, percent-encoded ("%XX" with upper-case hex digits)
// when it is in `set`.
void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set);

// Appends every byte of `input` to `out` through append_percent_encoded.
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);

// Percent-decodes `input`: each "%XX" with two hex digits becomes that byte,
// every other byte is kept.
std::string percent_decode(std::string_view input);

}  // namespace zelvo::url
