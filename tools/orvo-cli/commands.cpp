/*
 * Builds the command list once, on the first call, from each group's registration function in a
 * fixed order, and returns it.
 */
#include "command.h"

namespace orvo::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = [] {
        std::vector<Command> all;
        addMeterCommands(all);
        addWriteCommands(all);
        addWatchCommand(all);
        addSetFileCommands(all);
        addDiffCommand(all);
        addShowCommand(all);
        addSetCommand(all);
        return all;
    }();
    return list;
}

} // namespace orvo::cli
