/* The floor for a one-shot screen capture: the least a process can do to
 * write the X root as a JPEG file. It connects, grabs the root through
 * MIT-SHM in bands of rows into two halves of one segment, and encodes each
 * band straight out of the segment while the server fills the other half
 * with the next band. The encoder settings are the program's own (defaults,
 * quality with force-baseline, float DCT, BGRX input), so the file is the
 * same size of work.
 *   oneshot_floor FILE [QUALITY]     exit 0 when the file was written
 */
#include <stdio.h>
#include <stdlib.h>
/* jpeglib.h needs FILE and size_t declared first. */
#include <jpeglib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { kBandRows = 32 };

static xcb_shm_get_image_cookie_t askBand(xcb_connection_t *c, xcb_window_t root, xcb_shm_seg_t seg, int width,
                                          int top, int rows, size_t offset)
{
    return xcb_shm_get_image(c, root, 0, (int16_t)top, (uint16_t)width, (uint16_t)rows, ~0u,
                             XCB_IMAGE_FORMAT_Z_PIXMAP, seg, (uint32_t)offset);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: oneshot_floor FILE [QUALITY]\n");
        return 2;
    }
    const int quality = argc > 2 ? atoi(argv[2]) : 80;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "oneshot_floor: no X display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const size_t half = (size_t)width * 4 * kBandRows;

    const int id = shmget(IPC_PRIVATE, 2 * half, IPC_CREAT | 0600);
    unsigned char *base = id < 0 ? NULL : shmat(id, NULL, 0);
    if (!base || base == (void *)-1) {
        fprintf(stderr, "oneshot_floor: no shared memory\n");
        return 1;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_generic_error_t *err = xcb_request_check(c, xcb_shm_attach_checked(c, seg, (uint32_t)id, 0));
    shmctl(id, IPC_RMID, NULL);
    if (err) {
        fprintf(stderr, "oneshot_floor: the server refused the segment\n");
        return 1;
    }

    FILE *out = fopen(argv[1], "wb");
    if (!out) {
        perror("oneshot_floor");
        return 1;
    }
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);

    int rows = height < kBandRows ? height : kBandRows;
    xcb_shm_get_image_cookie_t cookie = askBand(c, screen->root, seg, width, 0, rows, 0);
    for (int top = 0, which = 0; top < height; which ^= 1) {
        free(xcb_shm_get_image_reply(c, cookie, &err));
        if (err) {
            fprintf(stderr, "oneshot_floor: grab refused\n");
            return 1;
        }
        // The next band goes to the other half while this one is encoded.
        const int next = top + rows, nextRows = height - next < kBandRows ? height - next : kBandRows;
        if (next < height) {
            cookie = askBand(c, screen->root, seg, width, next, nextRows, (size_t)(which ^ 1) * half);
            xcb_flush(c);
        }
        unsigned char *band = base + (size_t)which * half;
        for (int y = 0; y < rows; ++y) {
            JSAMPROW row = band + (size_t)y * width * 4;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        top = next;
        rows = nextRows;
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const int closed = fclose(out);
    xcb_disconnect(c);
    return closed == 0 ? 0 : 1;
}
