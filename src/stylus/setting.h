#pragma once

#include "plugin_kit/plugin_contract.h"
#include "stylus/frm_setting.h"
#include "values/variable_format.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace stylus {

// The setting plug-in: shows one named memory-map variable like the value
// plug-in and lets the user change it. A change is queued with the router,
// read back once written, recorded in the main log through the handler, and
// can be undone. EEPROM variables are handed to the handler's save list.
class clsSetting : public orvo::plugin_kit::PluginContract {
    Q_OBJECT

public:
    explicit clsSetting(QObject* parent = nullptr);
    ~clsSetting() override;

    // The plug-in contract beyond the kit's.
    Q_INVOKABLE short setMeterSpec(QObject* o);
    Q_INVOKABLE void WriteIsDone(qint32& Address);
    // Told by the router when it gave a queued write up.
    Q_INVOKABLE void WriteFailed(qint32& Address, const QString& Reason);

    // The user's actions, as the window's controls start them.
    Q_INVOKABLE void Write();
    Q_INVOKABLE void Undo();
    Q_INVOKABLE void CancelEdit();

private:
    // What the person asked for: a bit's new state, or the variable's bytes.
    struct Change {
        bool bit = false;
        QByteArray bytes;
    };
    struct PendingWrite {
        QByteArray before;
        QByteArray after;
    };
    // A change that waits for another setting's write to the same bytes.
    struct Waiting {
        Change change;
        quint64 order = 0; // waiting changes go out in the order made
    };

    clsSetting(frmSetting* window, QObject* parent);
    frmSetting* form() const { return static_cast<frmSetting*>(window()); }
    void update() override { showValue(); }
    void showFailure(const QString& text) override { setMessage(text); }
    void ending() override;
    QString title() const;
    bool bitSet(const QByteArray& bytes) const;
    bool sameBits(const QByteArray& a, const QByteArray& b) const;
    bool overlaps(const clsSetting& other) const;
    bool inFlight() const { return m_pending || m_readBack; }
    bool busy() const { return m_pending || m_waiting; }
    const clsSetting* neighbourWriting() const;
    QList<QPointer<clsSetting>> waitingNeighbours() const;
    void registerRead(std::int16_t update);
    void showValue();
    void readBack(const QByteArray& bytes);
    bool readOnce();
    std::optional<QByteArray> imageBytes();
    std::optional<Change> inputChange();
    void submit(const Change& change);
    void wait(const Change& change, const clsSetting& other);
    void resume();
    void send(const Change& change);
    void releaseNeighbours();
    void dropNeighbours(const QString& why);
    void drop(const QString& why);
    void queueWrite(const QByteArray& before, const QByteArray& after);
    void audit(const QString& text);
    QString describe(const QByteArray& bytes) const;
    void showCurrent();
    void setMessage(const QString& text);
    void showHeld(const QString& text);
    void setLabel(const QString& text);

    QPointer<QObject> m_variable;
    orvo::values::VariableFormat m_format;
    bool m_ready = false;                  // setMeterSpec found a usable variable
    std::optional<QByteArray> m_current;   // the bytes last read
    std::optional<Waiting> m_waiting;      // not queued yet: another write comes first
    std::optional<PendingWrite> m_pending; // queued, not yet done
    std::optional<QByteArray> m_readBack;  // written, waiting to be read back
    std::optional<QByteArray> m_undo;      // the bytes before the last write
    // The line under the value says what the meter holds: it follows every
    // later read, whoever changed the bytes (an upload, another setting).
    bool m_lineShowsHeld = false;
};

} // namespace stylus
