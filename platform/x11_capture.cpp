/*
 * Reads the pixels of X11 windows over a connection of its own and returns them as RGB bytes,
 * three to a pixel, row by row from the top. A whole window is read from its composite pixmap; a
 * region is read from the root window, once sample points show that the window is on top there.
 * Both ways go through read_pixels, which prefers shared memory and falls back on XGetImage, and
 * end in ximage_rgb. The functions that use the connection hold capture_mutex throughout, since
 * they share capture_state.
 */
#include "platform/x11_capture.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

namespace vantrel::platform {

namespace {

constexpr uint32_t kMinClientSide = 200;
// This minimum also keeps the sample points of capture_window_region in order: for a width of 8
// they lie at offsets 2, 4 and 5.
constexpr uint32_t kMinRegionSide = 8;

// The captures' own connection. It stays open: an automatic redirection lasts
// only as long as the connection that made it, and redirecting again would make
// the window draw itself again each time.
struct CaptureDisplay {
    Display* display = nullptr;
    bool composite = false;
    bool shm = false;
    bool shm_allowed = true;
    // Windows redirected on this connection. An id leaves the set when reading its pixmap fails.
    std::set<X11Window> redirected;
};

std::mutex capture_mutex;   // one capture at a time on the one connection
CaptureDisplay capture_state;

// Opens the connection on first use and asks once what the server supports. The caller holds
// capture_mutex. A failed open leaves `display` null, so the next call tries again.
Display* capture_display() {
    auto& s = capture_state;
    if (s.display) return s.display;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 2;
    // Naming a window's pixmap came with version 0.2.
    s.composite = XCompositeQueryExtension(s.display, &event_base, &error_base) &&
                  XCompositeQueryVersion(s.display, &major, &minor) && (major > 0 || minor >= 2);
    s.shm = XShmQueryExtension(s.display);
    return s.display;
}

struct Channel {
    unsigned shift = 0, bits = 0;
};

// Splits a colour mask into its position and width: 0xF800 gives shift 11 and 5 bits. A zero mask
// is refused first, as it has no lowest set bit to shift down to.
std::optional<Channel> channel_of(unsigned long mask) {
    if (mask == 0) return std::nullopt;
    Channel c;
    c.shift = static_cast<unsigned>(std::countr_zero(mask));
    const unsigned long shifted = mask >> c.shift;
    c.bits = static_cast<unsigned>(std::popcount(shifted));
    // Adding 1 to a single run of ones clears it: 11111 & 100000 is 0. A mask with a gap keeps a
    // bit: 101 & 110 is 100.
    if ((shifted & (shifted + 1)) != 0) return std::nullopt;   // not one run of bits
    return c;
}

uint8_t to_byte(unsigned long pixel, const Channel& c) {
    const unsigned long v = (pixel >> c.shift) & ((1ul << c.bits) - 1);
    if (c.bits == 8) return static_cast<uint8_t>(v);
    const unsigned long max = (1ul << c.bits) - 1;
    // Scales to 0..255, rounding to the nearest: in a 5-bit channel 31 becomes 255, and 16 becomes
    // (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// The image's pixels as picture bytes; masks missing from the image come from
// the visual, since images of pixmaps carry none.
std::optional<std::vector<uint8_t>> image_pixels(XImage* image, const Visual* visual) {
    if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0) {
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
    }
    return ximage_rgb(*image);
}

// Has the server write the pixels straight into a memory segment both sides have mapped, which
// spares sending them over the connection. With no result, read_pixels goes on to XGetImage.
std::optional<std::vector<uint8_t>> read_with_shm(Display* d, Drawable drawable, int x, int y, unsigned w, unsigned h,
                                                  Visual* visual, int depth) {
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info, w, h);
    if (!image) return std::nullopt;
    // Sized by bytes_per_line, which includes any padding at the end of a row.
    info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (info.shmid < 0) {
        XDestroyImage(image);
        return std::nullopt;
    }
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    if (info.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(info.shmid, IPC_RMID, nullptr);
        // XDestroyImage frees whatever `data` points to, so it must not see the failed mapping's
        // address.
        image->data = nullptr;
        XDestroyImage(image);
        return std::nullopt;
    }
    info.readOnly = False;
    const bool attached = XShmAttach(d, &info);
    // Once the server holds the segment it can be marked for removal, so no
    // segment outlives this process whatever happens next.
    XSync(d, False);
    // Linux keeps a segment marked this way until its last user detaches, so both sides can go on
    // using it below.
    shmctl(info.shmid, IPC_RMID, nullptr);
    std::optional<std::vector<uint8_t>> out;
    if (attached && XShmGetImage(d, drawable, image, x, y, AllPlanes)) out = image_pixels(image, visual);
    XShmDetach(d, &info);
    // Waits until the server has dealt with the detach before the memory is unmapped here.
    XSync(d, False);
    shmdt(info.shmaddr);
    // The pixels were in the segment, not on the heap, so XDestroyImage must not free them.
    image->data = nullptr;
    XDestroyImage(image);
    return out;
}

std::optional<std::vector<uint8_t>> read_pixels(Display* d, Drawable drawable, int x, int y, unsigned w, unsigned h,
                                                Visual* visual, int depth) {
    // In a TrueColor visual the masks give the colour directly; in the palette classes a pixel is
    // an index into a colour map, which the masks can't decode.
    if (!visual || visual->c_class != TrueColor) return std::nullopt;
    if (capture_state.shm && capture_state.shm_allowed)
        if (auto bytes = read_with_shm(d, drawable, x, y, w, h, visual, depth)) return bytes;
    XImage* image = XGetImage(d, drawable, x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    auto out = image_pixels(image, visual);
    XDestroyImage(image);
    return out;
}

// The child of the root that holds `window` (with a window manager, its frame).
X11Window top_level_of(Display* d, X11Window window, X11Window root) {
    X11Window w = window;
    // Climbs parent by parent, with a limit because windows may be given new parents between the
    // queries. The result is 0 when the root isn't reached within 64 steps.
    for (int depth = 0; depth < 64; ++depth) {
        X11Window root_back = 0, parent = 0;
        X11Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root_back, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        // Only a root has no parent, so this is reached when `window` is a root itself.
        if (parent == 0) return 0;
        w = parent;
    }
    return 0;
}

bool fits_i16(int64_t v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

}  // namespace

// Unpacks an image of any TrueColor-like layout into tightly packed RGB. Nothing is returned when
// a mask is empty or broken up, or when the image has no area. A 1920 by 1080 image gives
// 6,220,800 bytes.
std::optional<std::vector<uint8_t>> ximage_rgb(const XImage& image) {
    const auto red = channel_of(image.red_mask), green = channel_of(image.green_mask),
               blue = channel_of(image.blue_mask);
    if (!red || !green || !blue || image.width <= 0 || image.height <= 0) return std::nullopt;
    const auto w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    std::vector<uint8_t> out(w * h * 3);
    // The common layout, 32-bit little-endian pixels with 8-bit channels, is read by plain shifts;
    // everything else goes through a function call for each pixel and to_byte.
    const bool direct = image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
                        std::endian::native == std::endian::little && red->bits == 8 && green->bits == 8 &&
                        blue->bits == 8;
    uint8_t* dst = out.data();
    for (size_t y = 0; y < h; ++y) {
        if (direct) {
            // Rows are bytes_per_line apart, which may be more than the width times 4.
            const char* row = image.data + y * static_cast<size_t>(image.bytes_per_line);
            for (size_t x = 0; x < w; ++x, dst += 3) {
                uint32_t pixel;
                std::memcpy(&pixel, row + x * 4, 4);
                dst[0] = static_cast<uint8_t>(pixel >> red->shift);
                dst[1] = static_cast<uint8_t>(pixel >> green->shift);
                dst[2] = static_cast<uint8_t>(pixel >> blue->shift);
            }
        } else {
            for (size_t x = 0; x < w; ++x, dst += 3) {
                // XGetPixel reads through the image's own functions, which XCreateImage fills in.
                const unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), static_cast<int>(x), static_cast<int>(y));
                dst[0] = to_byte(pixel, *red);
                dst[1] = to_byte(pixel, *green);
                dst[2] = to_byte(pixel, *blue);
            }
        }
    }
    return out;
}

std::optional<ClientSize> client_area_size(X11Window window) {
    std::lock_guard lock(capture_mutex);
    Display* d = capture_display();
    if (!d) return std::nullopt;
    // Set before the first request on the window, which may have closed already: Xlib's default
    // handler ends the process on an X error. Declared after the lock, the trap is gone before
    // another capture can start.
    X11ErrorTrap trap(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a) || a.width < 0 || a.height < 0) return std::nullopt;
    return ClientSize{static_cast<uint32_t>(a.width), static_cast<uint32_t>(a.height)};
}

std::optional<Picture> capture_window_bitmap(X11Window window) {
    std::lock_guard lock(capture_mutex);
    Display* d = capture_display();
    if (!d || !capture_state.composite) return std::nullopt;
    X11ErrorTrap trap(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    if (a.width < static_cast<int>(kMinClientSide) || a.height < static_cast<int>(kMinClientSide)) return std::nullopt;
    // An unmapped (or minimised) window has no contents to name.
    if (a.map_state != IsViewable) return std::nullopt;
    if (!capture_state.redirected.contains(window)) {
        // The server now keeps the window's contents off screen while still showing them as
        // before, so parts covered by other windows can be read too.
        XCompositeRedirectWindow(d, window, CompositeRedirectAutomatic);
        capture_state.redirected.insert(window);
    }
    // Named afresh for each capture, because the server gives a window a new pixmap when it is
    // resized or mapped again; the old name would keep showing the old contents.
    const Pixmap pixmap = XCompositeNameWindowPixmap(d, window);
    auto bytes = read_pixels(d, pixmap, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                             a.visual, a.depth);
    XFreePixmap(d, pixmap);
    if (!bytes) {
        // The id may now name another window, one never redirected: redirect again next time.
        capture_state.redirected.erase(window);
        return std::nullopt;
    }
    return Picture{std::move(*bytes), static_cast<uint32_t>(a.width), static_cast<uint32_t>(a.height)};
}

// Needs no composite extension: it copies what the screen shows, and so gives nothing when another
// window lies over one of the sample points. `x` and `y` count from the window's upper left
// corner.
std::optional<Picture> capture_window_region(X11Window window, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    if (width < kMinRegionSide || height < kMinRegionSide) return std::nullopt;
    if (width > std::numeric_limits<uint16_t>::max() || height > std::numeric_limits<uint16_t>::max())
        return std::nullopt;
    std::lock_guard lock(capture_mutex);
    Display* d = capture_display();
    if (!d) return std::nullopt;
    X11ErrorTrap trap(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    const X11Window root = a.root;
    int sx = 0, sy = 0;
    X11Window child = 0;
    if (!XTranslateCoordinates(d, window, root, 0, 0, &sx, &sy, &child)) return std::nullopt;
    // The server reports children of the root for a point on the screen, so the comparison below
    // needs the frame around the window, not the window itself.
    const X11Window top = top_level_of(d, window, root);
    if (!top) return std::nullopt;

    // The protocol carries coordinates in 16 bits.
    const int64_t left = int64_t{sx} + x, upper = int64_t{sy} + y;
    // Three columns and three rows make nine points, set slightly in from the edges: a region 100
    // wide at 500 is tested at 502, 550 and 597.
    const int64_t xs[3] = {left + 2, left + width / 2, left + width - 3};
    const int64_t ys[3] = {upper + 2, upper + height / 2, upper + height - 3};
    // The first and last values bound the middle ones, so checking these four covers every point
    // sent.
    if (!fits_i16(left) || !fits_i16(upper) || !fits_i16(xs[2]) || !fits_i16(ys[2])) return std::nullopt;
    for (int64_t px : xs)
        for (int64_t py : ys) {
            // The root's topmost mapped child under the point, as the server
            // finds it for the pointer: what the screen shows there.
            int rx = 0, ry = 0;
            X11Window under = 0;
            if (!XTranslateCoordinates(d, root, root, static_cast<int>(px), static_cast<int>(py), &rx, &ry, &under) ||
                under != top)
                return std::nullopt;
        }

    XWindowAttributes ra{};
    if (!XGetWindowAttributes(d, root, &ra)) return std::nullopt;
    // The drawable is the root here, so its visual and depth describe the pixels, not those of the
    // window.
    auto bytes = read_pixels(d, root, static_cast<int>(left), static_cast<int>(upper), width, height, ra.visual, ra.depth);
    if (!bytes) return std::nullopt;
    return Picture{std::move(*bytes), width, height};
}

void reset_x11_capture_for_tests() {
    std::lock_guard lock(capture_mutex);
    if (capture_state.display) XCloseDisplay(capture_state.display);
    const bool shm_allowed = capture_state.shm_allowed;
    // Closing the connection ended its redirections, so the set of redirected windows starts empty
    // again. shm_allowed is a setting of the tests, not of the connection, and is carried over.
    capture_state = CaptureDisplay{};
    capture_state.shm_allowed = shm_allowed;
}

void set_x11_capture_shm_for_tests(bool allowed) {
    std::lock_guard lock(capture_mutex);
    capture_state.shm_allowed = allowed;
}

}  // namespace vantrel::platform
