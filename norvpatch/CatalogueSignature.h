// catalogue.ini.sig: what a publisher states about a catalogue and signs. Shared by the library,
// which reads it, and norvpatch-sign, which writes it.
//
// The statement is six lines, in this order and no other, each ending in '\n':
//   norvpatch-catalogue-signature 1
//   key=<key id: 16 hexadecimal digits, the start of SHA-256 of the raw Ed25519 public key>
//   serial=<decimal, 1 to 18446744073709551615; grows with every catalogue the publisher signs>
//   expires=<YYYY-MM-DDTHH:MM:SSZ, UTC>
//   sha256=<SHA-256 of the catalogue's exact bytes, 64 lower-case hexadecimal digits>
//   signature=<base64 of the Ed25519 signature of every byte before this line>
// The older form, one base64 Ed25519 signature of the catalogue's bytes (blanks around it
// allowed), is still read: it names no key and carries no serial and no expiry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvpatch {

struct SignatureStatement {
    std::string keyId;
    std::uint64_t serial = 0;
    std::int64_t expires = 0; // seconds since 1970-01-01 00:00:00 UTC
    std::string sha256;
    std::string signature;  // the 64 raw bytes
    std::string signedText; // the bytes the signature is of: the first five lines
};

struct ParsedSignature {
    enum class Form { Statement, Bare, Unreadable };
    Form form = Form::Unreadable;
    SignatureStatement statement; // Form::Statement
    std::string bare;             // Form::Bare: the 64 raw bytes
    std::string problem;          // Form::Unreadable: what is wrong, for the log
};

ParsedSignature ParseSignature(std::string_view text);

// The five signed lines of a statement; the signer appends "signature=" + base64 + "\n".
std::string StatementText(const std::string& keyId, std::uint64_t serial, std::int64_t expires,
                          const std::string& sha256);

// The key id of a raw 32-byte Ed25519 public key.
std::string KeyId(std::string_view rawPublicKey);

// Seconds since the epoch as "YYYY-MM-DDTHH:MM:SSZ" and back (years 1970 to 9999 only).
std::string UtcText(std::int64_t seconds);
std::optional<std::int64_t> ParseUtc(std::string_view text);

// A serial as the statement and the record of serials spell it: decimal digits from 1 up to
// 2^64 - 1, with no sign, blank or leading zero, so that one serial has one spelling.
std::optional<std::uint64_t> ParseSerial(std::string_view text);

// The serial norvpatch-sign gives by default: the UTC time as YYYYMMDDHHMMSS.
std::uint64_t SerialOfTime(std::int64_t seconds);

} // namespace norvpatch
