// The validated floor of a JPEG-to-movie conversion: read every file once and decode every
// image once at libjpeg-turbo's fastest setting, in one process. Any converter that checks
// its input pixels cannot be faster than this.
//
//   jpeg_floor [--scale8] FILE...
//
// Prints the number of images, pixels decoded and the time spent reading and decoding.

#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool scale8 = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--scale8") == 0) {
        scale8 = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: jpeg_floor [--scale8] FILE...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> data, pixels;
    long long pixelCount = 0;
    int images = 0, failures = 0;
    for (int i = first; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (!f) {
            ++failures;
            continue;
        }
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        data.resize(size > 0 ? size_t(size) : 1);
        const size_t got = std::fread(data.data(), 1, data.size(), f);
        std::fclose(f);
        int w = 0, h = 0, ss = 0, cs = 0;
        if (got != size_t(size) ||
            tjDecompressHeader3(tj, data.data(), got, &w, &h, &ss, &cs) != 0) {
            ++failures;
            continue;
        }
        if (scale8) {
            w = TJSCALED(w, (tjscalingfactor{1, 8}));
            h = TJSCALED(h, (tjscalingfactor{1, 8}));
        }
        const size_t need = size_t(w) * size_t(h) * 3;
        if (pixels.size() < need)
            pixels.resize(need);
        if (tjDecompress2(tj, data.data(), got, pixels.data(), w, 0, h, TJPF_RGB,
                          TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE) != 0) {
            ++failures;
            continue;
        }
        pixelCount += (long long)w * h;
        ++images;
    }
    tjDestroy(tj);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("images %d failed %d pixels %lld seconds %.4f\n", images, failures, pixelCount, s);
    return failures ? 1 : 0;
}
