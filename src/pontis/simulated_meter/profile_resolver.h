#pragma once

#include "pontis/simulated_meter/simulated_meter.h"

#include <QString>

namespace orvo {

// Loads a simulated meter's profile whose live values are named by
// memory-map name. The names resolve through the same definition files the
// program reads, for the type and memory map that the meter reports in RAM
// 44 to 47 at the moment the name is met, so the simulator and the program
// cannot drift apart. Raises orvo::Error naming the line on a bad profile.
void loadProfileWithDefinitions(SimulatedMeter& meter, const QString& profilePath,
                                const QString& definitionsFolder);

// The definitions folder beside the program: "<program folder>/Definitions".
QString programDefinitionsFolder();

} // namespace orvo
