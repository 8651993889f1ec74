/*
 * Lets a value plug-in be driven without a host: FakeMeter hands out FakeVariable objects by name,
 * and FakeRouter records read registrations and reads and answers every read with the same bytes.
 * A test fills a variable's properties and columns and passes the meter to the plug-in. It then
 * sets the router's bytes or failReads before each read.
 */
#pragma once

// Stand-ins for the three host objects a value plug-in talks to: a meter
// that hands out memory-map variables, and a router that records
// registrations and answers reads with bytes the test chooses.
#include "platform/error.h"
#include "pontis/link/pontis_reply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace orvo::test {

class FakeVariable : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint32 Address MEMBER address)
    Q_PROPERTY(quint8 Size MEMBER size)
    Q_PROPERTY(short Signed MEMBER isSigned)
    Q_PROPERTY(short RAM MEMBER ram)
    Q_PROPERTY(QString TableName MEMBER tableName)

public:
    using QObject::QObject;
    Q_INVOKABLE QVariant getVar(const QString& Name) const {
        // An unknown column raises Error rather than returning an empty value, which is how tests
        // make a row lack a column.
        if (!columns.contains(Name))
            throw Error(errnum::SubscriptOutOfRange, "FakeVariable", "no column " + Name);
        return columns.value(Name);
    }

    qint32 address = 0;
    quint8 size = 1;
    short isSigned = 0;
    short ram = -1;
    QString tableName = "EnabledFunctions";
    QVariantMap columns;
};

class FakeMeter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QObject* CheckCompatibility(const QString& Name) {
        // Every name asked is recorded; one never added yields null.
        asked << Name;
        return variables.value(Name);
    }
    FakeVariable* add(const QString& name) {
        // Parented to the meter, so it is deleted with it.
        auto* v = new FakeVariable(this);
        variables.insert(name, v);
        return v;
    }

    QMap<QString, FakeVariable*> variables;
    QStringList asked;
};

struct Registration {
    qint32 page;
    bool ram;
    QObject* caller;
    qint32 freq;
};

class FakeRouter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void RegisterRead(qint32 Page, bool RAM, QObject* Caller, qint32 Freq) {
        registrations.append({Page, RAM, Caller, Freq});
    }
    Q_INVOKABLE orvo::PontisReply getDataFromMeter(qint32 Address, qint16 Length, bool RAM) {
        // Every read is recorded first, even when it then fails; the reply carries the same bytes
        // whatever the address and length.
        reads.append({Address, RAM, nullptr, Length});
        if (failReads)
            return PontisReply::failure(PontisReply::Failed, "read failed");
        PontisReply reply;
        reply.setData(bytes);
        return reply;
    }

    QList<Registration> registrations;
    QList<Registration> reads; // page holds the address, freq the length
    QByteArray bytes;
    bool failReads = false;
};

} // namespace orvo::test
