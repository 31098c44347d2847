#ifndef PAGEFORMS_H
#define PAGEFORMS_H

#include <sane/sane.h>

// Other forms of a scanned page, made before it is handed to the page
// writer. Black-and-white forms follow the page files' convention: a set bit
// is black, the leftmost pixel in the high bit, rows of pixels / 8 + 1 bytes,
// white to start with. Each function returns a new buffer (malloc; the
// caller frees it and the old one) and rewrites p for it, or nullptr when
// there is no such form, p unchanged then.

unsigned maxChannel(unsigned r, unsigned g, unsigned b);
unsigned minChannel(unsigned r, unsigned g, unsigned b);

// Colour detection: an 8-bit colour page with fewer than sensitivity / 1000
// of its pixels coloured (channels more than 10 apart) becomes black and
// white (grey below 196 is black).
unsigned char *ColorDetectionForm(const unsigned char *page, SANE_Parameters *p, int sensitivity);

// Multi-stream: colour gives 8-bit grey, 8-bit grey gives black and white
// (grey below 168 is black), black and white gives nothing more.
unsigned char *MultiStreamForm(const unsigned char *page, SANE_Parameters *p);

#endif
