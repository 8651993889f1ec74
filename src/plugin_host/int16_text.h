#pragma once

#include <QString>

namespace orvo {

// A position or size from the plug-in list as a 16-bit number: blanks around
// the number are allowed and a fraction is rounded to the nearest whole
// number, halves to the even one. A text that is no number in the 16-bit
// range raises orvo::Error.
qint16 int16FromText(const QString& text);

} // namespace orvo
