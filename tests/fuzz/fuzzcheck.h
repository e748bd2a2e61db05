/*
 * Turns raw fuzzer input into Qt bytes and aborts the run when a stated property fails. The UTF-8
 * check walks the input one sequence at a time, using nothing of Qt's decoders, so a target can
 * hold another decoder's verdict against it. Nothing here keeps state between inputs.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdio>
#include <cstdlib>

// A property that every input must keep; libFuzzer saves the input that breaks it.
#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Copies by explicit length, so zero bytes inside the input are kept and size 0 gives an empty
// array.
inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// RFC 3629: the well-formed byte sequences, nothing else (no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut off).
inline bool FuzzValidUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    const auto at = [&](qsizetype k) { return unsigned(quint8(bytes[k])); };
    // The bounds test comes first, so a sequence cut off at the end fails without reading past it.
    const auto cont = [&](qsizetype k, unsigned low = 0x80, unsigned high = 0xBF) {
        return k < bytes.size() && at(k) >= low && at(k) <= high;
    };
    while (i < bytes.size()) {
        const unsigned b = at(i);
        if (b <= 0x7F) {
            i += 1;
        } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            i += 2;
        } else if (b == 0xE0 && cont(i + 1, 0xA0) && cont(i + 2)) {
            // A second byte below A0 would be overlong: E0 80 80 spells U+0000.
            i += 3;
        } else if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && cont(i + 1) && cont(i + 2)) {
            i += 3;
        } else if (b == 0xED && cont(i + 1, 0x80, 0x9F) && cont(i + 2)) {
            // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 9F.
            i += 3;
        } else if (b == 0xF0 && cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3)) {
            i += 4;
        } else if (b >= 0xF1 && b <= 0xF3 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            i += 4;
        } else if (b == 0xF4 && cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3)) {
            // F4 90 80 80 would already be U+110000.
            i += 4;
        } else {
            // Also reached by a stray continuation byte and by the leads C0, C1 and F5 to FF.
            return false;
        }
    }
    return true;
}
