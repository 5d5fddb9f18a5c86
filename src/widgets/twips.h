#pragma once
// Positions and sizes in twips (1/1440 inch), as the window layouts give
// them: 15 twips are one pixel at 96 dots per inch.

namespace corvala::shell {

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

// Top-left position that centres a window of windowPx on a screen of
// screenPx: the difference is taken in twips and halved toward zero.
constexpr int CentredStart(int screenPx, int windowPx) {
    return (screenPx - windowPx) * kTwipsPerPixel / 2 / kTwipsPerPixel;
}

} // namespace corvala::shell
