#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace orvo::platform {

// Calls across the plug-in contract are made by member name, without regard to
// case, with QVariant arguments converted to the member's parameter types.
// A target is a QVariant holding a QObject* or a Q_GADGET value. Arguments
// are written back after the call, so a member taking QVariant& (or T&)
// returns a value through its argument. Missing members raise orvo::Error
// 438; errors raised by the member itself pass through unchanged.

// Flags across the contract: true is -1, false is 0.
inline constexpr short FlagTrue = -1;
inline constexpr short FlagFalse = 0;
inline short toFlag(bool value) {
    return value ? FlagTrue : FlagFalse;
}
// The host tests a flag for true by comparing with -1 only.
bool isFlagTrue(const QVariant& value);

bool isObject(const QVariant& value);
QObject* toObject(const QVariant& value);
QVariant fromObject(QObject* object);

QVariant invoke(const QVariant& target, const QString& member, QVariantList& args);
QVariant invoke(const QVariant& target, const QString& member, QVariantList&& args = {});
QVariant invoke(QObject* target, const QString& member, QVariantList& args);
QVariant invoke(QObject* target, const QString& member, QVariantList&& args = {});

// Property get: a readable property, else a member with no argument.
QVariant getProperty(const QVariant& target, const QString& name);
// Property put: a writable property, else a member with one argument.
void setProperty(QObject* target, const QString& name, const QVariant& value);

bool hasMember(const QVariant& target, const QString& name);

} // namespace orvo::platform
