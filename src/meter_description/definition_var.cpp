/*
 * Names and types one definition value. The constructor and setData both pass the value through
 * the definition typing helpers, then keep the typed data together with its numeric flag, so the
 * two always describe the same value.
 */
#include "meter_description/definition_var.h"

#include "meter_description/definition_value.h"
#include "platform/late_binding.h"

namespace orvo {

clsDefinitionVar::clsDefinitionVar(QString name, QStringView text) : m_name(std::move(name)) {
    TypedValue typed = typeDefinitionText(text);
    m_data = std::move(typed.data);
    m_numeric = typed.numeric;
}

void clsDefinitionVar::setData(const QVariant& value) {
    TypedValue typed = typeDefinitionValue(value);
    m_data = std::move(typed.data);
    m_numeric = typed.numeric;
}

short clsDefinitionVar::VarIsNumeric() const {
    return platform::toFlag(m_numeric);
}

} // namespace orvo
