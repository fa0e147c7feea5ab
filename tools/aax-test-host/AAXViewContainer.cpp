/*
 * Shows a plug-in editor in a plain X11 top-level window and reports on it: it counts the window's
 * direct children and captures its pixels as a PNG file. The window is created, mapped and synced
 * in the constructor, and destroyed in the destructor, which still needs the display open.
 * SetViewSize records the editor's requested size, and screenshot reads exactly that width and
 * height. Each step ends with XSync so that later queries see the server's current state. The PNG
 * is assembled by hand: unfiltered RGB rows, zlib-compressed into one IDAT chunk between IHDR and
 * IEND.
 */
#include "AAXViewContainer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <vector>

namespace aaxhost
{
ViewContainer::ViewContainer (Display* d, int w, int h) : width (w), height (h), display (d)
{
    // Placed at 0,0 with border width 0, and border and background pixel 0.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) w, (unsigned) h, 0, 0, 0);
    XStoreName (display, window, "grw-aax-test-host");
    XMapWindow (display, window);
    // Syncing makes the window exist on the server before an editor is attached to it.
    XSync (display, False);
}

ViewContainer::~ViewContainer()
{
    XDestroyWindow (display, window);
    XSync (display, False);
}

int32_t ViewContainer::GetType() { return AAX_eViewContainer_Type_X11Window; }
// The X window id is passed as a pointer value; GetType tells the plug-in to read it as an X11
// window.
void* ViewContainer::GetPtr() { return (void*) window; }

AAX_Result ViewContainer::SetViewSize (AAX_Point& size)
{
    // The stored size is updated even when it is zero or negative, but the window is resized only
    // for a positive size.
    width = (int) size.horz;
    height = (int) size.vert;
    if (width > 0 && height > 0)
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
    XSync (display, False);
    return 0;
}

int ViewContainer::childCount() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 on failure; on success it allocates the child list, which is freed here
    // because only its count is kept.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return (int) count;
}

namespace
{
void pngChunk (std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    const auto put = [&png] (const void* bytes, size_t size) {
        png.insert (png.end(), static_cast<const unsigned char*> (bytes), static_cast<const unsigned char*> (bytes) + size);
    };
    // A PNG chunk is a big-endian length, the 4-byte type, the data, then a CRC-32 computed over
    // type and data only.
    const unsigned char length[4] = { (unsigned char) (data.size() >> 24), (unsigned char) (data.size() >> 16),
                                      (unsigned char) (data.size() >> 8), (unsigned char) data.size() };
    put (length, 4);
    put (type, 4);
    put (data.data(), data.size());
    uLong crc = crc32 (0, (const Bytef*) type, 4);
    if (! data.empty())
        crc = crc32 (crc, data.data(), (uInt) data.size());
    const unsigned char c[4] = { (unsigned char) (crc >> 24), (unsigned char) (crc >> 16), (unsigned char) (crc >> 8), (unsigned char) crc };
    put (c, 4);
}
} // namespace

bool ViewContainer::screenshot (std::vector<unsigned char>& png) const
{
    XSync (display, False);
    XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    std::vector<unsigned char> raw;
    raw.reserve ((size_t) height * ((size_t) width * 3 + 1));
    for (int y = 0; y < height; ++y)
    {
        // Each PNG scanline starts with a filter-type byte; 0 means the row is stored unfiltered.
        raw.push_back (0);
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel (image, x, y);
            // The fixed shifts suit masks such as 0xFF0000, 0x00FF00 and 0x0000FF: pixel 0x123456
            // gives red 0x12, green 0x34, blue 0x56.
            raw.push_back ((unsigned char) ((pixel & image->red_mask) >> 16));
            raw.push_back ((unsigned char) ((pixel & image->green_mask) >> 8));
            raw.push_back ((unsigned char) (pixel & image->blue_mask));
        }
    }
    XDestroyImage (image);

    uLongf packedSize = compressBound ((uLong) raw.size());
    std::vector<unsigned char> packed (packedSize);
    // compress2 produces a zlib stream, which is what IDAT holds; packedSize comes back as the
    // real compressed length.
    if (compress2 (packed.data(), &packedSize, raw.data(), (uLong) raw.size(), 6) != Z_OK)
        return false;
    packed.resize (packedSize);

    png.assign ({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' });
    // The header bytes left at zero are compression method, filter method and interlace, all 0.
    std::vector<unsigned char> header (13, 0);
    for (int i = 0; i < 4; ++i)
    {
        header[(size_t) i] = (unsigned char) (width >> (24 - 8 * i));
        header[(size_t) (4 + i)] = (unsigned char) (height >> (24 - 8 * i));
    }
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    pngChunk (png, "IHDR", header);
    pngChunk (png, "IDAT", packed);
    pngChunk (png, "IEND", {});
    return true;
}
} // namespace aaxhost
