#pragma once

// The title strip of a window with an overlay title bar: the band across the
// top of the page that moves the window, with the window's own buttons over
// its left end. Everything drawn in or around it takes its size from here:
// the page scripts that tell pages where it is, the application's error
// page, and the download entries kept below it. CSS pixels.

namespace zelvo::shell {

inline constexpr int kTitleStripHeight = 56;
// The width of the strip's left end that the window buttons take.
inline constexpr int kTitleStripButtonsWidth = 88;

}  // namespace zelvo::shell
