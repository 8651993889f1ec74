#pragma once

namespace orvo {

// True in a normal run; false in a development run (a build setting), where
// definition files are read as plain text and no data folders are created.
bool IsReleaseRun();

} // namespace orvo
