#pragma once

#include "pontis/link/pontis_config.h"
#include "pontis/link/pontis_reply.h"
#include "pontis/link/transport.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvo {

// Opens the transport that a configuration names; null with *error set when
// it cannot be opened.
using TransportMaker = std::function<std::unique_ptr<Transport>(
    const PontisConfig& config, const LinkSettings& settings, QString* error)>;

// The link to a meter. Requests go through a transport that the link opens on
// first use, as pontis.ini chooses; every request answers with a reply. The
// owner hands in the maker that knows the transports, so that the link itself
// knows none of them (the simulated meter reads the meter description).
class PontisLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 VendorId READ VendorId WRITE setVendorId)
    Q_PROPERTY(qint32 ProductId READ ProductId WRITE setProductId)
    Q_PROPERTY(quint8 BusAddress READ BusAddress WRITE setBusAddress)
    Q_PROPERTY(qint32 ReplyTimeout READ ReplyTimeout WRITE setReplyTimeout)

public:
    explicit PontisLink(TransportMaker maker, QObject* parent = nullptr);
    ~PontisLink() override;

    Q_INVOKABLE void CloseLink();
    Q_INVOKABLE orvo::PontisReply SetPowerMode(qint16 index);
    Q_INVOKABLE orvo::PontisReply ReadMemory(const QByteArray& address, quint8 length, bool ram,
                                             bool repeat);
    Q_INVOKABLE orvo::PontisReply WriteMemory(const QByteArray& address, const QByteArray& data,
                                              bool ram);

    qint32 VendorId() const { return m_settings.vendorId; }
    qint32 ProductId() const { return m_settings.productId; }
    quint8 BusAddress() const { return m_settings.busAddress; }
    qint32 ReplyTimeout() const { return m_settings.replyTimeoutMs; }
    void setVendorId(qint32 id) { m_settings.vendorId = id; }
    void setProductId(qint32 id) { m_settings.productId = id; }
    void setBusAddress(quint8 address) { m_settings.busAddress = address; }
    void setReplyTimeout(qint32 ms) { m_settings.replyTimeoutMs = ms; }
    const LinkSettings& settings() const { return m_settings; }

    // Puts a transport in place of the configured one (tests, tools); it
    // stays until replaced.
    void setTransport(std::unique_ptr<Transport> transport);
    // A new connection begins: the next request reads pontis.ini again and
    // keeps the open transport only when the file still says the same.
    // Closing the link does the same.
    void reviewSettings() { m_review = true; }
    // The open transport, opening it as configured when none is; null when it
    // cannot be opened (openError() then says why).
    Transport* transport();
    QString openError() const { return m_openError; }
    // Whether the open transport is the simulated meter.
    bool simulated() const;
    // Whether it was opened without any pontis.ini: the default, the
    // simulated meter.
    bool openedWithoutSettingsFile() const { return m_config && m_config->path.isEmpty(); }
    // How the open transport reaches the meter, for the log.
    QString description() const;
    // What opening the transport has to say to the log (no pontis.ini, so
    // the default was used); empty once taken.
    QString takeOpenNote();

private:
    Transport* open(const PontisConfig& config);
    PontisReply notOpen() const;
    template <typename Request> PontisReply atAddress(const QByteArray& address, Request request);

    TransportMaker m_maker;
    LinkSettings m_settings;
    std::unique_ptr<Transport> m_transport;
    // What the open transport was made from; none for one put in by hand.
    std::optional<PontisConfig> m_config;
    bool m_review = false;
    QString m_openError;
    QString m_openNote;
};

} // namespace orvo
