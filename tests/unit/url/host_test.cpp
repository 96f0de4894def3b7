// The host parser's address forms, checked directly.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/host.h"

namespace zelvo::url {
namespace {

struct HostCase {
  const char* input;
  HostKind kind;        // None when the parser must fail
  // Left empty in rows that must fail, where it is not compared.
  const char* serialized;
};

// Empty on purpose: it only ties the HostCase parameter to the suite's name.
class SpecialHost : public testing::TestWithParam<HostCase> {};

TEST_P(SpecialHost, Parses) {
  const HostCase& c = GetParam();
  std::optional<Host> host = parse_host(c.input, HostSyntax::Special);
  // Failing rows end here, since there is no host to look into; the message reads `host` only when
  // one came back against expectation.
  if (c.kind == HostKind::None) {
    EXPECT_FALSE(host) << c.input << " gave " << (host ? host->serialized : "");
    return;
  }
  // Fatal, because the checks below dereference the optional.
  ASSERT_TRUE(host) << c.input;
  EXPECT_EQ(host->kind, c.kind) << c.input;
  EXPECT_EQ(host->serialized, c.serialized) << c.input;
}

// In the IPv4 rows the last part fills all the bytes that remain: 11010049 is 168 * 65536 + 1, so
// 192.11010049 is 192.168.0.1. A leading 0x means hexadecimal and a leading 0 octal, so 0250 is
// 168. In the IPv6 rows the longest run of zeros is shortened: 1:0:0:2:0:0:0:3 has runs of two and
// three and becomes 1:0:0:2::3. Percent-decoding comes before the other checks, so a%25b fails for
// the percent sign it decodes to.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialHost,
    testing::Values(
        // IPv4 in every accepted form.
        HostCase{"192.168.0.1", HostKind::IPv4, "192.168.0.1"},
        HostCase{"0xC0.0250.0.1", HostKind::IPv4, "192.168.0.1"},
        HostCase{"3232235521", HostKind::IPv4, "192.168.0.1"},
        HostCase{"0xc0a80001", HostKind::IPv4, "192.168.0.1"},
        HostCase{"192.168.1", HostKind::IPv4, "192.168.0.1"},
        HostCase{"192.11010049", HostKind::IPv4, "192.168.0.1"},
        HostCase{"127.1.", HostKind::IPv4, "127.0.0.1"},
        HostCase{"0x", HostKind::IPv4, "0.0.0.0"},
        HostCase{"4294967295", HostKind::IPv4, "255.255.255.255"},
        HostCase{"4294967296", HostKind::None, ""},
        HostCase{"1.2.3.256", HostKind::None, ""},
        HostCase{"1.2.3.4.5", HostKind::None, ""},
        HostCase{"09.1.1.1", HostKind::None, ""},  // 9 is no octal digit
        HostCase{"a.b.0x1g", HostKind::Domain, "a.b.0x1g"},  // does not end in a number
        HostCase{"a.1", HostKind::None, ""},  // ends in a number, not an address
        HostCase{"%31%32%37.0.0.1", HostKind::IPv4, "127.0.0.1"},
        HostCase{"99999999999999999999999", HostKind::None, ""},
        // IPv6 with the compressed serialization.
        HostCase{"[::]", HostKind::IPv6, "[::]"},
        HostCase{"[1:0:0:0:0:0:0:0]", HostKind::IPv6, "[1::]"},
        HostCase{"[1:0:0:2:0:0:0:3]", HostKind::IPv6, "[1:0:0:2::3]"},
        HostCase{"[1:0:0:2:0:0:3:4]", HostKind::IPv6, "[1::2:0:0:3:4]"},  // first of equal runs
        HostCase{"[1:2:3:4:5:6:7:0]", HostKind::IPv6, "[1:2:3:4:5:6:7:0]"},  // one zero stays
        HostCase{"[::FFFF:192.168.0.1]", HostKind::IPv6, "[::ffff:c0a8:1]"},
        HostCase{"[0001:0db8::0001]", HostKind::IPv6, "[1:db8::1]"},
        HostCase{"[1:2:3:4:5:6:7:8:9]", HostKind::None, ""},
        HostCase{"[1:2:3:4:5:6:7]", HostKind::None, ""},
        HostCase{"[::1.2.3]", HostKind::None, ""},
        HostCase{"[::1.2.3.04]", HostKind::None, ""},
        HostCase{"[12345::]", HostKind::None, ""},
        HostCase{"[:1]", HostKind::None, ""},
        HostCase{"[1:]", HostKind::None, ""},
        HostCase{"[::1", HostKind::None, ""},
        // Domains: lower-cased, percent-decoded, IDNA, forbidden code points.
        HostCase{"ZELVO.com.BR", HostKind::Domain, "zelvo.com.br"},
        HostCase{"xn--CAF-dma.test", HostKind::Domain, "xn--caf-dma.test"},
        HostCase{"münchen.de", HostKind::Domain, "xn--mnchen-3ya.de"},
        HostCase{"faß.de", HostKind::Domain, "xn--fa-hia.de"},  // nontransitional
        HostCase{"a%2Eb", HostKind::Domain, "a.b"},
        HostCase{"a%20b", HostKind::None, ""},
        HostCase{"a%25b", HostKind::None, ""},
        HostCase{"a<b", HostKind::None, ""},
        HostCase{"a\xe3\x80\x82" "b", HostKind::Domain, "a.b"},  // ideographic full stop
        HostCase{"\xef\xbc\xa1.test", HostKind::Domain, "a.test"},  // fullwidth A
        HostCase{"a\xe2\x80\x8d" "b", HostKind::None, ""},  // joiner out of context
        HostCase{"\xc2\xad", HostKind::None, ""},  // maps to nothing: empty domain
        // Entries of newer UTS #46 data than the platform's ICU carries.
        HostCase{"\xe1\x82\xa0.test", HostKind::Domain, "xn--rkj.test"},  // Georgian capital
        HostCase{"FA\xe1\xba\x9e.de", HostKind::Domain, "xn--fa-hia.de"},  // capital sharp s
        HostCase{"a\xe3\x85\xa4.test", HostKind::Domain, "a.test"},       // Hangul filler
        HostCase{"\xf0\xaf\xa1\xa8.test", HostKind::Domain, "xn--snl.test"}));  // U+2F868

// An opaque host is not decoded: %41 stays as written instead of turning into A, and the two UTF-8
// bytes of the accented letter are escaped one by one as %C3%A9.
TEST(OpaqueHost, KeepsCaseAndEncodesNonAscii) {
  std::optional<Host> host = parse_host("Panel\xc3\xa9%41", HostSyntax::Opaque);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->kind, HostKind::Opaque);
  EXPECT_EQ(host->serialized, "Panel%C3%A9%41");
  EXPECT_FALSE(parse_host("a b", HostSyntax::Opaque));
  EXPECT_FALSE(parse_host("a@b", HostSyntax::Opaque));
  // Empty input is a successful parse with a kind of its own, so a caller must look at the kind
  // and not only at whether a host came back.
  std::optional<Host> empty = parse_host("", HostSyntax::Opaque);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, HostKind::Empty);
}

TEST(EndsInANumber, Table) {
  struct Case {
    const char* domain;
    bool ends;
  } cases[] = {{"a.1", true},   {"a.1.", true},   {"a.0x", true},   {"a.0x1f", true},
               {"a.0x1g", false}, {"1.a", false}, {"a", false},     {".", false},
               {"a.09", true},  {"", false},      {"a..", false}};
  for (const Case& c : cases) EXPECT_EQ(ends_in_a_number(c.domain), c.ends) << c.domain;
}

}  // namespace
}  // namespace zelvo::url
