#pragma once

#include "platform/components.h"
#include "platform/late_binding.h"
#include "tessel_fakes.h"

#include <QLabel>
#include <QWidget>
#include <memory>

namespace orvo::test {

// The registry that the build wrote into the program folder.
inline QString programRegistry() {
    return qEnvironmentVariable("ORVO_PROGRAM_DIR") + "/components.reg";
}

// A Tessel object created from its registered library, with a fake router
// and meter, configured as the host would.
struct TesselFixture {
    FakeRouter router;
    FakeMeter meter;
    std::unique_ptr<QObject> value{platform::createObject("Tessel.clsValue", programRegistry())};

    explicit TesselFixture(const QString& addressName = "CO2") {
        put("Connection", platform::fromObject(&router));
        put("AddressName", addressName);
    }

    void put(const char* member, const QVariant& v) {
        platform::setProperty(value.get(), member, v);
    }
    QVariant call(const char* member, QVariantList args = {}) {
        return platform::invoke(value.get(), member, args);
    }
    QVariant setMeterSpec() { return call("setMeterSpec", {platform::fromObject(&meter)}); }
    QWidget* window() { return qobject_cast<QWidget*>(platform::toObject(call("Frame"))); }
    QString label() {
        auto* l = window() ? window()->findChild<QLabel*>("lblValue") : nullptr;
        return l ? l->text() : QStringLiteral("<no label>");
    }
    QString showBytes(const QByteArray& bytes) {
        router.bytes = bytes;
        call("UpdateValue", {QVariant::fromValue(QList<qint32>{0})});
        return label();
    }
};

} // namespace orvo::test
