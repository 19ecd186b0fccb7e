// The width of a box's text: the narrowest width at which the text is no taller than
// at half the screen width. Header only, so the pages library needs no logic library.
#pragma once

#include <functional>

namespace kor::psp {

// The narrowest width in [0, screenWidth], found by halving that interval, at which
// `heightAt` is no more than at half the screen width. `heightAt` must not grow with
// the width.
inline int NarrowestTextWidth(int screenWidth, const std::function<int(int width)>& heightAt) {
    if (screenWidth <= 1) return screenWidth;
    const int target = heightAt(screenWidth / 2);
    // Invariant: the text fits at `high`; 0 is below every width that fits.
    int low = 0, high = screenWidth;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (heightAt(mid) <= target) high = mid;
        else low = mid;
    }
    return high;
}

}  // namespace kor::psp
