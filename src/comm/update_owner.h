#pragma once

#include <QObject>
#include <QPointer>

namespace orvo {

// One registration of a page by one registrant. The registrant is held weakly:
// one that is destroyed reads as none instead of dangling.
class clsUpdateOwner {
public:
    clsUpdateOwner() = default;
    clsUpdateOwner(QObject* owner, qint32 updateFreq);

    void Owner(QObject* owner) { m_owner = owner; }
    void UpdateFreq(qint32 freq) { m_updateFreq = freq; }
    QObject* Owner() const { return m_owner.data(); }
    const QPointer<QObject>& ownerPointer() const { return m_owner; }
    qint32 UpdateFreq() const { return m_updateFreq; }

private:
    QPointer<QObject> m_owner;
    qint32 m_updateFreq = 0;
};

} // namespace orvo
