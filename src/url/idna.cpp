#include "url/idna.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "url/code_points.h"

// UTS #46 processing comes from ICU's implementation. It reports every
// problem as a separate error bit, so the checks that the URL Standard turns
// off (CheckHyphens, VerifyDnsLength) are switched off by ignoring their
// bits, and the ones it keeps (CheckBidi, CheckJoiners) are options.

namespace zelvo::url {
namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// ICU on the platforms we build for carries the UTS #46 data of Unicode 15.0.
// Later versions map a few more code points (the Georgian capitals, capital
// sharp s, and some letters and ideographs that used to be disallowed) and
// ignore the Hangul fillers and a few invisible marks. Applying those
// entries before ICU runs gives the results of the current tables. nullopt
// means the code point is ignored (removed).
std::optional<char32_t> newer_uts46_mapping(char32_t c) {
  if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;
  switch (c) {
    case 0x10C7: return 0x2D27;
    case 0x10CD: return 0x2D2D;
    case 0x1E9E: return 0x00DF;  // LATIN CAPITAL LETTER SHARP S
    case 0x2132: return 0x214E;  // TURNED CAPITAL F
    case 0x2183: return 0x2184;  // ROMAN NUMERAL REVERSED ONE HUNDRED
    case 0x04C0: return 0x04CF;  // CYRILLIC LETTER PALOCHKA
    // CJK compatibility ideographs that the 15.0 data disallowed; later data
    // maps them to their canonical decompositions like the others.
    case 0x2F868: return 0x36FC;
    case 0x2F874: return 0x5F53;
    case 0x2F91F: return 0x243AB;
    case 0x2F95F: return 0x7AEE;
    case 0x2F9BF: return 0x45D7;
    case 0x115F: case 0x1160: case 0x3164: case 0xFFA0:  // Hangul fillers
    case 0x17B4: case 0x17B5:                            // Khmer inherent vowels
      return std::nullopt;
    default:
      break;
  }
  if (c >= 0x1D173 && c <= 0x1D17A) return std::nullopt;  // musical format controls
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `domain` is valid UTF-8 (the host parser checked it).
std::string apply_newer_uts46_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (size_t i = 0; i < domain.size();) {
    unsigned char lead = static_cast<unsigned char>(domain[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1) {
      out += domain[i++];
      continue;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length && i + k < domain.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(domain[i + k]) & 0x3F);
    }
    if (std::optional<char32_t> mapped = newer_uts46_mapping(c)) append_utf8(out, *mapped);
    i += length;
  }
  return out;
}

struct IdnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One processor for the whole process; ICU allows concurrent use of it.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaClose> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return std::unique_ptr<UIDNA, IdnaClose>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// The errors of CheckHyphens and VerifyDnsLength (which includes empty
// labels): the URL Standard runs ToASCII with both set to false.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  // An ASCII domain is only lower-cased: with the STD3 rules off UTS #46
  // maps nothing else in ASCII, and the URL Standard leaves ASCII labels,
  // "xn--" ones included, unvalidated when it is not being strict.
  if (is_ascii(domain)) {
    result.assign(domain);
    ascii_lowercase(result);
  } else {
    const std::string mapped = apply_newer_uts46_mappings(domain);
    domain = mapped;
    const UIDNA* idna = uts46();
    if (!idna) return std::nullopt;
    // Punycode output is ASCII and rarely longer than this; ICU tells the
    // exact length when it is.
    result.resize(domain.size() * 4 + 64);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                            result.data(), static_cast<int32_t>(result.size()),
                                            &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<size_t>(length));
      status = U_ZERO_ERROR;
      info = UIDNA_INFO_INITIALIZER;
      length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                      result.data(), static_cast<int32_t>(result.size()), &info,
                                      &status);
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    result.resize(static_cast<size_t>(length));
  }
  // An empty result is a failure (a domain of ignored code points only).
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace zelvo::url
