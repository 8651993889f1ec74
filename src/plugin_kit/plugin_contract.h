#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <optional>

class QGroupBox;
class QWidget;

namespace orvo::plugin_kit {

// The members every plug-in answers the same way, called by name by the
// host: the host objects it is handed, its place on its tab, its window, the
// read cycle's news and its end. A plug-in derives from it, adds setMeterSpec
// and what is its own, and says in update() what a read cycle's news means
// to it. It talks to the host objects only by name, so it cannot tell what
// stands behind the router.
class PluginContract : public QObject {
    Q_OBJECT

public:
    ~PluginContract() override;

    Q_INVOKABLE QObject* Connection() const { return m_connection; }
    Q_INVOKABLE void Connection(QObject* router) { m_connection = router; }
    Q_INVOKABLE void TabName(const QString& name) { m_tabName = name; }
    Q_INVOKABLE QString TabName() const { return m_tabName; }
    Q_INVOKABLE void AddressName(const QString& name) { m_addressName = name; }
    // The caption of the plug-in's frame.
    Q_INVOKABLE void PluginName(const QString& name);
    // The place of the window in its panel, in twips.
    Q_INVOKABLE void X(qint32 x) { m_place.moveLeft(x); }
    Q_INVOKABLE void Y(qint32 y) { m_place.moveTop(y); }
    Q_INVOKABLE void Height(qint32 height) { m_place.setHeight(height); }
    Q_INVOKABLE void Width(qint32 width) { m_place.setWidth(width); }
    Q_INVOKABLE void Parent(QObject* parent) { m_parent = parent; }
    Q_INVOKABLE QObject* Parent() const { return m_parent; }
    Q_INVOKABLE QObject* Frame() const;
    Q_INVOKABLE void Draw(QObject* o);
    // The pages read and the flag are not needed: the plug-in reads what it
    // shows from the router's image.
    Q_INVOKABLE void UpdateValue(const QVariant& Pages);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages, const QVariant& Override);
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE QString VersionName() const { return m_versionName; }
    Q_INVOKABLE QString VersionId() const { return m_versionId; }

    // Plug-in objects of this library alive, for DllCanUnloadNow.
    static int alive();

protected:
    // The window is the plug-in's to the end (the host's panel destroys it
    // with itself); caption is the frame that PluginName titles.
    PluginContract(QString versionName, QString versionId, QWidget* window, QGroupBox* caption,
                   QObject* parent);

    // After a read cycle: show what the router's image now holds.
    virtual void update() = 0;
    // What update() raised, said in the window: the read cycle goes on.
    virtual void showFailure(const QString& text) = 0;
    // KillMe's own part, before the window goes.
    virtual void ending() {}

    QObject* connection() const { return m_connection; }
    QObject* handler() const { return m_parent; }
    QObject* meter() const { return m_meter; }
    const QString& addressName() const { return m_addressName; }
    QWidget* window() const;
    // Keeps the meter and asks it for the variable of a memory-map name:
    // nothing when this meter lacks it.
    QVariant compatibleVariable(QObject* meter, const QString& name);
    // Hides the window and unloads it.
    void closeWindow();
    // Calls a member the handler may lack (an extension of ours, such as
    // "WriteLog"): nothing when it has none. Raises what the member raises.
    std::optional<QVariant> callExtension(const QString& member, QVariantList args) const;

private:
    QPointer<QObject> m_connection;
    QPointer<QObject> m_parent;
    QPointer<QObject> m_meter;
    QPointer<QWidget> m_window;
    QPointer<QGroupBox> m_caption;
    QString m_tabName;
    QString m_addressName;
    QRect m_place;
    QString m_versionName;
    QString m_versionId;
};

} // namespace orvo::plugin_kit
