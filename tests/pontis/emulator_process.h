#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace orvo::test {

// zentor-emu run as a child process: started with its arguments, driven by
// commands on its stdin, each answered by one "ok ..." or "error ..." line.
// Other lines ("port PATH", "unplugged WHY") are events; the last MaxEvents
// no one has waited for are kept (a long soak unplugs thousands of times).
// Every wait has a time limit, so a test fails instead of hanging.
class EmulatorProcess {
public:
    static constexpr int WaitMs = 5000;
    static constexpr qsizetype MaxEvents = 64;

    explicit EmulatorProcess(const QString& program = QStringLiteral(ZENTOR_EMU_PATH))
        : m_program(program) {}
    ~EmulatorProcess() { stop(); }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts the emulator and waits for its port; false with *error otherwise.
    bool start(const QStringList& arguments, QString* error) {
        m_process.setProgram(m_program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(WaitMs)) {
            *error = m_process.errorString();
            return false;
        }
        const QString port = waitFor(QStringLiteral("port "));
        if (port.isEmpty()) {
            *error = QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        m_port = port.mid(5);
        return true;
    }

    const QString& port() const { return m_port; }

    // Sends one command; its answer line, or empty when none came in time.
    QString command(const QString& line) {
        m_process.write(line.toUtf8() + '\n');
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired()) {
            const QString answer = nextLine(deadline);
            if (answer.startsWith(QLatin1String("ok")) || answer.startsWith(QLatin1String("error")))
                return answer;
            if (!answer.isEmpty())
                keepEvent(answer);
        }
        return {};
    }

    // One figure of the "stats" answer ("requests", "bytesin", ...), or empty.
    QString stat(const QString& name) {
        const QString stats = command(QStringLiteral("stats"));
        for (const QString& word : stats.split(QLatin1Char(' ')))
            if (word.startsWith(name + QLatin1Char('=')))
                return word.mid(name.size() + 1);
        return {};
    }

    // The first event line starting with prefix (already seen or yet to come).
    QString waitFor(const QString& prefix, int ms = WaitMs) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            for (qsizetype i = 0; i < m_events.size(); ++i)
                if (m_events[i].startsWith(prefix))
                    return m_events.takeAt(i);
            if (deadline.hasExpired())
                return {};
            const QString line = nextLine(deadline);
            if (!line.isEmpty())
                keepEvent(line);
        }
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(WaitMs))
            m_process.kill();
        m_process.waitForFinished(WaitMs);
    }

    QProcess& process() { return m_process; }

private:
    void keepEvent(const QString& line) {
        m_events << line;
        if (m_events.size() > MaxEvents)
            m_events.removeFirst();
    }
    QString nextLine(const QDeadlineTimer& deadline) {
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QString m_program;
    QProcess m_process;
    QString m_port;
    QStringList m_events;
};

} // namespace orvo::test
