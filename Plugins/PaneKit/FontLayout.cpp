// Text layout with a bitmap font: one aligned line, or a word-wrapped block. Every character
// advances the pen by its width and the spacing; only printable ones count for alignment and
// wrapping.
#include <algorithm>
#include <cstdint>

#include "Plugins/PaneKit/Font.h"
#include "Plugins/PaneKit/TokenFile.h"

// Turns text into glyph positions for one aligned line or a word-wrapped block. The public measure
// and draw calls, for both text widths, end in two templates, LayoutLineOf and LayoutBoxOf, where
// measureOnly decides whether glyphs are drawn. Drawing first turns the vertical alignment into a
// top row through GlyphTop, which for a block needs its height measured beforehand. Positions are
// kept in 64 bits relative to the box and narrowed when they are handed on.
bool IsPrintableText(char c) {
    return IsPrintableChar(uint8_t(c));
}

namespace {

// In a box 100 wide, a line of 60 starts at 20 centred and at 40 on the right. A line of 120
// starts at 0 centred but at -20 on the right, so there its first characters are the ones that do
// not fit.
int64_t StartFor(int32_t hAlign, int64_t boxWidth, int64_t lineWidth) {
    if (hAlign == 1) return boxWidth > lineWidth ? (boxWidth - lineWidth) / 2 : 0;
    if (hAlign == 2) return boxWidth - lineWidth;
    return 0;
}

}  // namespace

// Middle alignment sits a little off the true centre: 45% of the free height plus an eighth of
// CharH, capped at the free height. With box height 100, block 16 and CharH 16, free is 84 and the
// offset 37 + 2 = 39. A block taller than the box starts at the top when middle-aligned, but above
// the box when bottom-aligned.
int32_t cFont::GlyphTop(int32_t vAlign, const sTextBox& box, int32_t blockHeight) const {
    const int64_t free = int64_t(box.h) - blockHeight;
    int64_t off = 0;
    if (vAlign == 1 && free >= 0) {
        off = std::min<int64_t>(free * 45 / 100 + CharH / 8, free);
    } else if (vAlign == 2) {
        off = free;
    }
    return int32_t(std::clamp<int64_t>(box.y + off, INT32_MIN, INT32_MAX));
}

bool cFont::MeasureLine(int32_t hAlign, const std::string& text, int32_t* width) {
    return LayoutLine(hAlign, text, nullptr, 0, sTextBox{}, sTextBox{}, sColor{}, true, width);
}

bool cFont::DrawLine(int32_t hAlign, int32_t vAlign, const std::string& text, cSurface* target,
                     const sTextBox& box, const sTextBox& clearBox, const sColor& colour) {
    return LayoutLine(hAlign, text, target, GlyphTop(vAlign, box, CharH), box, clearBox, colour,
                      false, nullptr);
}

bool cFont::MeasureBox(int32_t hAlign, const std::string& text, int32_t width, int32_t* height) {
    return LayoutBox(hAlign, text, nullptr, 0, sTextBox{0, 0, width, 0}, sTextBox{}, sColor{}, true,
                     height);
}

bool cFont::DrawBox(int32_t hAlign, int32_t vAlign, const std::string& text, cSurface* target,
                    const sTextBox& box, const sTextBox& clearBox, const sColor& colour) {
    int32_t blockHeight = 0;
    // Measured with the same box.w as the drawing below, so both wrap the text at the same places
    // and the height matches what is drawn.
    MeasureBox(hAlign, text, box.w, &blockHeight);
    return LayoutBox(hAlign, text, target, GlyphTop(vAlign, box, blockHeight), box, clearBox,
                     colour, false, nullptr);
}

bool cFont::MeasureLine(int32_t hAlign, const std::u16string& text, int32_t* width) {
    return LayoutLineOf(hAlign, text, nullptr, 0, sTextBox{}, sTextBox{}, sColor{}, true, width);
}

bool cFont::DrawLine(int32_t hAlign, int32_t vAlign, const std::u16string& text, cSurface* target,
                     const sTextBox& box, const sTextBox& clearBox, const sColor& colour) {
    return LayoutLineOf(hAlign, text, target, GlyphTop(vAlign, box, CharH), box, clearBox, colour,
                        false, nullptr);
}

bool cFont::MeasureBox(int32_t hAlign, const std::u16string& text, int32_t width, int32_t* height) {
    return LayoutBoxOf(hAlign, text, nullptr, 0, sTextBox{0, 0, width, 0}, sTextBox{}, sColor{},
                       true, height);
}

bool cFont::DrawBox(int32_t hAlign, int32_t vAlign, const std::u16string& text, cSurface* target,
                    const sTextBox& box, const sTextBox& clearBox, const sColor& colour) {
    int32_t blockHeight = 0;
    MeasureBox(hAlign, text, box.w, &blockHeight);
    return LayoutBoxOf(hAlign, text, target, GlyphTop(vAlign, box, blockHeight), box, clearBox,
                       colour, false, nullptr);
}

bool cFont::LayoutLine(int32_t hAlign, const std::string& text, cSurface* target, int32_t glyphTop,
                       const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                       bool measureOnly, int32_t* width) {
    return LayoutLineOf(hAlign, text, target, glyphTop, box, clearBox, colour, measureOnly, width);
}

bool cFont::LayoutBox(int32_t hAlign, const std::string& text, cSurface* target, int32_t glyphTop,
                      const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                      bool measureOnly, int32_t* height) {
    return LayoutBoxOf(hAlign, text, target, glyphTop, box, clearBox, colour, measureOnly, height);
}

template <class tText>
bool cFont::LayoutLineOf(int32_t hAlign, const tText& text, cSurface* target, int32_t glyphTop,
                         const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                         bool measureOnly, int32_t* width) {
    // An unloaded font, or a box with a negative origin or width, skips the layout and also
    // BeginDraw and EndDraw, which must stay paired.
    const bool active = mLoaded && box.w >= 0 && box.x >= 0 && box.y >= 0;
    const int64_t off = int64_t(glyphTop) - box.y;
    if (active) BeginDraw(target, clearBox, measureOnly);
    int64_t end = 0;
    if (active && !text.empty()) {
        int64_t total = 0;
        for (auto c : text) {
            if (!IsPrintableText(c)) continue;
            int32_t w = 0;
            GetCharWidth(CharCode(c), &w);
            // The total includes the spacing after the last character; it is taken off again only
            // in the reported width. Three characters 5 wide with spacing 1 total 18, and
            // MeasureLine aligned left reports 17.
            total += w + InterCharW;
        }
        int64_t pen = StartFor(hAlign, box.w, total);
        const bool rowFits = off >= 0 && off + CharH <= box.h;
        for (auto c : text) {
            int32_t w = 0;
            GetCharWidth(CharCode(c), &w);
            // A glyph is drawn whole or not at all. The pen moves on past a skipped one, so the
            // others keep their places.
            if (!measureOnly && rowFits && pen >= 0 && pen + w <= box.w) {
                DrawGlyph(target, CharCode(c), int32_t(box.x + pen), int32_t(box.y + off), colour);
            }
            pen += w + InterCharW;
        }
        end = pen;
    }
    if (active) EndDraw(measureOnly);
    if (width) *width = int32_t(std::clamp<int64_t>(end - InterCharW, INT32_MIN, INT32_MAX));
    return true;
}

template <class tText>
bool cFont::LayoutBoxOf(int32_t hAlign, const tText& text, cSurface* target, int32_t glyphTop,
                        const sTextBox& box, const sTextBox& clearBox, const sColor& colour,
                        bool measureOnly, int32_t* height) {
    const bool active = mLoaded && box.w >= 0 && box.x >= 0 && box.y >= 0;
    int64_t lineTop = int64_t(glyphTop) - box.y;
    if (active) BeginDraw(target, clearBox, measureOnly);
    const size_t length = text.size();
    size_t start = 0;
    while (active && start < length) {
        // Scan for the break: a line feed, the last space that fits, or the last character
        // that fits.
        int64_t width = 0;
        bool feed = false;
        size_t feedAt = 0, fitAt = 0, spaceAt = 0;
        int64_t feedWidth = 0, fitWidth = 0, spaceWidth = 0;
        bool fits = false, space = false;
        size_t i = start;
        for (; i < length; ++i) {
            // The width is tested before the next character is read, so the scan stops one past
            // the character that overflowed. A line feed likewise ends it on the following pass.
            if (feed || width > box.w) break;
            const auto c = text[i];
            if (c == '\n') {
                feed = true;
                feedAt = i;
                feedWidth = width;
            } else if (IsPrintableText(c)) {
                int32_t w = 0;
                GetCharWidth(CharCode(c), &w);
                width += InterCharW + w;
                if (width <= box.w) {
                    fits = true;
                    fitAt = i;
                    fitWidth = width;
                    // A space is remembered only while the line still fits, so a break there keeps
                    // the line within the box.
                    if (CharCode(c) == SpaceChar) {
                        space = true;
                        spaceAt = i;
                        spaceWidth = width;
                    }
                }
            }
        }
        size_t breakAt = length;
        int64_t lineWidth = 0;
        // The feed is tested first because a line feed as the last character also leaves i at
        // length. Otherwise, take characters 6 wide with their spacing in a box of 30: in "ab
        // cdef" the e reaches 36, so the line breaks at the space, with width 18, and the next one
        // starts at c.
        if (feed) {
            breakAt = feedAt;
            lineWidth = feedWidth;
        } else if (i == length) {
            if (fits) breakAt = fitAt, lineWidth = fitWidth;
        } else if (space) {
            breakAt = spaceAt, lineWidth = spaceWidth;
        } else if (fits) {
            breakAt = fitAt, lineWidth = fitWidth;
        }
        // The breaking character belongs to the line it ends, so the next line starts after it.
        // When nothing fits, breakAt is still length and the rest of the text becomes one line.
        // Either way lineEnd is past start, which is what ends the outer loop.
        const size_t lineEnd = breakAt == length ? length : breakAt + 1;

        // lineWidth counts the breaking space and the last spacing, so they take part in the
        // alignment: a line of 18 in a box of 30 starts at 6 centred and at 12 on the right.
        int64_t pen = hAlign == 1 ? (box.w - lineWidth) / 2 : hAlign == 2 ? box.w - lineWidth : 0;
        // Rows outside the box are not drawn but are still laid out, so the height covers the
        // whole text.
        const bool rowFits = lineTop >= 0 && lineTop + CharH <= box.h;
        for (size_t k = start; k < lineEnd; ++k) {
            int32_t w = 0;
            GetCharWidth(CharCode(text[k]), &w);
            if (!measureOnly && rowFits) {
                DrawGlyph(target, CharCode(text[k]), int32_t(box.x + pen), int32_t(box.y + lineTop),
                          colour);
            }
            pen += w + InterCharW;
        }
        start = lineEnd;
        lineTop += int64_t(CharH) + InterCharH;
    }
    if (active) EndDraw(measureOnly);
    // The spacing below the last row is taken off: three rows with CharH 10 and InterCharH 2
    // measure 36 - 2 = 34. The count starts from glyphTop relative to the box, which MeasureBox
    // passes as 0.
    if (height) {
        *height = int32_t(std::clamp<int64_t>(lineTop - InterCharH, INT32_MIN, INT32_MAX));
    }
    return true;
}
