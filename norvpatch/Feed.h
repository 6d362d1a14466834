// The two files a directory server serves, catalogue.ini and hosts.ini (formats in README.md),
// and the URL rules that join them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvpatch/IniText.h"

namespace norvpatch {

// One product's newest patch, as the catalogue announces it.
struct CatalogueEntry {
    std::string version;
    std::string file; // a plain file name, never a path
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
};

// One mirror the patch can be fetched from.
struct Host {
    std::string name; // shown in the Select Host dialog
    std::string url;  // the folder the patch file lies in, absolute
};

struct CatalogueLookup {
    bool productListed = false;
    std::optional<CatalogueEntry> entry; // empty when the product's section is incomplete
    std::string problem;                 // why entry is empty, for the log
};

// Finds the product's section (the name without regard to ASCII case; the first such section
// counts) in catalogue text and checks every field.
CatalogueLookup FindProduct(std::string_view catalogueText, std::string_view product);

// FindProduct over a catalogue that arrives in pieces of any size, each looked at once as it
// comes (while it is still in the cache) and none kept but the product's lines: Add() every
// piece in order, then Finish().
class CatalogueScan {
public:
    explicit CatalogueScan(std::string_view product) : m_product(product) {}
    void Add(std::string_view piece);
    CatalogueLookup Finish();

private:
    friend CatalogueLookup FindProduct(std::string_view, std::string_view);
    void AddLines(std::string_view lines); // whole lines, the last one's end perhaps the text's
    CatalogueLookup Result() const;

    std::string m_product;
    IniReader m_reader;
    bool m_started = false;
    std::string m_partial; // a line not ended yet
    std::optional<IniSection> m_section;
    bool m_sectionEnded = false;
};

// The hosts in the order they are listed; each url resolved against the directory server's
// base URL. Sections without a url are left out.
std::vector<Host> ParseHosts(std::string_view hostsText, const std::string& serverBase);

// A directory server as the user typed it (URL or folder path) turned into a base URL that ends
// with '/', or "" for a scheme the library does not speak.
std::string ServerBaseUrl(const std::string& server);

// base joined with a file name, the name percent-encoded.
std::string FileUrl(const std::string& base, const std::string& fileName);

// The URL's scheme in lower case ("http", "https", "file", ...).
std::string SchemeOf(const std::string& url);

} // namespace norvpatch
