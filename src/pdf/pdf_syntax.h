// The few pieces of PDF file syntax the writer's parts share: integers, lengths in points and
// references to numbered objects, written without the locale's help.
#pragma once

#include <string>

namespace quorvel {

[[nodiscard]] std::string pdfInteger(long long value);
// `mm` millimetres in points, with two decimals ("612.00").
[[nodiscard]] std::string pdfPoints(double mm);
// "<object> 0 R".
[[nodiscard]] std::string pdfReference(int object);

} // namespace quorvel
