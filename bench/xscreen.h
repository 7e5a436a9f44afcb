// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of a private X server read from outside, and input faked on it through XTest:
// what the benchmarks that watch the real program need. Nothing here knows the meter but
// where its target field is drawn.
#pragma once

#include <QImage>
#include <QPoint>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

inline std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void sleepUntilNs(std::int64_t ns) {
    const timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

class XScreen {
public:
    explicit XScreen(const std::string& display) {
        m_c = xcb_connect(display.c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XScreen() { xcb_disconnect(m_c); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    bool ok() const { return !xcb_connection_has_error(m_c); }

    QImage grab(int x, int y, int w, int h) const {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(w), std::uint16_t(h), ~0u),
            nullptr);
        if (!r)
            return {};
        const QImage image =
            QImage(xcb_get_image_data(r), w, h, w * 4, QImage::Format_RGB32).copy();
        std::free(r);
        return image;
    }

    // The target field's top-left corner: its frame's top edge is a run of 205 cyan pixels
    // two pixels in from the corner.
    QPoint findTargetField() const {
        const QImage screen = grab(0, 0, 1024, 768);
        for (int y = 0; y < screen.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            int run = 0;
            for (int x = 0; x < screen.width(); ++x) {
                run = (line[x] & 0xFFFFFF) == 0x00FFFF ? run + 1 : 0;
                if (run == 205)
                    return QPoint(x - 204 - 2, y - 2);
            }
        }
        return QPoint(-1, -1);
    }

    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0) {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, m_root, std::int16_t(x),
                            std::int16_t(y), 0);
        xcb_flush(m_c);
    }
    void click() {
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

} // namespace bench
