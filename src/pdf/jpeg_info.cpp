// JPEG checking with libjpeg. Its errors leave through longjmp, so the decoding function holds
// nothing with a destructor; warnings about damaged or missing data count as errors, since the
// picture a reader would show is then not the one in the file.
#include "pdf/jpeg_info.h"

#include "common/error.h"
#include "pdf/decoded_image.h"

#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

namespace quorvel {

namespace {

// Progressive files may be split into any number of scans, each a pass over the whole picture;
// real encoders use about ten.
constexpr int kMaxScans = 1000;

// libjpeg's own ceiling on the memory it takes for one file (its coefficient buffers).
constexpr long kMaxDecoderMemory = 1L << 30;

struct Failure {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void fail(j_common_ptr info) {
    auto *failure = reinterpret_cast<Failure *>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace output
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA: // stray bytes between markers, skipped
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC: // only the colour profile, which is not embedded
        return;
    default:
        fail(info);
    }
}

void onProgress(j_common_ptr info) {
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxScans)
        return;
    auto *failure = reinterpret_cast<Failure *>(info->err);
    std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMaxScans);
    std::longjmp(failure->jump, 1);
}

enum class Outcome { Readable, Unreadable, TooLarge };

Outcome decode(const unsigned char *data, unsigned long size, JpegInfo &info, Failure &failure) {
    jpeg_decompress_struct decompress{};
    jpeg_progress_mgr progress{};
    decompress.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail;
    failure.manager.emit_message = onMessage;
    progress.progress_monitor = onProgress;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&decompress);
        return Outcome::Unreadable;
    }
    jpeg_create_decompress(&decompress);
    decompress.progress = &progress;
    jpeg_mem_src(&decompress, data, size);
    jpeg_read_header(&decompress, TRUE);
    info.width = int(decompress.image_width);
    info.height = int(decompress.image_height);
    info.components = decompress.num_components;
    info.adobeInverted = decompress.saw_Adobe_marker != 0;
    if (!imageSizeAllowed(decompress.image_width, decompress.image_height)) {
        jpeg_destroy_decompress(&decompress);
        return Outcome::TooLarge;
    }
    decompress.mem->max_memory_to_use = kMaxDecoderMemory;
    decompress.dct_method = JDCT_IFAST; // the pixels are only looked at, not kept
    jpeg_start_decompress(&decompress);
    JSAMPARRAY row = (*decompress.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&decompress), JPOOL_IMAGE,
        decompress.output_width * JDIMENSION(decompress.output_components), 1);
    while (decompress.output_scanline < decompress.output_height)
        jpeg_read_scanlines(&decompress, row, 1);
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return Outcome::Readable;
}

} // namespace

JpegInfo checkJpeg(const QByteArray &file) {
    JpegInfo info;
    Failure failure;
    switch (decode(reinterpret_cast<const unsigned char *>(file.constData()),
                   static_cast<unsigned long>(file.size()), info, failure)) {
    case Outcome::Unreadable:
        throw Error(QStringLiteral("it is not a readable JPEG file (%1)")
                        .arg(QString::fromLocal8Bit(failure.message)));
    case Outcome::TooLarge:
        checkImageSize(info.width, info.height);
        throw Error(QStringLiteral("its size is beyond the bound"));
    case Outcome::Readable:
        break;
    }
    if (info.components != 1 && info.components != 3 && info.components != 4)
        throw Error(QStringLiteral("it is a JPEG file with %1 colour components; only grey, RGB "
                                   "and CMYK are taken")
                        .arg(info.components));
    return info;
}

} // namespace quorvel
