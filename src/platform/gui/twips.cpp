/*
 * Converts screen lengths between twips and pixels, asking the primary screen's logical resolution
 * anew on each call and falling back to 96 dots per inch.
 */
#include "platform/gui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace orvo::platform {

double screenDotsPerInch() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return FallbackDotsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 0.0;
    return dpi > 0.0 && std::isfinite(dpi) ? dpi : FallbackDotsPerInch;
}

int twipsToPixels(int twips) {
    // At 96 dpi, 720 twips give 720 * 96 / 1440 = 48 pixels, and halves round away from zero.
    return static_cast<int>(std::lround(twips * screenDotsPerInch() / TwipsPerInch));
}

int pixelsToTwips(int pixels) {
    return static_cast<int>(std::lround(pixels * TwipsPerInch / screenDotsPerInch()));
}

} // namespace orvo::platform
