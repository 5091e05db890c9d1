// The blend a benchmark compares ours with, as a libvips user writes it in one process: the overlay
// laid over the base at (x, y) with a constant alpha, the result saved by the output's extension with
// libvips' default settings for that format (PNG: compression 6; TIFF: uncompressed).
// Usage: vipsblend BASE OVERLAY OUTPUT ALPHA X Y

#include <vips/vips.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(NULL);
    if (argc != 7) {
        fprintf(stderr, "usage: vipsblend BASE OVERLAY OUTPUT ALPHA X Y\n");
        return 2;
    }
    VipsImage *base = vips_image_new_from_file(argv[1], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    VipsImage *overlay = vips_image_new_from_file(argv[2], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    if (!base || !overlay)
        vips_error_exit(NULL);
    VipsImage *seeThrough = NULL;
    VipsImage *blended = NULL;
    VipsImage *flattened = NULL;
    if (vips_bandjoin_const1(overlay, &seeThrough, atof(argv[4]), NULL)
        || vips_composite2(base, seeThrough, &blended, VIPS_BLEND_MODE_OVER, "x", atoi(argv[5]), "y", atoi(argv[6]), NULL)
        || vips_flatten(blended, &flattened, NULL)
        || vips_image_write_to_file(flattened, argv[3], NULL))
        vips_error_exit(NULL);
    g_object_unref(flattened);
    g_object_unref(blended);
    g_object_unref(seeThrough);
    g_object_unref(overlay);
    g_object_unref(base);
    vips_shutdown();
    return 0;
}
