// Base64 (the standard alphabet with "=" padding) and lower-case hexadecimal texts of bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
/// The Base64 text of the bytes of a string.
std::string Base64Encode(std::string_view bytes);
/// Decodes Base64; white space anywhere in the text is skipped. Throws FormatError for a
/// character outside the alphabet, a length that is not a multiple of four, or misplaced "=".
std::vector<std::uint8_t> Base64Decode(std::string_view text);
/// The same, into a string of bytes.
std::string Base64DecodeToString(std::string_view text);
/// False for bad input, leaving `out` unspecified.
bool TryBase64Decode(std::string_view text, std::vector<std::uint8_t>& out);

/// Two lower-case hexadecimal digits per byte.
std::string ToHex(std::span<const std::uint8_t> bytes);
std::string ToHex(std::string_view bytes);
/// Reads pairs of hexadecimal digits in either case; throws FormatError for an odd length or
/// another character.
std::vector<std::uint8_t> FromHex(std::string_view text);

} // namespace Engine
