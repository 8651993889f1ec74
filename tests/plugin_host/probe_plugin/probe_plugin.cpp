// A plug-in library for the handler's tests. "Probe.Plugin" records every call
// the host makes; its <AddressName> text steers it: "one" / "zero" make
// setMeterSpec return 1 / 0, "swap" hands back another meter object,
// "throw:<Member>" raises from that member (from AddressName on). "Probe.Twin" is a second class
// of the same kind name; "Probe.Bare" has no members at all.
#include "platform/component_server.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

namespace {

// Calls that outlive the objects (KillMe, destruction) go to a log on the
// application object.
void appLog(const QString& entry) {
    // Keeping the log as a property of the application object, which outlives every plug-in, lets
    // entries written from destructors survive; the fixture resets it by setting an empty list.
    QObject* app = QCoreApplication::instance();
    // property returns a copy, so the list is read, extended and written back.
    QStringList log = app->property("probeLog").toStringList();
    log << entry;
    app->setProperty("probeLog", log);
}

class ProbePlugin : public QObject {
    Q_OBJECT
public:
    // The version id depends on the class created: 1.0 for Probe.Plugin, 2.0 for Probe.Twin.
    explicit ProbePlugin(QString versionId) : m_versionId(std::move(versionId)) {}
    // m_name is set only by PluginName, so an object destroyed before that call logs ":destroyed"
    // with an empty name.
    ~ProbePlugin() override { appLog(m_name + ":destroyed"); }

    Q_INVOKABLE void Connection(QObject*) { record("Connection"); }
    Q_INVOKABLE void TabName(const QString& tab) {
        m_tab = tab;
        record("TabName=" + tab);
    }
    // The getter returns the tab stored by the setter; the handler reads it after setMeterSpec.
    Q_INVOKABLE QString TabName() {
        record("TabName");
        return m_tab;
    }
    Q_INVOKABLE void PluginName(const QString& name) {
        m_name = name;
        record("PluginName=" + name);
    }
    Q_INVOKABLE void AddressName(const QString& name) {
        m_address = name;
        record("AddressName=" + name);
    }
    Q_INVOKABLE void X(qint16 v) { record("X=" + QString::number(v)); }
    Q_INVOKABLE void Y(qint16 v) { record("Y=" + QString::number(v)); }
    Q_INVOKABLE void Width(qint16 v) { record("Width=" + QString::number(v)); }
    Q_INVOKABLE void Height(qint16 v) { record("Height=" + QString::number(v)); }
    Q_INVOKABLE void Parent(QObject* parent) {
        m_parent = parent;
        record("Parent");
    }
    Q_INVOKABLE QString VersionName() {
        record("VersionName");
        return QStringLiteral("Probe");
    }
    Q_INVOKABLE QString VersionId() {
        record("VersionId");
        return m_versionId;
    }
    // The meter arrives by reference, so replacing it here is seen by the caller, while
    // m_meterSeen still records the original. Any address other than one or zero returns -1 as a
    // short.
    Q_INVOKABLE QVariant setMeterSpec(QVariant& meter) {
        m_meterSeen = qvariant_cast<QObject*>(meter);
        record("setMeterSpec");
        if (m_address == QLatin1String("swap"))
            meter = QVariant::fromValue<QObject*>(&m_otherMeter);
        if (m_address == QLatin1String("one"))
            return 1;
        if (m_address == QLatin1String("zero"))
            return 0;
        return QVariant::fromValue<short>(-1);
    }
    Q_INVOKABLE void Draw(QObject* panel) {
        m_panel = panel;
        // Records the panel's objectName, e.g. Draw:imgTab1, or "nothing" when the panel is null.
        record("Draw:" + (panel ? panel->objectName() : QStringLiteral("nothing")));
    }
    // Logged on the application object first, so the entry stays even when record then raises for
    // throw:KillMe.
    Q_INVOKABLE void KillMe() {
        appLog(m_name + ":KillMe");
        record("KillMe");
    }

    // For the tests.
    Q_INVOKABLE QStringList Calls() const { return m_calls; }
    Q_INVOKABLE QObject* Panel() const { return m_panel; }
    Q_INVOKABLE QObject* MeterSeen() const { return m_meterSeen; }
    Q_INVOKABLE QObject* ParentSeen() const { return m_parent; }
    Q_INVOKABLE QObject* OtherMeter() { return &m_otherMeter; }

private:
    // The member name is the text before '=' and then before ':', so TabName=T and Draw:imgTab1
    // give TabName and Draw. Each call is recorded before any raise. Calls made before AddressName
    // never raise, because m_address is still empty.
    void record(const QString& call) {
        m_calls << call;
        const QString member = call.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 0, 0);
        if (m_address == QLatin1String("throw:") + member)
            throw orvo::Error(5, QStringLiteral("Probe"),
                              QStringLiteral("Probe raised in ") + member);
    }

    QString m_versionId;
    QString m_name;
    QString m_tab;
    QString m_address;
    QStringList m_calls;
    QObject* m_panel = nullptr;
    QObject* m_meterSeen = nullptr;
    QObject* m_parent = nullptr;
    // The object handed back on swap lives and dies with its probe.
    QObject m_otherMeter;
};

} // namespace

extern "C" {

// Registers all three identifiers against this library in the given registry file.
Q_DECL_EXPORT long DllRegisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::registerComponents(registryPath, libraryPath,
                                              {QStringLiteral("Probe.Plugin"),
                                               QStringLiteral("Probe.Twin"),
                                               QStringLiteral("Probe.Bare")});
}

Q_DECL_EXPORT long DllUnregisterServer(const char* registryPath, const char* libraryPath) {
    return orvo::platform::unregisterComponents(registryPath, libraryPath);
}

// Identifiers match without regard to case; a null argument or an unknown identifier is refused,
// and *object is left untouched.
Q_DECL_EXPORT long DllGetClassObject(const char* progId, QObject** object) {
    if (!progId || !object)
        return orvo::platform::ComponentNotServed;
    if (qstricmp(progId, "Probe.Plugin") == 0)
        *object = new ProbePlugin(QStringLiteral("1.0"));
    else if (qstricmp(progId, "Probe.Twin") == 0)
        *object = new ProbePlugin(QStringLiteral("2.0"));
    else if (qstricmp(progId, "Probe.Bare") == 0)
        *object = new QObject;
    else
        return orvo::platform::ComponentNotServed;
    return orvo::platform::ComponentOk;
}

// Always answers false, so the host is never told that the library may be unloaded.
Q_DECL_EXPORT long DllCanUnloadNow() {
    return orvo::platform::ComponentFalse;
}
}

#include "probe_plugin.moc"
