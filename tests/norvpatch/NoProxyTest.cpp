// The no_proxy rule on its own: which list entries name which request.
#include <gtest/gtest.h>

#include "norvpatch/ProxyRule.h"

namespace {

struct NoProxyCase {
    const char* name;
    const char* list;
    const char* host; // as a URL gives it: IPv6 without brackets
    int port;
    bool listed;
};
void PrintTo(const NoProxyCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.list << "\" for " << c.host << " port " << c.port;
}

class NoProxy : public ::testing::TestWithParam<NoProxyCase> {};

TEST_P(NoProxy, NamesTheRequestOrNot) {
    const NoProxyCase& c = GetParam();
    EXPECT_EQ(norvpatch::NoProxyLists(c.list, c.host, c.port), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoProxy,
    ::testing::Values(
        NoProxyCase{"EmptyListNamesNothing", "", "example.com", 80, false},
        NoProxyCase{"StarNamesEveryHost", "*", "example.com", 80, true},
        NoProxyCase{"StarAmongOthers", "a.test, * ,b.test", "127.0.0.1", 8080, true},
        NoProxyCase{"StarInsideANameIsNoWildcard", "*.example.com", "badexample.com", 80, false},
        // A domain: itself and the names under it, by whole labels only.
        NoProxyCase{"DomainNamesItself", "example.com", "example.com", 80, true},
        NoProxyCase{"DomainNamesItsSubdomains", "example.com", "a.b.example.com", 80, true},
        NoProxyCase{"DomainIsNoSuffixOfLetters", "example.com", "badexample.com", 80, false},
        NoProxyCase{"DomainDoesNotNameItsParent", "a.example.com", "example.com", 80, false},
        NoProxyCase{"LeadingDotNamesTheDomainItself", ".example.com", "example.com", 80, true},
        NoProxyCase{"LeadingDotNamesSubdomains", ".example.com", "www.example.com", 80, true},
        NoProxyCase{"LeadingDotIsNoSuffixOfLetters", ".example.com", "badexample.com", 80, false},
        NoProxyCase{"CaseIsIgnored", "Example.COM", "www.EXAMPLE.com", 80, true},
        NoProxyCase{"FinalDotsAreIgnored", "example.com.", "www.example.com.", 80, true},
        NoProxyCase{"BlanksAroundEntries", " a.test ,\texample.com ", "example.com", 80, true},
        NoProxyCase{"EmptyEntriesAreSkipped", ",,a.test,,", "example.com", 80, false},
        NoProxyCase{"LoneDotNamesNothing", ".", "example.com", 80, false},
        // A name outside ASCII names the host in its ASCII form, as URLs write it.
        NoProxyCase{"NameOutsideAscii",
                    "b\xc3\xbc"
                    "cher.example",
                    "xn--bcher-kva.example", 80, true},
        NoProxyCase{"DomainOutsideAscii", ".m\xc3\xbcnchen.test", "www.xn--mnchen-3ya.test", 80,
                    true},
        NoProxyCase{"NotUtf8NamesNothing",
                    "b\xfc"
                    "cher.example",
                    "xn--bcher-kva.example", 80, false},
        // host:port narrows an entry to one port.
        NoProxyCase{"NameWithItsPort", "example.com:8080", "example.com", 8080, true},
        NoProxyCase{"NameWithAnotherPort", "example.com:8080", "example.com", 80, false},
        NoProxyCase{"SubdomainWithThePort", "example.com:443", "www.example.com", 443, true},
        NoProxyCase{"BadPortNamesNothing", "example.com:http", "example.com", 80, false},
        NoProxyCase{"PortZeroNamesNothing", "example.com:0", "example.com", 0, false},
        NoProxyCase{"PortPastTheRange", "example.com:65616", "example.com", 80, false},
        // IPv4: the address, with a port, or a range; never by its letters.
        NoProxyCase{"Ipv4Address", "127.0.0.1", "127.0.0.1", 80, true},
        NoProxyCase{"OtherIpv4Address", "127.0.0.1", "127.0.0.2", 80, false},
        NoProxyCase{"Ipv4WithItsPort", "127.0.0.1:8080", "127.0.0.1", 8080, true},
        NoProxyCase{"Ipv4WithAnotherPort", "127.0.0.1:8080", "127.0.0.1", 8081, false},
        NoProxyCase{"Ipv4TailIsNoDomain", "0.0.1", "127.0.0.1", 80, false},
        NoProxyCase{"AddressNamesNoHostName", "127.0.0.1", "localhost", 80, false},
        NoProxyCase{"Ipv4RangeHolds", "10.0.0.0/8", "10.200.3.4", 80, true},
        NoProxyCase{"Ipv4RangeExcludes", "10.0.0.0/8", "11.0.0.1", 80, false},
        NoProxyCase{"Ipv4RangeOddBits", "192.168.4.0/22", "192.168.7.255", 80, true},
        NoProxyCase{"Ipv4RangeOddBitsEdge", "192.168.4.0/22", "192.168.8.0", 80, false},
        NoProxyCase{"Ipv4RangeWholeAddress", "192.0.2.7/32", "192.0.2.7", 80, true},
        NoProxyCase{"Ipv4RangeOfEverything", "0.0.0.0/0", "203.0.113.9", 80, true},
        NoProxyCase{"Ipv4RangeTooManyBits", "192.0.2.7/33", "192.0.2.7", 80, false},
        NoProxyCase{"Ipv4RangeWithoutBits", "192.0.2.0/", "192.0.2.7", 80, false},
        NoProxyCase{"Ipv4RangeNamesNoHostName", "127.0.0.0/8", "localhost", 80, false},
        NoProxyCase{"Ipv4RangeNamesNoIpv6", "0.0.0.0/0", "::1", 80, false},
        // IPv6: bare, bracketed, with a port, a range; written in any of its spellings.
        NoProxyCase{"Ipv6Address", "::1", "::1", 80, true},
        NoProxyCase{"Ipv6OtherSpelling", "0:0:0:0:0:0:0:1", "::1", 80, true},
        NoProxyCase{"Ipv6Bracketed", "[::1]", "::1", 80, true},
        NoProxyCase{"Ipv6WithItsPort", "[::1]:8080", "::1", 8080, true},
        NoProxyCase{"Ipv6WithAnotherPort", "[::1]:8080", "::1", 80, false},
        NoProxyCase{"Ipv6UnclosedBracket", "[::1", "::1", 80, false},
        NoProxyCase{"Ipv6Range", "fd00::/8", "fd12:3456::1", 80, true},
        NoProxyCase{"Ipv6RangeExcludes", "fd00::/8", "fe80::1", 80, false},
        NoProxyCase{"Ipv6RangeBracketed", "[2001:db8::]/32", "2001:db8:ffff::1", 80, true},
        NoProxyCase{"Ipv6RangeNamesNoIpv4", "::/0", "127.0.0.1", 80, false},
        NoProxyCase{"Ipv6WithIpv4Tail", "::ffff:127.0.0.1", "::ffff:7f00:1", 80, true},
        NoProxyCase{"Ipv6TwoGapsNamesNothing", "1::2::3", "1::2:0:3", 80, false},
        NoProxyCase{"Ipv4LeadingZeroIsNoAddress", "127.0.0.01", "127.0.0.1", 80, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
