/*
 * Paints one image straight onto another program's X11 window, over an xcb connection of its own.
 * DrawStillPreview polls the window until it is viewable, lets the caller's callbacks stop it,
 * checks that the server's pixel layout matches 32-bit QImage words, then sends the scaled picture
 * in strips and waits for the server to catch up. Each early return gives its reason as a
 * TPreviewResult, and no drawing request is sent before the checks have passed. ParseWindowId
 * turns text into the id that the drawing takes.
 */
#include "platform/core/StillPreview.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

struct Connection {
    xcb_connection_t *c = nullptr;
    // xcb_connect hands back an object even when connecting failed, and that one must be released
    // as well; the destructor covers each return path.
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

// xcb allocates replies with malloc, so they are released with free rather than delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

// Bits per pixel of the server's image format for a depth, 0 when it has none.
int bitsPerPixel(const xcb_setup_t *setup, uint8_t depth)
{
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

// The visual of a window, to check that pixels are plain 8-bit red, green, blue.
const xcb_visualtype_t *findVisual(const xcb_setup_t *setup, xcb_visualid_t id)
{
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data;
    return nullptr;
}

} // namespace

TPreviewResult DrawStillPreview(quint32 windowId, const QImage &picture, const TPreviewWait &wait)
{
    Connection conn;
    conn.c = xcb_connect(nullptr, nullptr);
    if (!conn.c || xcb_connection_has_error(conn.c))
        return TPreviewResult::NoDisplay;

    xcb_visualid_t visual = 0;
    // A negative timeout counts as 0. The window is looked at before the deadline is tested, so
    // even then a window already on screen is drawn on.
    const QDeadlineTimer deadline(qMax(0, wait.TimeoutMs));
    for (;;) {
        auto attr = reply(xcb_get_window_attributes_reply(conn.c, xcb_get_window_attributes(conn.c, windowId),
                                                          nullptr));
        if (!attr)
            return TPreviewResult::WindowGone;
        if (attr->map_state == XCB_MAP_STATE_VIEWABLE) {
            visual = attr->visual;
            break;
        }
        if (wait.KeepWaiting && !wait.KeepWaiting())
            return TPreviewResult::WindowGone;
        if (deadline.hasExpired())
            return TPreviewResult::NotShown;
        // The sleep is cut to the time left but is at least 1 ms: with PollMs 20 and 5 ms left it
        // sleeps 5 ms, then looks once more before giving up.
        const qint64 left = qMax<qint64>(1, deadline.remainingTime());
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(qMax(1, wait.PollMs), left)));
    }
    if (wait.WhenShown && !wait.WhenShown())
        return TPreviewResult::Declined;

    // The size is asked for after WhenShown has run, so a resize during that callback is taken
    // into account. The window may also have gone by now, which shows as a null reply.
    auto geo = reply(xcb_get_geometry_reply(conn.c, xcb_get_geometry(conn.c, windowId), nullptr));
    if (!geo)
        return TPreviewResult::WindowGone;
    const int w = geo->width;
    const int h = geo->height;
    const xcb_setup_t *setup = xcb_get_setup(conn.c);
    const xcb_visualtype_t *vis = findVisual(setup, visual);
    // The pixels are sent without conversion, so depth, bits per pixel, colour masks and byte
    // order must all match. A 16-bit visual, for example, ends here.
    if ((geo->depth != 24 && geo->depth != 32) || bitsPerPixel(setup, geo->depth) != 32 || !vis ||
        vis->red_mask != 0xFF0000u || vis->green_mask != 0x00FF00u || vis->blue_mask != 0x0000FFu ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return TPreviewResult::Unsupported;
    if (w <= 0 || h <= 0)
        return TPreviewResult::Drawn;

    // 0xAARRGGBB words in little-endian order are the server's B, G, R, pad bytes.
    QImage img = picture.convertToFormat(QImage::Format_RGB32)
                     .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    const xcb_gcontext_t gc = xcb_generate_id(conn.c);
    xcb_create_gc(conn.c, gc, windowId, 0, nullptr);
    // The server states its limit in 4-byte units, and 64 bytes are kept back for the request's
    // own header. With a limit of 65535 units and a width of 1000, (262140 - 64) / 4000 gives 65
    // rows a request, so a height of 200 goes out as 65, 65, 65 and 5 rows.
    const uint32_t maxBytes = xcb_get_maximum_request_length(conn.c) * 4u;
    const int rowBytes = w * 4;
    const int rowsPerRequest = qMax(1, int((maxBytes - 64) / uint32_t(rowBytes)));
    for (int y = 0; y < h; y += rowsPerRequest) {
        const int rows = qMin(rowsPerRequest, h - y);
        QByteArray data;
        data.reserve(rows * rowBytes);
        for (int r = 0; r < rows; ++r)
            data.append(reinterpret_cast<const char *>(img.constScanLine(y + r)), rowBytes);
        xcb_put_image(conn.c, XCB_IMAGE_FORMAT_Z_PIXMAP, windowId, gc, uint16_t(w), uint16_t(rows), 0, int16_t(y), 0,
                      geo->depth, uint32_t(data.size()), reinterpret_cast<const uint8_t *>(data.constData()));
    }
    xcb_free_gc(conn.c, gc);
    // A round trip makes sure the server has drawn everything before we leave.
    free(xcb_get_input_focus_reply(conn.c, xcb_get_input_focus(conn.c), nullptr));
    return TPreviewResult::Drawn;
}

// Leaves 'id' untouched when it returns false. " 0x1A " is trimmed, loses its prefix and is read
// in base 16 as 26; "1A" without the prefix is refused.
bool ParseWindowId(const QString &text, quint32 &id)
{
    QString t = text.trimmed();
    int base = 10;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        base = 16;
    }
    if (t.isEmpty())
        return false;
    // toULongLong is more lenient than this: it would take a sign or, in base 16, a second "0x".
    // Checking each character first rules those out.
    for (QChar c : t) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(base == 16 && hexLetter))
            return false;
    }
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, base);
    // The number is parsed in 64 bits so that 0x100000000 is seen as too large instead of being
    // cut to 0.
    if (!ok || v == 0 || v > 0xFFFFFFFFull)
        return false;
    id = static_cast<quint32>(v);
    return true;
}
