#include "EntropyCheck.h"

#include "Failure.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace j2s {

namespace {

constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool damaged;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        // Any warning: some decoder may not show the picture whole. Stop right here.
        (*cinfo->err->format_message)(cinfo, err->message);
        err->damaged = true;
        std::longjmp(err->jump, 1);
    }
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

} // namespace

struct EntropyChecker::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    std::vector<JSAMPLE> row;
};

EntropyChecker::EntropyChecker() : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = OnError;
    s.err.pub.emit_message = OnMessage;
    s.err.pub.output_message = OnOutput;
    s.progress.progress_monitor = OnProgress;
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.progress = &s.progress;
}

EntropyChecker::~EntropyChecker() {
    jpeg_destroy_decompress(&state_->cinfo);
}

namespace {

// Kept apart from anything with a destructor: longjmp lands here.
bool Decode(jpeg_decompress_struct* cinfo, ErrorManager* err, std::vector<JSAMPLE>* row,
            const uint8_t* data, size_t size, Scans scans) {
    if (setjmp(err->jump)) {
        jpeg_abort_decompress(cinfo);
        return false;
    }
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->do_block_smoothing = FALSE;
    cinfo->out_color_space = cinfo->jpeg_color_space;
    jpeg_start_decompress(cinfo); // images of several scans are read whole here
    if (scans == Scans::WalkedStrictly && !jpeg_has_multiple_scans(cinfo)) {
        jpeg_abort_decompress(cinfo);
        return true;
    }
    const size_t rowBytes = size_t{cinfo->output_width} * cinfo->output_components;
    if (row->size() < rowBytes)
        row->resize(rowBytes);
    JSAMPROW rows[1] = {row->data()};
    while (cinfo->output_scanline < cinfo->output_height)
        jpeg_read_scanlines(cinfo, rows, 1);
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

void EntropyChecker::Check(std::span<const uint8_t> jpeg, Scans scans) {
    State& s = *state_;
    // A fresh decoder each time: libjpeg keeps tables from one image to the next, and an image
    // must not pass on tables it lacks itself.
    jpeg_destroy_decompress(&s.cinfo);
    s.cinfo = jpeg_decompress_struct{};
    s.cinfo.err = &s.err.pub;
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.progress = &s.progress;
    s.err.damaged = false;
    s.err.message[0] = '\0';
    if (Decode(&s.cinfo, &s.err, &s.row, jpeg.data(), jpeg.size(), scans))
        return;
    std::string reason = s.err.message;
    if (reason.empty())
        reason = "cannot be decoded";
    if (s.err.damaged)
        throw JpegFailure(JpegProblem::Damaged, "damaged JPEG data (" + reason + ")");
    throw JpegFailure(JpegProblem::Corrupt, "bad JPEG data (" + reason + ")");
}

} // namespace j2s
