// Quorvel's own PDF writer: finished pages go straight to a file, so memory stays flat however
// long the report; shared drawings become form XObjects drawn by reference, the page count a
// form written at the end.
#pragma once

#include "pdf/pdf_backend.h"

#include <memory>

namespace quorvel {

// Compresses on `threads` threads (the caller's among them); 0 takes QUORVEL_THREADS, else the
// cores available. The file is the same whatever the number. Throws Error when QUORVEL_THREADS
// is no number of threads.
[[nodiscard]] std::unique_ptr<PdfBackend> makePdfFileBackend(int threads = 0);

} // namespace quorvel
