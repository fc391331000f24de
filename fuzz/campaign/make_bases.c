/* Writes the base JPEGs of the mutation campaign into the current folder: baseline 4:2:0 and
 * 4:4:4, grayscale, progressive, CMYK, restart markers, EXIF orientation 6 and arithmetic
 * coding (colour, grayscale with restart markers, progressive), each of a photo-like synthetic
 * picture (gradients, edges and grain). Build: cc make_bases.c -ljpeg */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

/* The sample is a gradient that depends on the component. It is inverted in 24x16 blocks wherever
   the block index mod 3 equals the component mod 3, then given grain of -10 to +10 and clamped.
   Example: at x=0, y=0, c=0 the value is 0, gets inverted to 255, and ends up in 245..255. The
   seed advances once per sample, so the order of the calls fixes the picture. */
static unsigned char pixel(int x, int y, int c, unsigned* seed) {
    *seed = *seed * 1103515245u + 12345u;
    int v = (x * (c + 1) * 3 + y * (3 - c) * 2) % 256;
    if ((x / 24 + y / 16) % 3 == c % 3)
        v = 255 - v;
    v += (int)((*seed >> 16) % 21) - 10;
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

/* h444 applies only to 3-component images. It sets every sampling factor to 1 in place of the
   default 2x2 luma, which is 4:2:0. restart is in MCUs, and 0 means none. */
static void write_one(const char* name, int w, int h, int comps, J_COLOR_SPACE cs, int progressive,
                      int restart, int orientation, int quality, int h444, int arithmetic) {
    FILE* f = fopen(name, "wb");
    struct jpeg_compress_struct ci;
    struct jpeg_error_mgr err;
    ci.err = jpeg_std_error(&err);
    jpeg_create_compress(&ci);
    jpeg_stdio_dest(&ci, f);
    ci.image_width = w;
    ci.image_height = h;
    ci.input_components = comps;
    ci.in_color_space = cs;
    /* jpeg_set_defaults reads in_color_space, so that must be set first, and quality and sampling
       must be set after it or it would reset them. */
    jpeg_set_defaults(&ci);
    jpeg_set_quality(&ci, quality, TRUE);
    if (h444 && comps == 3) {
        for (int c = 0; c < 3; ++c)
            ci.comp_info[c].h_samp_factor = ci.comp_info[c].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&ci);
    ci.restart_interval = restart;
    ci.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&ci, TRUE);
    if (orientation) {
        /* APP1 Exif, little-endian TIFF, one IFD entry: Orientation */
        unsigned char e[] = {'E', 'x',  'i', 'f', 0,
                             0,   'I',  'I', 42,  0,
                             8,   0,    0,   0,   1,
                             0,   0x12, 1,   3,   0,
                             1,   0,    0,   0,   (unsigned char)orientation,
                             0,   0,    0,   0,   0,
                             0,   0};
        /* libjpeg takes markers only after jpeg_start_compress and before the first scanline,
           which is why the marker is written here. */
        jpeg_write_marker(&ci, JPEG_APP0 + 1, e, sizeof e);
    }
    unsigned char* row = malloc((size_t)w * comps);
    /* Each file starts from the same seed, so every run writes the same bytes. */
    unsigned seed = 7;
    while (ci.next_scanline < ci.image_height) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < comps; ++c)
                row[x * comps + c] = pixel(x, ci.next_scanline, c, &seed);
        JSAMPROW r = row;
        jpeg_write_scanlines(&ci, &r, 1);
    }
    jpeg_finish_compress(&ci);
    jpeg_destroy_compress(&ci);
    free(row);
    fclose(f);
}

int main(void) {
    write_one("baseline.jpg", 160, 120, 3, JCS_RGB, 0, 0, 0, 85, 0, 0);
    write_one("baseline444.jpg", 96, 80, 3, JCS_RGB, 0, 0, 0, 92, 1, 0);
    write_one("gray.jpg", 120, 90, 1, JCS_GRAYSCALE, 0, 0, 0, 85, 0, 0);
    write_one("progressive.jpg", 128, 96, 3, JCS_RGB, 1, 0, 0, 85, 0, 0);
    write_one("cmyk.jpg", 80, 64, 4, JCS_CMYK, 0, 0, 0, 85, 0, 0);
    write_one("restarts.jpg", 144, 112, 3, JCS_RGB, 0, 2, 0, 85, 0, 0);
    write_one("exif6.jpg", 120, 80, 3, JCS_RGB, 0, 0, 6, 85, 0, 0);
    /* 100x70 is not a multiple of the 16x16 MCU of 4:2:0, so the last row and column of blocks are
       partial. */
    write_one("exif6_odd.jpg", 100, 70, 3, JCS_RGB, 0, 0, 6, 85, 0, 0); /* not a whole MCU */
    write_one("arithmetic.jpg", 160, 120, 3, JCS_RGB, 0, 0, 0, 85, 0, 1);
    write_one("arithmetic_gray_restarts.jpg", 120, 90, 1, JCS_GRAYSCALE, 0, 3, 0, 85, 0, 1);
    write_one("arithmetic_progressive.jpg", 128, 96, 3, JCS_RGB, 1, 0, 0, 85, 0, 1);
    return 0;
}
