#include "link_fanout.h"

#include "platform/error.h"
#include "platform/paths.h"
#include "values/raw_value.h"

#include <QElapsedTimer>
#include <QThread>
#include <latch>
#include <memory>

namespace orvo::cli {

LinkFanout::LinkFanout(const Command& command, CommandContext& base, QStringList links,
                       std::optional<ProductionRecord> record)
    : m_command(command), m_base(base), m_record(std::move(record)), m_serials(links.size()) {
    if (links.isEmpty())
        links << QString(); // what pontis.ini names
    for (const QString& link : links) {
        MeterRun run;
        run.link = link;
        m_runs.push_back(run);
    }
}

QString LinkFanout::refusal() const {
    const bool onMeter = m_command.perMeter && (!diff() || m_base.againstMeter);
    if (m_record && !onMeter)
        return QStringLiteral("--record records work on meters; %1 does none").arg(m_command.name);
    if (!many())
        return {};
    if (!onMeter)
        return QStringLiteral("%1 works on one link at a time").arg(m_command.name);
    QStringList seen;
    for (const MeterRun& run : m_runs) {
        if (seen.contains(run.link))
            return QStringLiteral("The link %1 is named twice").arg(run.link);
        seen << run.link;
    }
    if (m_command.name == QLatin1String("save") &&
        !m_base.arguments.value(0).contains(QLatin1String("{serial}")))
        return QStringLiteral("save on several links wants {serial} in the file's name");
    if (m_command.name == QLatin1String("restore") && !m_base.parser.isSet(QStringLiteral("yes")))
        return QStringLiteral("restore on several links does not ask: add --yes");
    return {};
}

int LinkFanout::run() {
    if (!many()) {
        runOn(m_runs.front(), m_base.out);
        return overallStatus();
    }
    // Qt finds the program's folder lazily and keeps it unguarded: found
    // once here, each thread only reads it.
    platform::setProgramFolderOverride(platform::programFolder());
    // Each thread's last act; the wait on it orders the meters' results
    // before the summary in a way ThreadSanitizer sees, as it cannot see
    // inside QThread::wait().
    std::latch ended(std::ptrdiff_t(m_runs.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    for (MeterRun& run : m_runs) {
        threads.emplace_back(QThread::create([this, &run, &ended] {
            CliOutput out = CliOutput::oneOfMany(m_base.out.json());
            out.setPrefix(run.link + QStringLiteral(": "));
            runOn(run, out);
            ended.count_down();
        }));
        threads.back()->start();
    }
    ended.wait();
    for (const auto& thread : threads)
        thread->wait();
    summarise();
    return overallStatus();
}

// One meter: the command with this link, timed, its outcome kept and recorded.
void LinkFanout::runOn(MeterRun& run, CliOutput& out) {
    CommandContext context{m_base.parser,   m_base.arguments,    out, m_base.session,
                           m_base.messages, m_base.againstMeter, &run};
    if (!run.link.isEmpty())
        context.session.link = run.link;
    if (many() || m_record)
        context.session.identified = [this, &run, &out](CliSession& session) {
            identified(session, run, out);
        };
    run.started = QDateTime::currentDateTimeUtc();
    QElapsedTimer timer;
    timer.start();
    run.status = attempt(context, &run.reason);
    m_serials.leave(run.link);
    run.elapsedMs = timer.elapsed();
    run.document = out.kept();
    record(run, out);
}

int LinkFanout::attempt(CommandContext& context, QString* reason) {
    try {
        return m_command.run(context);
    } catch (const CliFailure& failure) {
        *reason = failure.text;
        context.out.endProgress();
        context.out.flush();
        context.out.problem(failure.text);
        return failure.status;
    } catch (const Error& e) {
        *reason = e.description();
        context.out.endProgress();
        context.out.flush();
        context.out.problem(e.description());
        return MeterFailure;
    }
}

// The meter is known: its lines name it, and a serial number that another
// link of this call holds too stops both before either is changed.
void LinkFanout::identified(CliSession& session, MeterRun& run, CliOutput& out) {
    run.serial = QString::fromLatin1(values::hexBytes(session.serialNumber()));
    run.type = QStringLiteral("%1/%2").arg(session.typeNumber()).arg(session.memMapNumber());
    if (!many())
        return;
    out.setPrefix(run.link + QLatin1Char(' ') + run.serial + QStringLiteral(": "));
    const QStringList others = m_serials.arrive(run.link, run.serial);
    if (!others.isEmpty())
        fail(MeterFailure, QStringLiteral("The serial number %1 is also on %2: two links to one "
                                          "meter, or a cloned serial number; nothing done")
                               .arg(run.serial, others.join(QStringLiteral(", "))));
}

void LinkFanout::record(const MeterRun& run, const CliOutput& out) {
    QString why;
    if (!m_record || m_record->append(run, m_command.name, &why))
        return;
    out.problem(why);
    m_recordFailed = true;
}

// The most serious status of all: the highest (unknown outcome 4, verify
// failed 3, bad input 2, failure 1; diff: trouble 2, different 1). A row of
// the record that could not be written fails the call too.
int LinkFanout::overallStatus() const {
    int status = Done;
    for (const MeterRun& run : m_runs)
        status = std::max(status, run.status);
    if (m_recordFailed)
        status = std::max(status, diff() ? int(Trouble) : int(MeterFailure));
    return status;
}

} // namespace orvo::cli
