/*
 * Answers whether this build is a release run, fixed when compiled.
 */
#include "meter_description/functions.h"

namespace orvo {

bool IsReleaseRun() {
#ifdef ORVO_DEVELOPMENT_RUN
    return false;
#else
    return true;
#endif
}

} // namespace orvo
