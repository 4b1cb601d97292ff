/*
 * Builds scanner frames by hand and checks the QImage that seitenbild makes of them. rahmen puts
 * one SANE frame together from its parameters and raw data, while bytes and worte supply that data
 * as 8-bit or 16-bit values. Both tests run a table of cases through seitenbild, which takes the
 * frames of one page and a resolution. The first table expects a null image, the second checks
 * format, size, resolution and chosen pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/scan/Seitenbild.h"

using platform::scan::Rahmen;
using platform::scan::seitenbild;

namespace {

// `art` as a backend writes it, also a type the enum does not list.
Rahmen rahmen(int art, int tiefe, int ppl, int bpl, int zeilen, QByteArray daten, bool letzter = true) {
    Rahmen r;
    // Copied as raw bytes because converting an int outside the enum's range to the enum type is
    // undefined. This needs the enum to be as large as an int.
    std::memcpy(&r.parameter.format, &art, sizeof art);
    r.parameter.last_frame = letzter;
    r.parameter.depth = tiefe;
    r.parameter.pixels_per_line = ppl;
    r.parameter.bytes_per_line = bpl;
    r.parameter.lines = zeilen;
    r.daten = std::move(daten);
    return r;
}

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray a;
    // Values from 128 to 255 may turn negative as char but keep their bit pattern, so 0xFF arrives
    // as the byte 0xFF.
    for (int x : b) a.append(static_cast<char>(x));
    return a;
}

QByteArray worte(std::initializer_list<quint16> w) {
    QByteArray a;
    // The two bytes go in as they lie in memory, so the samples have the byte order of the host,
    // as SANE delivers them.
    for (quint16 x : w) a.append(reinterpret_cast<const char*>(&x), 2);
    return a;
}

// The rest of a case is kept plausible so that the named reason decides. Four RGB pixels at 8 bit
// need 12 bytes but the line has 8; the 12-bit frame holds exactly the 3 bytes its 2 pixels would
// take; the frame with 0 lines still carries data for two.
TEST(Seitenbild, FramesThatCannotBeReadGiveNoImage) {
    const struct {
        const char* name;
        std::vector<Rahmen> rahmen;
    } faelle[] = {
        {"less than one line", {rahmen(SANE_FRAME_GRAY, 8, 4, 4, 2, bytes({1, 2, 3}))}},
        {"line shorter than its pixels", {rahmen(SANE_FRAME_RGB, 8, 4, 8, 1, QByteArray(8, 'x'))}},
        {"unknown depth", {rahmen(SANE_FRAME_GRAY, 12, 2, 3, 1, QByteArray(3, 'x'))}},
        {"no lines", {rahmen(SANE_FRAME_GRAY, 8, 2, 2, 0, QByteArray(4, 'x'))}},
        {"compressed frame", {rahmen(0x0B /* JPEG */, 8, 2, 2, 1, QByteArray(2, 'x'))}},
        {"two frames",
         {rahmen(SANE_FRAME_RED, 8, 2, 2, 1, QByteArray(2, 'x'), false),
          rahmen(SANE_FRAME_GREEN, 8, 2, 2, 1, QByteArray(2, 'x'))}},
        {"three bands of different width",
         {rahmen(SANE_FRAME_RED, 8, 2, 2, 1, QByteArray(2, 'x'), false),
          rahmen(SANE_FRAME_GREEN, 8, 3, 3, 1, QByteArray(3, 'x'), false),
          rahmen(SANE_FRAME_BLUE, 8, 2, 2, 1, QByteArray(2, 'x'))}},
        {"one band twice",
         {rahmen(SANE_FRAME_RED, 8, 2, 2, 1, QByteArray(2, 'x'), false),
          rahmen(SANE_FRAME_RED, 8, 2, 2, 1, QByteArray(2, 'x'), false),
          rahmen(SANE_FRAME_BLUE, 8, 2, 2, 1, QByteArray(2, 'x'))}},
    };
    for (const auto& f : faelle) EXPECT_TRUE(seitenbild(f.rahmen, 100).isNull()) << f.name;
}

// With a line count of -1 the height follows from the data: 7 bytes at 3 per line give 2 full
// lines, and the seventh byte is dropped. The third byte of each line there (99) is padding and
// must not show up as a pixel.
TEST(Seitenbild, PixelsComeOutWhereTheDeviceSentThem) {
    const QRgb S = qRgb(0, 0, 0), W = qRgb(255, 255, 255);
    const struct {
        const char* name;
        std::vector<Rahmen> rahmen;
        QImage::Format format;
        int breite, hoehe;
        // Colours as QImage::pixel returns them, with 8 bits per channel, also for the 16-bit
        // formats.
        std::vector<std::pair<QPoint, QRgb>> pixel;
    } faelle[] = {
        // 1 bit: a set bit is black; the second byte of each line is padding.
        {"line art with padding",
         {rahmen(SANE_FRAME_GRAY, 1, 3, 2, 2, bytes({0b10100000, 0xFF, 0b01000000, 0x00}))},
         QImage::Format_Mono,
         3,
         2,
         {{{0, 0}, S}, {{1, 0}, W}, {{2, 0}, S}, {{0, 1}, W}, {{1, 1}, S}}},
        {"grey, height unknown, last line incomplete",
         {rahmen(SANE_FRAME_GRAY, 8, 2, 3, -1, bytes({10, 20, 99, 30, 40, 99, 50}))},
         QImage::Format_Grayscale8,
         2,
         2,
         {{{0, 0}, qRgb(10, 10, 10)}, {{1, 1}, qRgb(40, 40, 40)}}},
        {"grey 16 bit",
         {rahmen(SANE_FRAME_GRAY, 16, 2, 4, 1, worte({0xFFFF, 0x0000}))},
         QImage::Format_Grayscale16,
         2,
         1,
         {{{0, 0}, W}, {{1, 0}, S}}},
        {"colour",
         {rahmen(SANE_FRAME_RGB, 8, 2, 6, 1, bytes({255, 0, 0, 0, 0, 255}))},
         QImage::Format_RGB888,
         2,
         1,
         {{{0, 0}, qRgb(255, 0, 0)}, {{1, 0}, qRgb(0, 0, 255)}}},
        {"colour 16 bit",
         {rahmen(SANE_FRAME_RGB, 16, 1, 6, 1, worte({0, 0xFFFF, 0}))},
         QImage::Format_RGBX64,
         1,
         1,
         {{{0, 0}, qRgb(0, 255, 0)}}},
        // Colour at 1 bit lights a channel per set bit: pixel 0 red and blue, pixel 1 nothing.
        {"colour 1 bit",
         {rahmen(SANE_FRAME_RGB, 1, 2, 1, 1, bytes({0b10100000}))},
         QImage::Format_RGB888,
         2,
         1,
         {{{0, 0}, qRgb(255, 0, 255)}, {{1, 0}, S}}},
        {"three passes at 1 bit",
         {rahmen(SANE_FRAME_RED, 1, 2, 1, 1, bytes({0b10000000}), false),
          rahmen(SANE_FRAME_GREEN, 1, 2, 1, 1, bytes({0b11000000}), false),
          rahmen(SANE_FRAME_BLUE, 1, 2, 1, 1, bytes({0b00000000}))},
         QImage::Format_RGB888,
         2,
         1,
         {{{0, 0}, qRgb(255, 255, 0)}, {{1, 0}, qRgb(0, 255, 0)}}},
        {"three passes in any order",
         {rahmen(SANE_FRAME_BLUE, 8, 1, 1, 1, bytes({30}), false),
          rahmen(SANE_FRAME_RED, 8, 1, 1, 1, bytes({10}), false), rahmen(SANE_FRAME_GREEN, 8, 1, 1, 1, bytes({20}))},
         QImage::Format_RGB888,
         1,
         1,
         {{{0, 0}, qRgb(10, 20, 30)}}},
    };
    for (const auto& f : faelle) {
        // 254 dots per inch are 10 per millimetre, which gives the round 10000 dots per metre
        // expected below.
        const QImage b = seitenbild(f.rahmen, 254);
        // Ends the test at a null image, since the pixel checks below need a real one.
        ASSERT_FALSE(b.isNull()) << f.name;
        EXPECT_EQ(b.format(), f.format) << f.name;
        EXPECT_EQ(b.size(), QSize(f.breite, f.hoehe)) << f.name;
        EXPECT_EQ(b.dotsPerMeterX(), 10000) << f.name;
        for (const auto& [p, farbe] : f.pixel)
            EXPECT_EQ(b.pixel(p), farbe) << f.name << " at " << p.x() << "," << p.y();
    }
}

}  // namespace
