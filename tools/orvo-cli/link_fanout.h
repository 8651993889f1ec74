#pragma once

#include "command.h"
#include "meter_run.h"
#include "production_record.h"
#include "serial_check.h"

#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace orvo::cli {

// A command on each of several links at once, for a station that configures
// many meters in one call. Each link runs on a thread of its own with its own
// session (router, link, meter description), sharing only the read-only
// description files; a meter that fails does not stop the others. Each
// meter's lines carry its link and, once known, its serial number; the call
// ends with a summary (text, or one JSON document with a row per link) and
// the most serious status of all. With one link the command runs on this
// thread and prints as it always has.
class LinkFanout {
public:
    LinkFanout(const Command& command, CommandContext& base, QStringList links,
               std::optional<ProductionRecord> record);

    // Why the command cannot run on these links (usage), or empty.
    QString refusal() const;
    int run();

private:
    bool many() const { return m_runs.size() > 1; }
    bool diff() const { return m_command.name == QLatin1String("diff"); }
    void runOn(MeterRun& run, CliOutput& out);
    int attempt(CommandContext& context, QString* reason);
    void identified(CliSession& session, MeterRun& run, CliOutput& out);
    void record(const MeterRun& run, const CliOutput& out);
    int overallStatus() const;
    void summarise() const;

    const Command& m_command;
    CommandContext& m_base;
    std::optional<ProductionRecord> m_record;
    std::vector<MeterRun> m_runs;
    SerialCheck m_serials;
    std::atomic<bool> m_recordFailed{false};
};

} // namespace orvo::cli
