// The PDF backend on libharu: core fonts with WinAnsiEncoding, Flate-compressed streams, PNG,
// JPEG and GIF images embedded once per path.
#pragma once

#include "pdf/pdf_backend.h"

#include <memory>

namespace quorvel {

[[nodiscard]] std::unique_ptr<PdfBackend> makeHaruBackend();

} // namespace quorvel
