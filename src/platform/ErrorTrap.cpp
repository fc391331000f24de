#include "ErrorTrap.h"
#include "Config.h"

namespace vm {

QString ErrorTrap::message(const QString& description, const QString& location, int step) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(step) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") +
           QString::fromLatin1(config::SupportEmail);
}

void ErrorTrap::report(const QString& description) {
    desktop_.messageBox(message(description, location_, step_), QStringLiteral("Application Error"),
                        BoxIcon::Exclamation);
}

} // namespace vm
