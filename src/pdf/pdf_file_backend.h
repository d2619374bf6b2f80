// Quorvel's own PDF writer: finished pages go straight to a file, so memory stays flat however
// long the report; shared drawings become form XObjects drawn by reference, the page count a
// form written at the end.
#pragma once

#include "pdf/pdf_backend.h"

#include <memory>

namespace quorvel {

[[nodiscard]] std::unique_ptr<PdfBackend> makePdfFileBackend();

} // namespace quorvel
