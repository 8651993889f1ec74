#pragma once

namespace orvo::platform {

// Lengths on the screen (positions and sizes of forms, panels and plug-in
// windows) are given in twips: 1440 twips are one inch at the screen's
// logical resolution.
inline constexpr int TwipsPerInch = 1440;
// Used when there is no screen to ask (no application, headless tools).
inline constexpr double FallbackDotsPerInch = 96.0;

// Logical dots per inch of the primary screen, or the fallback.
double screenDotsPerInch();

// Rounded to the nearest pixel or twip.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

} // namespace orvo::platform
