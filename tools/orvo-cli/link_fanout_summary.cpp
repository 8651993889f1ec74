// The end of a call on several links: a summary for people, or the call's
// one JSON document with a row per link.
#include "link_fanout.h"

#include <QJsonArray>

namespace orvo::cli {

namespace {

// A summary heading and the statuses it gathers. A run counts under every group whose list holds
// its status.
struct Group {
    QString word;
    QList<int> statuses;
};

// For diff each word has one status. For other commands meter failure, bad input and verify
// failure all count as "failed". A status in no list is counted nowhere.
QList<Group> groups(bool diff) {
    if (diff)
        return {{QStringLiteral("same"), {Same}},
                {QStringLiteral("different"), {Different}},
                {QStringLiteral("trouble"), {Trouble}}};
    return {{QStringLiteral("done"), {Done}},
            {QStringLiteral("failed"), {MeterFailure, BadInput, VerifyFailed}},
            {QStringLiteral("unknown"), {OutcomeUnknown}}};
}

// A meter by its serial number, or its link when it was never identified.
QString named(const MeterRun& run) {
    return run.serial.isEmpty() ? run.link : run.serial + QStringLiteral(" (") + run.link + ')';
}

// One JSON row per link. seconds is elapsedMs divided by 1000, so 1530 ms shows as 1.53. output
// embeds the command's own kept document.
QJsonObject row(const MeterRun& run, bool diff) {
    return {{QStringLiteral("link"), run.link},
            {QStringLiteral("serialNumber"), run.serial},
            {QStringLiteral("type"), run.type},
            {QStringLiteral("status"), run.status},
            {QStringLiteral("result"), ProductionRecord::resultWord(run.status, diff)},
            {QStringLiteral("reason"), run.reason},
            {QStringLiteral("verifiedBytes"), run.verifiedBytes},
            {QStringLiteral("seconds"), double(run.elapsedMs) / 1000.0},
            {QStringLiteral("output"), run.document}};
}

} // namespace

void LinkFanout::summarise() const {
    QStringList counts;
    QStringList lists;
    QJsonObject document{{QStringLiteral("command"), m_command.name}};
    // Each group's count goes into both the text line and the JSON document, zero included. A list
    // naming the meters is made only for a group that has members.
    for (const Group& group : groups(diff())) {
        QStringList members;
        for (const MeterRun& run : m_runs)
            if (group.statuses.contains(run.status))
                members << named(run);
        counts << QStringLiteral("%1 %2").arg(members.size()).arg(group.word);
        document.insert(group.word, qint64(members.size()));
        if (!members.isEmpty())
            lists << group.word + QStringLiteral(": ") + members.join(QStringLiteral(", "));
    }
    // In JSON the whole call becomes a single document with the counts, a row per link and the
    // overall status, and no text lines follow.
    if (m_base.out.json()) {
        QJsonArray rows;
        for (const MeterRun& run : m_runs)
            rows.append(row(run, diff()));
        document.insert(QStringLiteral("links"), rows);
        document.insert(QStringLiteral("status"), overallStatus());
        m_base.out.document(document);
        return;
    }
    // Text gives one line such as "3 meters: 2 done, 1 failed, 0 unknown". After it comes one line
    // for each non-empty group, naming its meters.
    m_base.out.line(
        QStringLiteral("%1 meters: %2").arg(m_runs.size()).arg(counts.join(QStringLiteral(", "))));
    for (const QString& list : lists)
        m_base.out.line(list);
}

} // namespace orvo::cli
