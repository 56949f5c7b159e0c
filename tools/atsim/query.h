#pragma once

#include <map>
#include <string>

namespace atsim {

/// A query value with "+" as a blank and "%XX" as the byte XX; a "%" without
/// two hexadecimal digits stays as it is.
std::string formDecode(const std::string& value);

/// The parameters of a query ("a=1&b=two"), names in lower case, values decoded.
/// Of a name given twice the first value counts.
std::map<std::string, std::string> parseQuery(const std::string& query);

/// The bytes of standard Base64 text; false when text is not Base64.
bool base64Decode(const std::string& text, std::string* bytes);

}  // namespace atsim
