// Preloaded into a program by bench/startup.sh (LD_PRELOAD): the first image that the program sends to
// the X server is its first paint reaching the screen. The moment (CLOCK_REALTIME, nanoseconds) goes to
// the file named by ORMA_FIRST_PAINT_FILE, once; the program itself is not changed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// The two calls as libxcb declares them (the types spelt out, so that no development package is needed).
typedef struct {
    unsigned int sequence;
} xcb_void_cookie_t;
typedef struct xcb_connection_t xcb_connection_t;
typedef uint32_t xcb_drawable_t;
typedef uint32_t xcb_gcontext_t;
typedef uint32_t xcb_shm_seg_t;

static atomic_flag noted = ATOMIC_FLAG_INIT;

static void NoteFirstPaint(void) {
    if (atomic_flag_test_and_set(&noted))
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("ORMA_FIRST_PAINT_FILE");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (!file)
        return;
    fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fclose(file);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height, int16_t dst_x,
                                    int16_t dst_y, uint8_t depth, uint8_t format, uint8_t send_event,
                                    xcb_shm_seg_t shmseg, uint32_t offset) {
    NoteFirstPaint();
    xcb_void_cookie_t (*next)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t, uint16_t,
                              uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t,
                              xcb_shm_seg_t, uint32_t) = dlsym(RTLD_NEXT, "xcb_shm_put_image");
    return next(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x, dst_y,
                depth, format, send_event, shmseg, offset);
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t* data) {
    NoteFirstPaint();
    xcb_void_cookie_t (*next)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t,
                              int16_t, int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*) =
        dlsym(RTLD_NEXT, "xcb_put_image");
    return next(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}
