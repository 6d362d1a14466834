// The directory server's three files and the version comparison. Input: product, three versions
// and the server's base URL, each ending at a NUL, then the catalogue text, a NUL, the host list,
// a NUL, and catalogue.ini.sig. Invariants: nothing crashes; the product found is the first
// section of that name a line-by-line reading finds, whether the text comes whole or in pieces;
// an entry the catalogue gives is complete and names a plain file; every host has an absolute URL
// ending in '/'; versions compare as an order; a signature statement read has one spelling (its
// fields written again give the very bytes signed) and nothing unsigned but its signature line.
#include <algorithm>
#include <string>
#include <vector>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/Feed.h"
#include "norvpatch/IniText.h"
#include "norvpatch/Version.h"
#include "tests/fuzz/Fields.h"

namespace {

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = Fields(data, size, 8);
    const std::string_view product = f[0], a = f[1], b = f[2], c = f[3];
    const std::string base(f[4]);

    const norvpatch::CatalogueLookup found = norvpatch::FindProduct(f[5], product);
    // The lookup skips from '[' to '[': it must find what reading every line finds, the first
    // section whose name is the product's, ASCII letters folded.
    const std::vector<norvpatch::IniSection> sections = norvpatch::ParseIni(f[5]);
    const auto listed = std::find_if(sections.begin(), sections.end(), [&](const auto& s) {
        return Folded(s.name) == Folded(product);
    });
    FUZZ_CHECK(found.productListed == (listed != sections.end()));
    // The same catalogue arriving in pieces (their size taken from the input) is read the same.
    norvpatch::CatalogueScan scan(product);
    const std::size_t piece = 1 + a.size() % 17;
    for (std::size_t at = 0; at < f[5].size(); at += piece)
        scan.Add(f[5].substr(at, piece));
    const norvpatch::CatalogueLookup scanned = scan.Finish();
    FUZZ_CHECK(scanned.productListed == found.productListed && scanned.problem == found.problem);
    FUZZ_CHECK(scanned.entry.has_value() == found.entry.has_value());
    if (found.entry)
        FUZZ_CHECK(scanned.entry->version == found.entry->version &&
                   scanned.entry->file == found.entry->file &&
                   scanned.entry->size == found.entry->size &&
                   scanned.entry->sha256 == found.entry->sha256);
    if (found.entry) {
        const norvpatch::CatalogueEntry& e = *found.entry;
        FUZZ_CHECK(found.productListed);
        FUZZ_CHECK(e.version == listed->Get("version"));
        FUZZ_CHECK(e.file == listed->Get("file"));
        FUZZ_CHECK(!e.version.empty());
        FUZZ_CHECK(!e.file.empty() && e.file.front() != '.' &&
                   e.file.find_first_of(std::string_view("/\0", 2)) == std::string::npos);
        FUZZ_CHECK(e.sha256.size() == 64 &&
                   e.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    for (const norvpatch::Host& host : norvpatch::ParseHosts(f[6], base))
        FUZZ_CHECK(!host.url.empty() && host.url.back() == '/');

    const norvpatch::ParsedSignature sig = norvpatch::ParseSignature(f[7]);
    using Form = norvpatch::ParsedSignature::Form;
    if (sig.form == Form::Statement) {
        const norvpatch::SignatureStatement& st = sig.statement;
        FUZZ_CHECK(f[7].substr(0, st.signedText.size()) == st.signedText);
        FUZZ_CHECK(norvpatch::StatementText(st.keyId, st.serial, st.expires, st.sha256) ==
                   st.signedText);
        FUZZ_CHECK(norvpatch::ParseUtc(norvpatch::UtcText(st.expires)) == st.expires);
        FUZZ_CHECK(st.serial > 0 && st.signature.size() == 64);
        const std::string_view rest = f[7].substr(st.signedText.size());
        FUZZ_CHECK(rest.substr(0, 10) == "signature=" && rest.find('\n') == rest.size() - 1);
    } else if (sig.form == Form::Bare) {
        FUZZ_CHECK(sig.bare.size() == 64);
    } else {
        FUZZ_CHECK(!sig.problem.empty());
    }

    using norvpatch::CompareVersions;
    FUZZ_CHECK(CompareVersions(a, a) == 0);
    FUZZ_CHECK(CompareVersions(a, std::string(a) + ".0") == 0);
    FUZZ_CHECK(Sign(CompareVersions(a, b)) == -Sign(CompareVersions(b, a)));
    if (CompareVersions(a, b) <= 0 && CompareVersions(b, c) <= 0)
        FUZZ_CHECK(CompareVersions(a, c) <= 0);
    return 0;
}
